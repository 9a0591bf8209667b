// SPDX-License-Identifier: GPL-3.0-or-later
#include "parse/watch_page.h"

#include "parse/utf8_cut.h"

#include <algorithm>
#include <utility>

namespace drevolk {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t TitleLimit = 50;
constexpr std::string_view RemovedSequences[] = {"YouTube - ", "&amp;", "&quot;"};
// Every printable character a file name may not hold, and then some; NUL would end the name early.
constexpr std::string_view RemovedCharacters = "?;!@#$%^&*()=\\|][}{':\",<>/`~\0"sv;

// 1-based position of the first `needle` at or after 1-based `start`; 0 when there is none.
std::size_t positionOf(std::string_view text, std::string_view needle, std::size_t start = 1)
{
    if (start == 0 || start > text.size())
        return 0;
    const auto hit = text.find(needle, start - 1);
    return hit == std::string_view::npos ? 0 : hit + 1;
}

// The characters from 1-based `start` up to the first `endMarker` at or after it; empty when the
// marker is not there.
std::string_view cutBefore(std::string_view text, std::size_t start, std::string_view endMarker)
{
    const std::size_t end = positionOf(text, endMarker, start);
    if (end <= start)
        return {};
    return text.substr(start - 1, end - start);
}

// One pass, left to right: what two removed pieces join into is not searched again, and the whole
// costs linear time however many pieces go.
std::string withoutSequence(std::string_view text, std::string_view sequence)
{
    std::string kept;
    kept.reserve(text.size());
    std::size_t from = 0;
    for (auto hit = text.find(sequence); hit != std::string_view::npos;
         hit = text.find(sequence, from)) {
        kept.append(text.substr(from, hit - from));
        from = hit + sequence.size();
    }
    kept.append(text.substr(from));
    return kept;
}

// Without the characters a file name may not hold, cut to the title's limit.
std::string fitForFileName(std::string text)
{
    std::erase_if(text, [](char c) { return RemovedCharacters.find(c) != std::string_view::npos; });
    text.resize(wholeCharacterCut(text, TitleLimit));
    return text;
}

} // namespace

std::string ExtractTitle(std::string_view text)
{
    constexpr std::string_view start = "<title>";
    std::string title(cutBefore(text, positionOf(text, start) + start.size(), "</title>"));
    for (const std::string_view sequence : RemovedSequences)
        title = withoutSequence(title, sequence);
    return fitForFileName(std::move(title));
}

std::string ExtractVideoParams(std::string_view text)
{
    constexpr std::string_view start = "&video_id=";
    return std::string(cutBefore(text, positionOf(text, start) + start.size(), "&title="));
}

std::string ExtractVideoId(std::string_view videoFileAddress)
{
    constexpr std::string_view start = "video_id=";
    const auto at = videoFileAddress.find(start);
    if (at == std::string_view::npos)
        return {};
    const std::string_view rest = videoFileAddress.substr(at + start.size());
    return fitForFileName(std::string(rest.substr(0, rest.find('&'))));
}

} // namespace drevolk
