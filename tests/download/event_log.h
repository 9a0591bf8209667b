#pragma once

#include "download/down_youtube.h"

#include <string>
#include <vector>

namespace drevolk::test
{

// Writes each event of `downloader` into `log` as one line: "progress CUR/MAX FILE", "error FILE",
// "complete MAX FILE", "stage TEXT", and "all-complete(E0,E1,...)" with every element of the list.
void recordEvents(DownYouTube& downloader, std::vector<std::string>& log);

} // namespace drevolk::test
