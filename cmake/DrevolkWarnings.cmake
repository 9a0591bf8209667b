# One place for the flags every target of ours builds with.
add_library(drevolk_warnings INTERFACE)
target_compile_options(drevolk_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Werror)
target_compile_definitions(drevolk_warnings INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_CONTEXTLESS_CONNECT)

if(DREVOLK_SANITIZE)
    target_compile_options(drevolk_warnings INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(drevolk_warnings INTERFACE -fsanitize=address,undefined)
endif()
