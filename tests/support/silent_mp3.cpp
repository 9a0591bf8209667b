// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/silent_mp3.h"

namespace drevolk::test {

std::string silentMp3()
{
    // Each frame is a four-byte header followed by zeros, 417 bytes in all. Four copies give 1668
    // bytes.
    std::string frame(417, '\0');
    frame.replace(0, 4, "\xFF\xFB\x90\x64", 4);
    std::string mp3;
    for (int i = 0; i < 4; ++i)
        mp3 += frame;
    return mp3;
}

} // namespace drevolk::test
