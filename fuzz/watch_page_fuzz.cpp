// SPDX-License-Identifier: GPL-3.0-or-later
// Both extraction routines on any page text, against plain references written the slow, obvious
// way.
#include "parse/watch_page.h"
#include "reference_utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

std::string referenceCut(std::string_view text, std::string_view startMarker,
                         std::string_view endMarker)
{
    const auto marker = text.find(startMarker);
    // Without the marker, counting starts at the marker's length as a 1-based position.
    const std::size_t start =
        marker == std::string_view::npos ? startMarker.size() - 1 : marker + startMarker.size();
    if (start >= text.size())
        return {};
    const auto end = text.find(endMarker, start);
    return end == std::string_view::npos ? std::string()
                                         : std::string(text.substr(start, end - start));
}

// The title before its cut: each sequence erased where it stands, searching on after the erasure.
std::string referenceCleanTitle(std::string_view page)
{
    std::string title = referenceCut(page, "<title>", "</title>");
    for (const std::string_view sequence : {"YouTube - "sv, "&amp;"sv, "&quot;"sv}) {
        for (auto hit = title.find(sequence); hit != std::string::npos;
             hit = title.find(sequence, hit))
            title.erase(hit, sequence.size());
    }
    std::string kept;
    for (const char c : title) {
        if ("?;!@#$%^&*()=\\|][}{':\",<>/`~\0"sv.find(c) == std::string_view::npos)
            kept += c;
    }
    return kept;
}

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    const std::string title = drevolk::ExtractTitle(page);
    const std::string clean = referenceCleanTitle(page);
    require(title.size() <= 50);
    require(title.find('/') == std::string::npos);
    require(title.find('\0') == std::string::npos);
    require(clean.starts_with(title));
    if (clean.size() <= 50) {
        require(title == clean);
    }
    else if (drevolk::fuzz::decodesAsUtf8(clean)) {
        // Only a character that the cut would split is left out, and it is at most 4 bytes.
        require(drevolk::fuzz::decodesAsUtf8(title));
        require(title.size() > 46);
    }
    else {
        require(title.size() == 50);
    }

    require(drevolk::ExtractVideoParams(page) == referenceCut(page, "&video_id=", "&title="));
    return 0;
}
