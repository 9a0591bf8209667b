// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/utf8.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace drevolk {

bool isUtf8(std::string_view bytes)
{
    // glibc's decoder refuses what Qt's does: overlong forms, surrogates, code points beyond
    // U+10FFFF and cut sequences.
    const iconv_t decoder = ::iconv_open("UTF-32LE", "UTF-8");
    if (decoder == reinterpret_cast<iconv_t>(-1))
        return false;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::array<char, 1024> decoded;
    bool valid = true;
    while (inLeft > 0) {
        char* out = decoded.data();
        std::size_t outLeft = decoded.size();
        if (::iconv(decoder, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) &&
            errno != E2BIG) {
            valid = false;
            break;
        }
    }
    ::iconv_close(decoder);
    return valid;
}

} // namespace drevolk
