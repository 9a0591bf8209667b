# SPDX-License-Identifier: GPL-3.0-or-later
# One place for the flags every target of ours builds with.
add_library(drevolk_warnings INTERFACE)
target_compile_options(drevolk_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Werror)
# GCC 12 at -O3 reports std::string's own copies as overlapping (its bug 105329): not our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(drevolk_warnings INTERFACE -Wno-restrict)
endif()
target_compile_definitions(drevolk_warnings INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_CONTEXTLESS_CONNECT)

if(DREVOLK_SANITIZE)
    target_compile_options(drevolk_warnings INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(drevolk_warnings INTERFACE -fsanitize=address,undefined)
endif()
