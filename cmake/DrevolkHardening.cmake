# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening for everything we build: position-independent executables, a stack protector,
# checked string and memory calls, and relocations made read-only before the program starts.
# The checked calls need optimisation (without it glibc warns, and warnings are errors) and would
# hide faults from AddressSanitizer, so only optimised builds without sanitizers get them.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)
if(NOT DREVOLK_SANITIZE AND NOT DREVOLK_FUZZ)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
