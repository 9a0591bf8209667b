// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace drevolk::test {

// Four frames of silence as an MPEG-1 Layer III encoder writes them (128 kbit/s, 44100 Hz): the
// smallest file that TagLib takes for an MP3.
std::string silentMp3();

} // namespace drevolk::test
