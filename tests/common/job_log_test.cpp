// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/job_log.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <vector>

namespace drevolk::test {
namespace {

std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(JobLog, WritesOneLinePerJobWithEveryFieldInItsPlace)
{
    TempFolder folder;
    JobLog log(folder.file("state/drevolk/jobs.log"));
    ASSERT_TRUE(log.record("2026-12-17T04:00:00Z", "http://www.youtube.com/watch?v=a", "/m/A.mp3",
                           "Complete", ""));
    ASSERT_TRUE(log.record("2026-12-17T04:01:00Z", "http://x", "/m/B\t.flv", "Download failed",
                           "Connection refused\nby the host\r"));
    EXPECT_EQ(linesOf(log.path()),
              (std::vector<std::string>{
                  "2026-12-17T04:00:00Z\thttp://www.youtube.com/watch?v=a\t/m/A.mp3\tComplete\t",
                  "2026-12-17T04:01:00Z\thttp://x\t/m/B\\t.flv\tDownload failed\tConnection "
                  "refused\\nby the host\\r"}));
}

// Nothing in a field may command a terminal that shows the log, nor break its line, and what it
// held can still be told exactly.
TEST(JobLog, EveryControlCharacterIsEscaped)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string field;
        std::string logged;
    } cases[] = {
        {"C0 and DEL", "a\x1b[31mred\x0b\x0c\x01\x7f\x00z"s,
         R"(a\x1B[31mred\x0B\x0C\x01\x7F\x00z)"},
        {"tab, line ends, backslash", "a\tb\r\nc\\n", R"(a\tb\r\nc\\n)"},
        {"C1 in UTF-8",
         "\xC3\xA9\xC2\x85\xC2\x9B"
         "2J\xC2\x80\xC2\x9F\xC2\xA0",
         "\xC3\xA9\\xC2\\x85\\xC2\\x9B"
         "2J\\xC2\\x80\\xC2\\x9F\xC2\xA0"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c\xE2\x80\x99",
         "a\\xE2\\x80\\xA8"
         "b\\xE2\\x80\\xA9"
         "c\xE2\x80\x99"},
        {"C1 as bytes when not UTF-8",
         "caf\xE9\x85\x9B"
         "2J\x80\x9F\xA0",
         "caf\xE9\\x85\\x9B"
         "2J\\x80\\x9F\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        JobLog log(folder.file("jobs.log"));
        ASSERT_TRUE(log.record("t", "http://a", "f", "Page failed", c.field));
        EXPECT_EQ(linesOf(log.path()),
                  std::vector<std::string>{"t\thttp://a\tf\tPage failed\t" + c.logged});
    }
}

TEST(JobLog, StampsTheTimeNowInIso8601)
{
    TempFolder folder;
    JobLog log(folder.file("jobs.log"));
    ASSERT_TRUE(log.record("http://a", "f", "Complete", "d"));
    const auto lines = linesOf(log.path());
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\thttp://a\tf\tComplete\td)")))
        << lines[0];
}

TEST(JobLog, KeepsTheNewestWholeLinesWithinItsBound)
{
    TempFolder folder;
    const std::int64_t bound = 1000;
    JobLog log(folder.file("jobs.log"), bound);
    for (int job = 0; job < 300; ++job) {
        ASSERT_TRUE(log.record("t", "http://a/" + std::to_string(job), "f", "Complete", "d"));
        ASSERT_LE(std::filesystem::file_size(log.path()), static_cast<std::uintmax_t>(bound));
    }
    const auto lines = linesOf(log.path());
    ASSERT_GT(lines.size(), 10U);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i],
                  "t\thttp://a/" + std::to_string(300 - lines.size() + i) + "\tf\tComplete\td");
}

TEST(JobLog, CutsALineTooLongToKeepSoTheNewestJobStays)
{
    TempFolder folder;
    JobLog log(folder.file("jobs.log"), 1000);
    ASSERT_TRUE(log.record("t", "http://a", "f", "Conversion failed", std::string(5000, 'x')));
    const auto lines = linesOf(log.path());
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].rfind("t\thttp://a\tf\tConversion failed\txxx", 0), 0U);
}

TEST(JobLog, SaysWhenItCannotWrite)
{
    TempFolder folder;
    std::ofstream(folder.file("plain")) << "a file, not a folder";
    JobLog log(folder.file("plain/jobs.log"));
    EXPECT_FALSE(log.record("http://a", "f", "Complete", ""));
}

TEST(JobLog, LivesInTheUsersStateFolder)
{
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string savedState = saved ? saved : "";
    const struct {
        const char* state;
        std::string expected;
    } cases[] = {
        {"/x/state", "/x/state/drevolk/jobs.log"},
        {nullptr, home + "/.local/state/drevolk/jobs.log"},
        {"", home + "/.local/state/drevolk/jobs.log"},
        {"relative/state", home + "/.local/state/drevolk/jobs.log"},
    };
    for (const auto& c : cases) {
        if (c.state)
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(JobLog::defaultPath(), c.expected) << (c.state ? c.state : "unset");
    }
    if (saved)
        setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

} // namespace
} // namespace drevolk::test
