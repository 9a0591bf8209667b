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

std::uintmax_t pages(std::uintmax_t bytes)
{
    return (bytes + Page - 1) / Page * Page;
}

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
    std::string status;
    std::string errors;
    std::string names;
    std::string flvDigest;
};

const char* const Convert =
    "mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" || { echo 'mount failed'; exit 3; }\n"
    "cp \"$3\" \"$2/Song.flv\"\n"
    "if [ \"$6\" = tagged ]; then\n"
    "  export DREVOLK_MP3_TITLE='Song' DREVOLK_MP3_SOURCE='http://www.youtube.com/watch?v=abc'\n"
    "fi\n"
    "\"$4\" -i \"$2/Song.flv\" -y -f mp3 -acodec mp3 -ab 160 -ar 44100 -ac 2 \"$2/Song.mp3\" "
    "2> \"$5\"\n"
    "echo \"status $?\"\n"
    "echo \"names $(ls -A \"$2\" | tr '\\n' ' ')\"\n"
    "echo \"flv $(sha256sum < \"$2/Song.flv\" | cut -d' ' -f1)\"\n";

class AvfOnAFullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix = mountNamespacePrefix();
        if (prefix.isEmpty())
            GTEST_SKIP() << "no mount namespace can be made here (needs root or user namespaces)";
        ASSERT_TRUE(sounds.make(10)) << "ffmpeg could not make the sound files";
    }

    // avf.dll converts the FLV on a file system that holds the FLV and `room` bytes more.
    Outcome convert(std::uintmax_t room, bool tagged)
    {
        const std::uintmax_t size =
            pages(std::filesystem::file_size(sounds.source())) + pages(room);
        QProcess shell;
        shell.start(prefix.first(),
                    prefix.mid(1) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                QString::fromLatin1(Convert), QStringLiteral("sh"),
                                                QString::number(size),
                                                QString::fromStdString(mountPoint.path()),
                                                QString::fromStdString(sounds.source()),
                                                QString::fromStdString(binaryFolder() + "/avf.dll"),
                                                QString::fromStdString(errors.file("errors")),
                                                tagged ? QStringLiteral("tagged") : QString()});
        EXPECT_TRUE(shell.waitForFinished(120000));
        Outcome outcome;
        std::istringstream lines(shell.readAllStandardOutput().toStdString());
        for (std::string line; std::getline(lines, line);) {
            const auto blank = line.find(' ');
            const std::string key = line.substr(0, blank);
            const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
            if (key == "status")
                outcome.status = value;
            else if (key == "names")
                outcome.names = value;
            else if (key == "flv")
                outcome.flvDigest = value;
        }
        outcome.errors = contentOf(errors.file("errors"));
        return outcome;
    }

    QStringList prefix;
    SoundFiles sounds;
    TempFolder mountPoint;
    TempFolder errors;
};

TEST_F(AvfOnAFullDisk, FailsWithTheReasonKeepsTheFlvWholeAndLeavesNothingPartial)
{
    const std::uintmax_t mp3 = std::filesystem::file_size(sounds.whole());
    const std::string flv = sha256Of(sounds.source());
    struct Row {
        const char* name;
        std::uintmax_t room;
        bool tagged;
        bool converted;
    };
    const Row rows[] = {
        {"the MP3 fills the disk half way", mp3 / 2, true, false},
        {"the MP3's last bytes do not fit", mp3 - 2 * Page, true, false},
        {"the MP3 fits with the room left for its tag", mp3 + 2 * Page, true, true},
        {"the MP3 fits, and no tag is asked for", mp3 + 2 * Page, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = convert(row.room, row.tagged);
        EXPECT_EQ(outcome.flvDigest, flv) << "the FLV is whole";
        if (row.converted) {
            EXPECT_EQ(outcome.status, "0") << outcome.errors;
            EXPECT_EQ(outcome.names, "Song.flv Song.mp3 ");
            continue;
        }
        EXPECT_EQ(outcome.status, "1");
        EXPECT_NE(outcome.errors.find("No space left on device"), std::string::npos)
            << outcome.errors;
        EXPECT_EQ(outcome.errors.find("Input/output error"), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.names, "Song.flv ") << "nothing partial is left";
    }
}

} // namespace

} // namespace drevolk::test
