// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/response_head.h"

#include <charconv>
#include <curl/curl.h>

namespace drevolk {

namespace {

// text[from, to) has to be a whole non-negative decimal; an empty span, trailing characters such
// as "12a", a minus sign or an overflow all give nothing.
std::optional<std::int64_t> number(const std::string& text, std::size_t from, std::size_t to)
{
    std::int64_t value = 0;
    const char* first = text.data() + from;
    const char* last = text.data() + to;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last || value < 0)
        return std::nullopt;
    return value;
}

std::string trimmed(const std::string& text)
{
    // Spaces, tabs, CR and LF are trimmed from both ends; all-blank text gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string statusPhrase(const std::string& statusLine, int& status)
{
    const std::string line = trimmed(statusLine);
    const auto codeStart = line.find(' ');
    // status is set to 0 first, so a line with no space or no numeric code leaves it 0. For
    // "HTTP/1.1 404 Not Found" the status is 404 and the phrase "Not Found"; for "HTTP/1.1 204" it
    // is 204 with an empty phrase.
    status = 0;
    if (codeStart == std::string::npos)
        return {};
    auto codeEnd = line.find(' ', codeStart + 1);
    if (codeEnd == std::string::npos)
        codeEnd = line.size();
    status = static_cast<int>(number(line, codeStart + 1, codeEnd).value_or(0));
    return codeEnd < line.size() ? trimmed(line.substr(codeEnd + 1)) : std::string();
}

std::optional<ResponseHead::Range> parseContentRange(const std::string& value)
{
    const std::string text = trimmed(value);
    const std::string unit = "bytes ";
    if (text.compare(0, unit.size(), unit) != 0)
        return std::nullopt;
    const auto dash = text.find('-', unit.size());
    const auto slash = text.find('/', unit.size());
    // For "bytes 100-199/1000" the range is first 100, last 199, total 1000; a slash ahead of the
    // dash is rejected.
    if (dash == std::string::npos || slash == std::string::npos || slash < dash)
        return std::nullopt;
    const auto first = number(text, unit.size(), dash);
    const auto last = number(text, dash + 1, slash);
    if (!first || !last || *last < *first)
        return std::nullopt;
    ResponseHead::Range range{*first, *last, -1};
    if (text.compare(slash + 1, std::string::npos, "*") != 0) {
        const auto total = number(text, slash + 1, text.size());
        // LAST is zero-based, so TOTAL has to exceed it: "bytes 0-999/1000" is accepted but "bytes
        // 0-1000/1000" is not; "*" leaves the total at -1.
        if (!total || *total <= *last)
            return std::nullopt;
        range.total = *total;
    }
    return range;
}

std::int64_t parseUnsatisfiedRange(const std::string& value)
{
    const std::string text = trimmed(value);
    const std::string prefix = "bytes */";
    if (text.compare(0, prefix.size(), prefix) != 0)
        return -1;
    return number(text, prefix.size(), text.size()).value_or(-1);
}

std::string strongValidator(const std::string& etag, const std::string& lastModified,
                            const std::string& date)
{
    // A server that names a weak tag may change the bytes under the same date as well.
    if (!etag.empty())
        return etag.rfind("W/", 0) == 0 ? std::string() : etag;
    // curl_getdate gives -1 for text it cannot read, so a missing or bad date means no validator.
    // A Last-Modified of 12:00:00 with a Date of 12:00:30 is only 30 s older and is refused.
    constexpr time_t LeastAge = 60;
    const time_t modified = curl_getdate(lastModified.c_str(), nullptr);
    const time_t sent = curl_getdate(date.c_str(), nullptr);
    if (modified < 0 || sent < 0 || sent - modified < LeastAge)
        return {};
    return trimmed(lastModified);
}

bool namesOtherVersion(const ResponseHead& head, const std::string& ifRange)
{
    if (ifRange.empty())
        return false;
    // An entity tag is quoted, weak or not; anything else is a date.
    const bool tag = ifRange.starts_with('"') || ifRange.starts_with("W/");
    // A response that leaves that header out, or sends it blank, names no other version.
    const std::string named = trimmed(tag ? head.etag : head.lastModified);
    return !named.empty() && named != ifRange;
}

} // namespace drevolk
