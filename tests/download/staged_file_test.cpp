// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/file_view.h"
#include "download/staged_file.h"
#include "support/temp_folder.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace drevolk::test {
namespace {

using Create = std::function<std::unique_ptr<StagedFile>(const std::string&, std::error_code&)>;

struct Kind {
    const char* name;
    Create create;
};

const std::vector<Kind> Kinds = {{"unnamed", &StagedFile::createFor},
                                 {"hidden", &StagedFile::createHiddenFor}};

std::unique_ptr<StagedFile> stagedWith(const Kind& kind, const std::string& target,
                                       const std::string& bytes)
{
    std::error_code error;
    auto staged = kind.create(target, error);
    EXPECT_TRUE(staged) << error.message();
    if (staged) {
        EXPECT_FALSE(staged->append(bytes.data(), bytes.size()));
    }
    return staged;
}

TEST(StagedFile, CommitPutsExactlyTheBytesInPlaceAlsoOverALongerFile)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        const std::string fresh = folder.file("fresh.flv");
        const std::string existing = folder.file("existing.flv");
        writeFile(existing, std::string(5000, 'o'));

        const std::string bytes = std::string("FLV\x01\0", 5) + std::string(3000, '\xff');
        EXPECT_FALSE(stagedWith(kind, fresh, bytes)->commit(fresh));
        EXPECT_FALSE(stagedWith(kind, existing, bytes)->commit(existing));

        EXPECT_EQ(contentOf(fresh), bytes);
        EXPECT_EQ(contentOf(existing), bytes);
        EXPECT_EQ(entriesOf(folder.path()),
                  (QStringList{QStringLiteral("existing.flv"), QStringLiteral("fresh.flv")}));
    }
}

TEST(StagedFile, ThePlacedFileHasTheModeOfAnOrdinaryNewFile)
{
    const mode_t before = ::umask(022);
    for (const Kind& kind : Kinds) {
        for (const mode_t mask : {mode_t{027}, mode_t{002}}) {
            SCOPED_TRACE(std::string(kind.name) + ", umask 0" + std::to_string(mask / 8) +
                         std::to_string(mask % 8));
            ::umask(mask);
            TempFolder folder;
            const std::string target = folder.file("a.flv");
            EXPECT_FALSE(stagedWith(kind, target, "FLV")->commit(target));
            struct stat status {};
            ASSERT_EQ(::stat(target.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
            EXPECT_EQ(::umask(mask), mask);
        }
    }
    ::umask(before);
}

TEST(StagedFile, UncommittedBytesLeaveNothingBehind)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        const std::string target = folder.file("a.flv");
        auto staged = stagedWith(kind, target, "partial");
        EXPECT_EQ(entriesOf(folder.path()).size(), kind.name == std::string("hidden") ? 1 : 0);
        staged.reset();
        EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
    }
}

TEST(StagedFile, RefusedCommitChangesNothing)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        const std::string directory = folder.file("taken.flv");
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(directory)));
        writeFile(directory + "/inside", "kept");

        auto staged = stagedWith(kind, directory, "new");
        EXPECT_TRUE(staged->commit(directory));
        EXPECT_EQ(staged->commit(folder.file("missing/a.flv")),
                  std::errc::no_such_file_or_directory);
        staged.reset();

        EXPECT_EQ(contentOf(directory + "/inside"), "kept");
        EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("taken.flv")});
    }
}

TEST(StagedFile, CommitsOnce)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        auto staged = stagedWith(kind, folder.file("a.flv"), "once");
        EXPECT_FALSE(staged->commit(folder.file("a.flv")));
        EXPECT_TRUE(staged->commit(folder.file("b.flv"))) << "works once";
        staged.reset();
        EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("a.flv")});
    }
}

TEST(StagedFile, NoStagingWhereTheFolderIsMissing)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        std::error_code error;
        EXPECT_FALSE(kind.create(folder.file("missing/a.flv"), error));
        EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    }
}

} // namespace
} // namespace drevolk::test
