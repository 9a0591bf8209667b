// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace drevolk {

// The video's title from a watch page's text: the text between "<title>" and "</title>", without
// the site's prefix, two character references, NUL and every character a file name may not hold,
// cut to 50 bytes without splitting a UTF-8 character. Empty when it cannot be cut out.
std::string ExtractTitle(std::string_view text);

// The raw text between "&video_id=" and "&title=": the video's id and the further parameters that
// the video-file address needs. Empty when it cannot be cut out.
std::string ExtractVideoParams(std::string_view text);

// The video's id in a video-file address: the text after its first "video_id=" up to the next "&",
// cleaned and cut as a title is, so it can name a file. Empty when there is none.
std::string ExtractVideoId(std::string_view videoFileAddress);

} // namespace drevolk
