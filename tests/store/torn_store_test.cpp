// SPDX-License-Identifier: GPL-3.0-or-later
// The store's writer killed at each of its writes in turn (the store's, its write-ahead log's,
// the job log's, the folding of the log into the database): every next start reads what is left.
#include "common/job_log.h"
#include "store/line_store.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QStandardPaths>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace drevolk::test {
namespace {

// Every call by which the writer or SQLite changes a file, the job log's included. strace counts
// each call apart, so each is killed at in turn.
const char* const Writes[] = {"write", "pwrite64",  "pwritev", "fdatasync",
                              "fsync", "ftruncate", "unlink",  "rename"};

std::map<std::string, int> loggedAddresses(const std::string& path)
{
    std::map<std::string, int> logged;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string time, address;
        std::getline(fields, time, '\t');
        std::getline(fields, address, '\t');
        ++logged[address];
    }
    return logged;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TornStore, EveryStartAfterAKillAtAnyWriteReadsTheLineWhole)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString writer = QString::fromStdString(binaryFolder() + "/line_store_writer");
    int kills = 0;
    for (const char* const call : Writes)
        for (int at = 1;; ++at) {
            TempFolder folder;
            const std::string storePath = folder.file("state/line.db");
            const std::string logPath = folder.file("state/jobs.log");
            QProcess run;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // LeakSanitizer cannot look at a traced program.
            environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
            run.setProcessEnvironment(environment);
            const QString inject =
                QStringLiteral("%1:signal=KILL:when=%2").arg(QLatin1String(call)).arg(at);
            run.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null"), QStringLiteral("-e"),
                               QStringLiteral("trace=") + QLatin1String(call), QStringLiteral("-e"),
                               QStringLiteral("inject=") + inject, writer,
                               QString::fromStdString(storePath), QString::fromStdString(logPath)});
            ASSERT_TRUE(run.waitForFinished(30000));
            std::set<std::string> acknowledged;
            std::istringstream said(run.readAllStandardOutput().toStdString());
            for (std::string line; std::getline(said, line);)
                if (line.rfind("ok ", 0) == 0)
                    acknowledged.insert(line.substr(3));
            const bool killed = run.exitCode() != 0;
            kills += killed ? 1 : 0;

            JobLog log(logPath);
            std::map<std::string, int> kept;
            {
                LineStore store(storePath, log);
                ASSERT_EQ(store.problem(), "") << "after a kill at " << call << " " << at;
                const auto jobs = store.takeUp();
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    ++kept[jobs[i].address];
                    // Only the first may have run.
                    EXPECT_TRUE(i == 0 || jobs[i].stage == 0)
                        << "after a kill at " << call << " " << at;
                }
            }
            const auto logged = loggedAddresses(logPath);
            for (const std::string address : {"a", "b", "c", "d"}) {
                const int lives = (kept.contains(address) ? kept.at(address) : 0) +
                                  (logged.contains(address) ? logged.at(address) : 0);
                EXPECT_LE(lives, 1) << address << " after a kill at " << call << " " << at;
                EXPECT_TRUE(!acknowledged.contains(address) || lives == 1)
                    << address << " after a kill at " << call << " " << at;
            }
            // The start that finished the line's ends left nothing more to finish.
            const std::string logAfterFirstStart = contents(logPath);
            {
                LineStore store(storePath, log);
                EXPECT_EQ(store.takeUp().size(), kept.size())
                    << "after a kill at " << call << " " << at;
            }
            EXPECT_EQ(contents(logPath), logAfterFirstStart)
                << "after a kill at " << call << " " << at;
            if (!killed) {
                EXPECT_EQ(acknowledged, (std::set<std::string>{"a", "b", "c", "d"}));
                break;
            }
            ASSERT_LT(at, 1000) << "the writer never finished";
        }
    // The history makes dozens of writes; each was a kill of its own.
    EXPECT_GT(kills, 20);
}

} // namespace
} // namespace drevolk::test
