// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/file_view.h"
#include "download/kept_download.h"
#include "download/staged_file.h"
#include "support/temp_folder.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace drevolk::test {
namespace {

using Create = std::function<std::unique_ptr<StagedFile>(const std::string&, std::error_code&)>;

// Pairs a label with one of the two StagedFile factories so each test runs against both.
struct Kind {
    const char* name;
    Create create;
};

// createFor stages under the kept name returned by keptDownloadPath; createHiddenFor stages in a
// private file.
const std::vector<Kind> Kinds = {{"kept name", &StagedFile::createFor},
                                 {"private", &StagedFile::createHiddenFor}};

// Creates a staged file and appends bytes, recording a non-fatal failure for either step. Returns
// null when creation fails.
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

        // The sample holds a NUL and 0xff bytes, so any text-mode or C-string handling would
        // change or shorten it.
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
    // umask returns the previous mask, which is restored at the end so later tests keep the
    // process mask. The expected mode is 0666 with the mask cleared; for example, 027 gives 0640
    // and 002 gives 0664.
    const mode_t before = ::umask(022);
    for (const Kind& kind : Kinds) {
        for (const mode_t mask : {mode_t{027}, mode_t{002}}) {
            // mask/8 and mask%8 spell the two octal digits, which is enough for 027 and 002.
            SCOPED_TRACE(std::string(kind.name) + ", umask 0" + std::to_string(mask / 8) +
                         std::to_string(mask % 8));
            ::umask(mask);
            TempFolder folder;
            const std::string target = folder.file("a.flv");
            EXPECT_FALSE(stagedWith(kind, target, "FLV")->commit(target));
            struct stat status {};
            ASSERT_EQ(::stat(target.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
            // Calling umask again both checks that staging left the mask unchanged and sets it
            // back to the same value.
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
        EXPECT_FALSE(staged->note({"http://a/b", "\"v1\"", 7}));
        // While staging with a note, the kept-name kind shows two folder entries and the private
        // kind one. Dropping the staged file without a commit must remove them all.
        EXPECT_EQ(entriesOf(folder.path()).size(), kind.name == std::string("private") ? 1 : 2);
        staged.reset();
        EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
    }
}

TEST(StagedFile, RestartHoldsExactlyTheNewBytes)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TempFolder folder;
        const std::string target = folder.file("a.flv");
        auto staged = stagedWith(kind, target, std::string(5000, 'o'));
        // restart drops the 5000 bytes held so far and counts one restart; only bytes appended
        // afterwards are committed.
        EXPECT_FALSE(staged->restart());
        EXPECT_FALSE(staged->append("new", 3));
        EXPECT_EQ(staged->restarts(), 1u);
        EXPECT_FALSE(staged->commit(target));
        EXPECT_EQ(contentOf(target), "new");
    }
}

// A second read of the same file while the first stages under the kept name gets a file of its
// own: the two never write over each other's bytes.
TEST(StagedFile, TwoReadsOfOneFileStageApart)
{
    TempFolder folder;
    const std::string target = folder.file("a.flv");
    auto first = stagedWith(Kinds[0], target, "first");
    auto second = stagedWith(Kinds[0], target, "second");
    EXPECT_EQ(first->path(), keptDownloadPath(target));
    EXPECT_NE(second->path(), first->path());
    // keep returns an error_code, so a non-empty one means the second, private file refused to be
    // kept.
    EXPECT_FALSE(second->keep() == std::error_code()) << "a private file is never kept";
    second.reset();
    EXPECT_FALSE(first->commit(target));
    EXPECT_EQ(contentOf(target), "first");
}

// A kept file with a note naming length 100 is taken up by the next createFor, which resumes at
// held() 10 and appends to it. Rewriting the note with length 5, below the 12 bytes now held,
// makes createFor refuse them: nothing is taken up, held() is 0, and the kept file is emptied.
TEST(StagedFile, KeptBytesAreTakenUpOnlyWithTheirNote)
{
    TempFolder folder;
    const std::string target = folder.file("a.flv");
    const KeptNote note{"http://a/b", "\"v1\"", 100};
    {
        auto staged = stagedWith(Kinds[0], target, "0123456789");
        EXPECT_FALSE(staged->note(note));
        EXPECT_FALSE(staged->keep());
    }
    std::error_code error;
    {
        auto again = StagedFile::createFor(target, error);
        ASSERT_TRUE(again);
        ASSERT_TRUE(again->takenUp().has_value());
        EXPECT_EQ(again->takenUp()->validator, note.validator);
        EXPECT_EQ(again->held(), 10);
        EXPECT_FALSE(again->append("ab", 2));
        EXPECT_FALSE(again->keep());
    }
    EXPECT_EQ(contentOf(keptDownloadPath(target)), "0123456789ab");
    // Bytes beyond the length the server named are not the file's.
    ASSERT_FALSE(writeKeptNote(target, {note.address, note.validator, 5}));
    auto refused = StagedFile::createFor(target, error);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->takenUp().has_value());
    EXPECT_EQ(refused->held(), 0);
    EXPECT_EQ(contentOf(keptDownloadPath(target)), "");
}

// Committing over a directory fails and leaves the directory's contents alone. Committing into a
// missing folder reports no_such_file_or_directory. Once the staged file is dropped, only
// taken.flv remains.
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

// After one successful commit the staged file is spent: a commit to another name fails and creates
// nothing.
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

// Both kinds refuse to create anything up front when the target's folder is missing, reporting
// no_such_file_or_directory.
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
