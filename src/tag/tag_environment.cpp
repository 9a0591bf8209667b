// SPDX-License-Identifier: GPL-3.0-or-later
#include "tag/tag_environment.h"

#include <cstdlib>

namespace drevolk {

namespace {

constexpr const char* TitleVariable = "DREVOLK_MP3_TITLE";
constexpr const char* SourceVariable = "DREVOLK_MP3_SOURCE";

// Builds one "NAME=value" entry. When the value holds no NUL, find returns npos and substr(0,
// npos) keeps it whole. A value with a NUL keeps only what comes before it.
std::string entry(const char* name, const std::string& value)
{
    return std::string(name) + "=" + value.substr(0, value.find('\0'));
}

} // namespace

std::vector<std::string> tagEnvironment(const Mp3Tags& tags)
{
    return {entry(TitleVariable, tags.title), entry(SourceVariable, tags.source)};
}

std::optional<Mp3Tags> tagsFromEnvironment()
{
    const char* title = std::getenv(TitleVariable);
    const char* source = std::getenv(SourceVariable);
    // Both variables must be set, even to an empty text, for the tags to count: one alone gives
    // nothing.
    if (title == nullptr || source == nullptr)
        return std::nullopt;
    return Mp3Tags{title, source};
}

} // namespace drevolk
