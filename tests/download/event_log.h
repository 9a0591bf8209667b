// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/down_youtube.h"

#include <functional>
#include <string>
#include <vector>

namespace drevolk::test {

// Hands each event of `downloader` to `sink` as one line: "progress CUR/MAX FILE", "error FILE",
// "complete MAX FILE", "stage TEXT", and "all-complete(E0,E1,...)" with every element of the list.
void recordEvents(DownYouTube& downloader, std::function<void(const std::string&)> sink);
// The same lines, appended to `log`.
void recordEvents(DownYouTube& downloader, std::vector<std::string>& log);

} // namespace drevolk::test
