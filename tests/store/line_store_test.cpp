// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/job_log.h"
#include "store/line_store.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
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

struct Kept {
    std::string address;
    int stage;
    std::string flvPath;
    std::string title;
    bool operator==(const Kept&) const = default;
};

std::vector<Kept> keptIn(LineStore& store)
{
    std::vector<Kept> kept;
    for (const KeptJob& job : store.takeUp())
        kept.push_back({job.address, job.stage, job.flvPath, job.title});
    return kept;
}

class LineStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.file("state/drevolk/line.db");
    JobLog log{folder.file("state/drevolk/jobs.log")};
};

TEST_F(LineStoreTest, KeepsEachJobAsItWasLeftTheOneThatRanFirst)
{
    {
        LineStore store(path, log);
        ASSERT_EQ(store.problem(), "");
        const auto first = store.add("http://www.youtube.com/watch?v=1", 0);
        const auto second = store.add("http://www.youtube.com/watch?v=2", 0);
        const auto third = store.add(std::string("http://x/\xff\0y", 12), 0);
        ASSERT_TRUE(first && second && third);
        // The second runs: the first has gone on ahead of it in an earlier turn.
        store.end(*first, log.line("http://www.youtube.com/watch?v=1", "", "Cancelled", ""));
        store.setStage(*second, 1);
        store.setFiles(*second, 2, "/m/T\tx (2).flv", "T\tx");
        store.setStage(*second, 4);
    }
    LineStore store(path, log);
    EXPECT_EQ(keptIn(store), (std::vector<Kept>{
                                 {"http://www.youtube.com/watch?v=2", 4, "/m/T\tx (2).flv", "T\tx"},
                                 {std::string("http://x/\xff\0y", 12), 0, "", ""},
                             }));
    EXPECT_EQ(linesOf(log.path()).size(), 1U);
}

// An id names one job for good: a step that waited on a job that has ended must not take a new
// one for it.
TEST_F(LineStoreTest, NeverGivesAnEndedJobsIdAgain)
{
    LineStore store(path, log);
    const auto first = store.add("a", 0);
    ASSERT_TRUE(first);
    store.end(*first, log.line("a", "", "Cancelled", ""));
    const auto second = store.add("b", 0);
    ASSERT_TRUE(second);
    EXPECT_GT(*second, *first);
}

// The end of a job stopped before each of its writes: the next start finds either the job or
// its one line, never both, never neither.
TEST_F(LineStoreTest, AnEndCutAtAnyWriteLeavesTheJobOrItsOneLine)
{
    struct Case {
        int stopBefore;
        bool logged;
    };
    // The job's mark, the log's line, the job's removal.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        TempFolder here;
        JobLog ownLog(here.file("jobs.log"));
        const std::string line = ownLog.line("a", "/m/A.mp3", "Converted", "");
        {
            LineStore store(here.file("line.db"), ownLog);
            const auto id = store.add("a", 4);
            ASSERT_TRUE(id);
            int writes = 0;
            store.setWriteGate([&](StoreWrite) { return ++writes < c.stopBefore; });
            // True once the line is written.
            EXPECT_EQ(store.end(*id, line), c.logged);
            // Dead: nothing more reaches the disk.
            EXPECT_FALSE(store.add("b", 0));
        }
        EXPECT_EQ(linesOf(ownLog.path()).size(), c.logged ? 1U : 0U) << c.stopBefore;
        LineStore store(here.file("line.db"), ownLog);
        const auto kept = keptIn(store);
        const std::vector<std::string> lines =
            c.stopBefore == 1 ? std::vector<std::string>{} : std::vector<std::string>{line};
        const std::vector<Kept> left =
            c.stopBefore == 1 ? std::vector<Kept>{{"a", 4, "", ""}} : std::vector<Kept>{};
        EXPECT_EQ(linesOf(ownLog.path()), lines) << c.stopBefore;
        EXPECT_EQ(kept, left) << c.stopBefore;
    }
}

TEST_F(LineStoreTest, AJobWhoseLineCouldNotBeWrittenGetsItAtTheNextStart)
{
    TempFolder here;
    const std::string logPath = here.file("log/jobs.log");
    JobLog blocked(logPath);
    // A file where the log's folder should be.
    std::ofstream(here.file("log")) << "";
    const std::string line = blocked.line("a", "", "Cancelled", "");
    {
        LineStore store(here.file("line.db"), blocked);
        const auto id = store.add("a", 1);
        ASSERT_TRUE(id);
        EXPECT_FALSE(store.end(*id, line));
    }
    std::filesystem::remove(here.file("log"));
    LineStore store(here.file("line.db"), blocked);
    EXPECT_EQ(keptIn(store), std::vector<Kept>{});
    EXPECT_EQ(linesOf(logPath), std::vector<std::string>{line});
}

TEST_F(LineStoreTest, HasOneOwnerAtATime)
{
    LineStore owner(path, log);
    ASSERT_TRUE(owner.add("a", 0));
    LineStore second(path, log);
    EXPECT_NE(second.problem(), "");
    // The second works on in memory, and touches nothing of the owner's.
    EXPECT_TRUE(second.add("b", 0));
    const std::vector<Kept> inMemory{{"b", 0, "", ""}};
    EXPECT_EQ(keptIn(second), inMemory);
}

TEST_F(LineStoreTest, LeavesALaterVersionsStoreAlone)
{
    {
        LineStore store(path, log);
        ASSERT_TRUE(store.add("a", 0));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    {
        LineStore store(path, log);
        EXPECT_NE(store.problem().find("later"), std::string::npos) << store.problem();
        EXPECT_EQ(keptIn(store), std::vector<Kept>{});
    }
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    LineStore store(path, log);
    const std::vector<Kept> kept{{"a", 0, "", ""}};
    EXPECT_EQ(keptIn(store), kept);
}

} // namespace
} // namespace drevolk::test
