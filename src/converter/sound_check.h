// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace drevolk {

// What the made output's sound must be; an unset field is not checked.
struct AskedSound {
    std::optional<int> sampleRate;
    std::optional<int> channels;
};

// Whether ffmpeg really made what was asked: `made` decodes, its sound has the asked rate and
// channels, and it lasts as long as the sound of `source` (within 1 % or half a second). Every
// packet of both is read, so a short file is seen even when its header promises more; only the
// first and last packets are decoded, which keeps the check cheap beside the conversion.
// Nothing when it holds, else why not.
std::optional<std::string> checkSound(const std::string& source, const std::string& made,
                                      const AskedSound& asked);

} // namespace drevolk
