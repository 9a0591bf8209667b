#include "parse/watch_page.h"

#include <algorithm>

namespace drevolk {

namespace {

constexpr std::size_t TitleLimit = 50;
constexpr std::string_view RemovedSequences[] = {"YouTube - ", "&amp;", "&quot;"};
// Every printable character a file name may not hold, and then some.
constexpr std::string_view RemovedCharacters = "?;!@#$%^&*()=\\|][}{':\",<>/`~";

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

std::string removeAll(std::string text, std::string_view sequence)
{
    for (auto hit = text.find(sequence); hit != std::string::npos; hit = text.find(sequence, hit))
        text.erase(hit, sequence.size());
    return text;
}

} // namespace

std::string ExtractTitle(std::string_view text)
{
    constexpr std::string_view start = "<title>";
    std::string title(cutBefore(text, positionOf(text, start) + start.size(), "</title>"));
    for (const std::string_view sequence : RemovedSequences)
        title = removeAll(std::move(title), sequence);
    std::erase_if(title,
                  [](char c) { return RemovedCharacters.find(c) != std::string_view::npos; });
    if (title.size() > TitleLimit)
        title.resize(TitleLimit);
    return title;
}

std::string ExtractVideoParams(std::string_view text)
{
    constexpr std::string_view start = "&video_id=";
    return std::string(cutBefore(text, positionOf(text, start) + start.size(), "&title="));
}

} // namespace drevolk
