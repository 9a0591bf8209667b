// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_files.h"

#include "common/app_folder.h"
#include "common/text.h"
#include "tag/source_tag.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace drevolk {
namespace {

namespace fs = std::filesystem;

std::string_view withoutLeadingDots(std::string_view name)
{
    return name.substr(std::min(name.find_first_not_of('.'), name.size()));
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// `name` with each run of control characters (a line break, a tab, an escape) as one blank, and
// none at either end: they would follow the file into every list and log that shows its name.
std::string withoutControls(std::string_view name)
{
    std::string cleaned;
    bool blank = false;
    for (const char c : name) {
        if (isControl(c)) {
            blank = !cleaned.empty();
            continue;
        }
        if (std::exchange(blank, false))
            cleaned += ' ';
        cleaned += c;
    }
    return cleaned;
}

// Free, or this job's own MP3 from an earlier run: a regular file whose source tag names the watch
// page. Anything else under the name (a folder, a link, a pipe, a socket, a device) is another's,
// and is not opened. A name that cannot be looked at counts as free: writing it will fail and say
// why.
bool mayTake(const std::string& path, const std::string& watchPage)
{
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::not_found || type == fs::file_type::none)
        return true;
    return type == fs::file_type::regular && readSourceTag(path) == watchPage;
}

} // namespace

std::string mp3PathFor(const std::string& flvPath)
{
    const auto slash = flvPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return flvPath.substr(0, nameStart) +
           replaceAll(std::string_view(flvPath).substr(nameStart), ".flv", ".mp3");
}

std::string jobFileName(std::string_view title, std::string_view videoId)
{
    for (const std::string_view name : {title, videoId}) {
        const std::string cleaned = withoutControls(name);
        if (const std::string_view shown = withoutLeadingDots(cleaned); !shown.empty())
            return std::string(shown);
    }
    return "video";
}

std::string jobFlvPath(const std::string& folder, const std::string& name,
                       const std::string& watchPage)
{
    for (int number = 1;; ++number) {
        const std::string numbered =
            number == 1 ? name : name + " (" + std::to_string(number) + ")";
        const std::string flv = joinPath(folder, numbered + ".flv");
        if (mayTake(flv, watchPage) && mayTake(mp3PathFor(flv), watchPage))
            return flv;
    }
}

} // namespace drevolk
