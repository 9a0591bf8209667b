// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/sound_files.h"
#include "support/mount_namespace.h"
#include "support/temp_folder.h"

#include <QCryptographicHash>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace drevolk::test {

namespace {

constexpr std::uintmax_t Page = 4096;

// Rounds up to whole pages: 5000 bytes gives 8192, 4096 stays 4096, and 0 stays 0.
std::uintmax_t pages(std::uintmax_t bytes)
{
    return (bytes + Page - 1) / Page * Page;
}

// The hex SHA-256 of the file's bytes as read by contentOf.
std::string sha256Of(const std::string& path)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(contentOf(path)),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// What a conversion on a full disk left: seen from inside its namespace, before the file system
// goes away with it.
struct Outcome {
    // The exit code exactly as the shell printed it after "status".
    std::string status;
    std::string errors;
    // The ls -A names, each followed by a space, as in "Song.flv Song.mp3 ".
    std::string names;
    std::string flvDigest;
    // Each file left in the folder with its SHA-256, one a line.
    std::string digests;
    // Set when the script prints "tagged", meaning the source address was found in the MP3's
    // bytes.
    bool tagged = false;
};

// Positional arguments are $1 the tmpfs size, $2 the mount point, $3 the source FLV, $4 avf.dll,
// $5 the errors file outside the mount, and $6 the address or an empty string. Every check runs
// before the script exits, because the tmpfs is gone afterwards. The loop also covers hidden
// files, so a hidden temporary shows up; the -e test drops globs that matched nothing, and sed
// strips the directory so each line holds a digest and a name.
const char* const Convert =
    "mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" || { echo 'mount failed'; exit 3; }\n"
    "cp \"$3\" \"$2/Song.flv\"\n"
    "if [ -n \"$6\" ]; then\n"
    "  export DREVOLK_MP3_TITLE='Song' DREVOLK_MP3_SOURCE=\"$6\"\n"
    "fi\n"
    "\"$4\" -i \"$2/Song.flv\" -y -f mp3 -acodec mp3 -ab 160 -ar 44100 -ac 2 \"$2/Song.mp3\" "
    "2> \"$5\"\n"
    "echo \"status $?\"\n"
    "echo \"names $(ls -A \"$2\" | tr '\\n' ' ')\"\n"
    "echo \"flv $(sha256sum < \"$2/Song.flv\" | cut -d' ' -f1)\"\n"
    "for file in \"$2\"/* \"$2\"/.[!.]*; do\n"
    "  [ -e \"$file\" ] && echo \"file $(sha256sum \"$file\" | sed 's|  .*/| |')\"\n"
    "done\n"
    "if [ -n \"$6\" ] && grep -qF \"$6\" \"$2/Song.mp3\" 2>/dev/null; then echo tagged; fi\n";

class AvfOnAFullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix = mountNamespacePrefix();
        // An empty prefix means no namespace can be entered, so the whole fixture skips.
        if (prefix.isEmpty())
            GTEST_SKIP() << "no mount namespace can be made here (needs root or user namespaces)";
        ASSERT_TRUE(sounds.make(10)) << "ffmpeg could not make the sound files";
    }

    // avf.dll converts the FLV on a file system that holds the FLV and `room` bytes more, tagging
    // it with `source` as its address when one is given.
    Outcome convert(std::uintmax_t room, const std::string& source)
    {
        // The FLV fills its own pages and `room` adds whole pages, so a room of 0 leaves no space.
        // For example, a 10000-byte FLV takes 12288 and a 5000-byte room adds 8192, giving 20480.
        const std::uintmax_t size =
            pages(std::filesystem::file_size(sounds.source())) + pages(room);
        QProcess shell;
        // The first word of the prefix is the program and the rest are its arguments; the "sh"
        // after the script becomes $0, so the size lands in $1.
        shell.start(prefix.first(),
                    prefix.mid(1) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                QString::fromLatin1(Convert), QStringLiteral("sh"),
                                                QString::number(size),
                                                QString::fromStdString(mountPoint.path()),
                                                QString::fromStdString(sounds.source()),
                                                QString::fromStdString(binaryFolder() + "/avf.dll"),
                                                QString::fromStdString(errors.file("errors")),
                                                QString::fromStdString(source)});
        EXPECT_TRUE(shell.waitForFinished(120000));
        Outcome outcome;
        std::istringstream lines(shell.readAllStandardOutput().toStdString());
        for (std::string line; std::getline(lines, line);) {
            const auto blank = line.find(' ');
            const std::string key = line.substr(0, blank);
            // A line with no space gives an empty value, as "tagged" does.
            const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
            if (key == "status")
                outcome.status = value;
            else if (key == "names")
                outcome.names = value;
            else if (key == "flv")
                outcome.flvDigest = value;
            else if (key == "file")
                outcome.digests += value + "\n";
            else if (key == "tagged")
                outcome.tagged = true;
        }
        // The errors file lives outside the tmpfs, so it can still be read after the namespace is
        // gone.
        outcome.errors = contentOf(errors.file("errors"));
        return outcome;
    }

    QStringList prefix;
    SoundFiles sounds;
    // An empty folder whose path the tmpfs is mounted over inside the namespace.
    TempFolder mountPoint;
    // A separate folder, so that the errors file outlives the mount.
    TempFolder errors;
};

TEST_F(AvfOnAFullDisk, FailsWithTheReasonKeepsTheFlvWholeAndLeavesNothingPartial)
{
    // Every row sizes its room from this length.
    const std::uintmax_t mp3 = std::filesystem::file_size(sounds.whole());
    const std::string flv = sha256Of(sounds.source());
    const std::string address = "http://www.youtube.com/watch?v=abc";
    // A watch address that makes a tag of 8 KB, more than ffmpeg's usual room.
    const std::string longAddress = address + "&feature=" + std::string(8 * 1024, 'x');
    struct Row {
        const char* name;
        std::uintmax_t room;
        std::string source;
        bool converted;
    };
    // Each of the first four rows leaves too little room. The third is one page short of the MP3's
    // rounded size; for a 100000-byte MP3 that is 102400 - 4096 = 98304 bytes. The fourth fits the
    // MP3 but not an 8 KB tag. The converted rows leave 2 pages beyond the MP3 for a short tag and
    // 5 pages for the 8 KB one.
    const Row rows[] = {
        {"the FLV fills the disk", 0, address, false},
        {"the MP3 fills the disk half way", mp3 / 2, address, false},
        {"the MP3's last bytes do not fit", pages(mp3) - Page, address, false},
        {"the MP3 fits, its 8 KB tag does not", pages(mp3) + Page, longAddress, false},
        {"the MP3 fits with the room left for its tag", mp3 + 2 * Page, address, true},
        {"the MP3 fits with the room left for its 8 KB tag", mp3 + 5 * Page, longAddress, true},
        {"the MP3 fits, and no tag is asked for", mp3 + 2 * Page, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = convert(row.room, row.source);
        SCOPED_TRACE("left in the folder:\n" + outcome.digests);
        // The FLV's digest is checked in failing rows too, so a failure must leave the source
        // untouched.
        EXPECT_EQ(outcome.flvDigest, flv) << "the FLV is whole";
        if (row.converted) {
            EXPECT_EQ(outcome.status, "0") << outcome.errors;
            EXPECT_EQ(outcome.names, "Song.flv Song.mp3 ");
            // A tag is expected exactly when an address was given.
            EXPECT_EQ(outcome.tagged, !row.source.empty());
            continue;
        }
        EXPECT_EQ(outcome.status, "1");
        // The message must name the real output path, not a /proc/self/fd path, and must report
        // the disk as full rather than as an input/output error.
        EXPECT_NE(outcome.errors.find("avf.dll: " + mountPoint.path() +
                                      "/Song.mp3: cannot write it: No space left on device"),
                  std::string::npos)
            << outcome.errors;
        EXPECT_EQ(outcome.errors.find("/proc/self/fd/"), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.errors.find("Input/output error"), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.names, "Song.flv ") << "nothing partial is left";
    }
}

} // namespace

} // namespace drevolk::test
