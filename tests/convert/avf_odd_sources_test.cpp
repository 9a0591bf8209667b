// SPDX-License-Identifier: GPL-3.0-or-later
// Odd but good videos, made by ffmpeg and edited: avf.dll with the real ffmpeg makes of each what
// ffmpeg alone makes, fed a whole file or fed on standard input.
#include "convert/arriving_source.h"
#include "convert/flv_tags.h"
#include "convert/process_probe.h"
#include "convert/sound_files.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace drevolk::test {

namespace {

// The sound's length as ffprobe reads it; negative when it cannot.
double secondsOf(const std::string& path)
{
    // With csv=p=0, ffprobe prints only the duration number. A run that fails to finish, exits
    // non-zero or prints something unparsable gives -1.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), QString::fromStdString(path)});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return -1;
    bool read = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&read);
    return read ? seconds : -1;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // Truncating means a shorter edit never keeps the tail of the previous row's file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using Edit = std::function<void(Flv&, const Flv& second)>;

// `edit` changes a copy of a clip, and its second argument is the 44100 Hz stereo clip used for
// joining.
struct Row {
    const char* name;
    Edit edit;
    // Made from the clip whose sound is AAC rather than MP3.
    bool aac = false;
};

// Returns pointers, so callers can change sound tags in place.
std::vector<FlvTag*> soundTags(Flv& flv)
{
    std::vector<FlvTag*> sound;
    for (FlvTag& tag : flv.tags)
        if (tag.type == FlvTag::Sound)
            sound.push_back(&tag);
    return sound;
}

// Drops the sound packets for which `lost` says so, given their index among the sound packets.
void loseSoundPackets(Flv& flv, const std::function<bool(int)>& lost)
{
    // Because of the &&, `index` grows only for sound tags, so `lost` sees 0, 1, 2 and so on
    // counted among sound packets alone; for example, i % 10 == 9 drops the 10th, 20th and so on.
    int index = 0;
    std::erase_if(flv.tags,
                  [&](const FlvTag& tag) { return tag.type == FlvTag::Sound && lost(index++); });
}

const Row Rows[] = {
    {"every 10th sound packet lost",
     [](Flv& flv, const Flv&) { loseSoundPackets(flv, [](int i) { return i % 10 == 9; }); }},
    {"2 % of the sound packets lost at random",
     [](Flv& flv, const Flv&) {
         // The fixed seed drops the same packets on every run.
         std::mt19937 random(2);
         std::bernoulli_distribution lost(0.02);
         loseSoundPackets(flv, [&](int) { return lost(random); });
     }},
    {"AAC, every 4th sound packet lost",
     [](Flv& flv, const Flv&) { loseSoundPackets(flv, [](int i) { return i % 4 == 3; }); }, true},
    {"the sound drops out for 2 s of 12",
     [](Flv& flv, const Flv&) {
         // Stamps are in milliseconds, so 5000 to 7000 removes seconds 5 and 6 of the 12.
         std::erase_if(flv.tags, [](const FlvTag& tag) {
             return tag.type == FlvTag::Sound && tag.stamp >= 5000 && tag.stamp < 7000;
         });
     }},
    {"the stamps start again at 0 half way",
     [](Flv& flv, const Flv&) {
         // Every tag from 6 s on is pulled back by 6000 ms, so the second half restarts at 0.
         for (FlvTag& tag : flv.tags)
             if (tag.stamp >= 6000)
                 tag.stamp -= 6000;
     }},
    {"one sound tag stamped an hour late",
     [](Flv& flv, const Flv&) { soundTags(flv)[150]->stamp += 3600 * 1000; }},
    {"one sound packet's bytes damaged",
     [](Flv& flv, const Flv&) {
         // Byte 0, which in an FLV sound tag holds the format, rate, size and channel flags, is
         // kept; only the payload after it is overwritten.
         std::string& body = soundTags(flv)[100]->body;
         for (std::size_t i = 1; i < body.size(); ++i)
             body[i] = '\x55';
     }},
    {"stray bytes between two tags",
     [](Flv& flv, const Flv&) { flv.tags[200].strayBefore = std::string(300, '\xab'); }},
    {"two rates joined: 22050 Hz mono, then 44100 Hz stereo",
     [](Flv& flv, const Flv& second) {
         // The first 6 s of the 22050 Hz mono clip are kept, and then the second clip's first 6 s
         // are appended, shifted by 6000 ms. The second clip's script tag is skipped, so only the
         // first clip's metadata remains.
         std::erase_if(flv.tags, [](const FlvTag& tag) { return tag.stamp >= 6000; });
         for (FlvTag tag : second.tags) {
             if (tag.type == FlvTag::Script || tag.stamp >= 6000)
                 continue;
             tag.stamp += 6000;
             flv.tags.push_back(tag);
         }
     }},
};

class AvfOddSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three 12-second clips: 22050 Hz mono, 44100 Hz stereo, and 44100 Hz stereo with AAC
        // sound.
        ASSERT_TRUE(makeFlvClip(folder.file("clip.flv"), 12, 22050, 1));
        ASSERT_TRUE(makeFlvClip(folder.file("other.flv"), 12, 44100, 2));
        ASSERT_TRUE(makeFlvClip(folder.file("aac.flv"), 12, 44100, 2, "aac"));
    }

    // avf.dll's status; its standard error in `errors`.
    int convert(const std::string& source, const std::string& mp3, bool fedOnStdin,
                std::string& errors)
    {
        QProcess avf;
        if (fedOnStdin) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DREVOLK_SOURCE_ON_STDIN"), QStringLiteral("1"));
            avf.setProcessEnvironment(environment);
        }
        QStringList arguments;
        for (const std::string& word :
             {std::string("-i"), source, std::string("-y"), std::string("-f"), std::string("mp3"),
              std::string("-acodec"), std::string("mp3"), std::string("-ab"), std::string("160"),
              std::string("-ar"), std::string("44100"), std::string("-ac"), std::string("2"), mp3})
            arguments << QString::fromStdString(word);
        const ArrivingSource arriving(source);
        if (fedOnStdin)
            arriving.giveTo(avf);
        avf.start(QString::fromStdString(binaryFolder() + "/avf.dll"), arguments);
        EXPECT_TRUE(avf.waitForStarted());
        // The whole file is written and then the write channel is closed, so avf.dll sees the end
        // of its input.
        if (fedOnStdin) {
            avf.write(QByteArray::fromStdString(contentOf(source)));
            avf.closeWriteChannel();
            // Reads the kernel wait channel of the process; true once it is blocked in
            // sigtimedwait or has already exited.
            const auto awaiting = [&] {
                std::ifstream wchan("/proc/" + std::to_string(avf.processId()) + "/wchan");
                std::string waitingIn;
                wchan >> waitingIn;
                return waitingIn.find("sigtimedwait") != std::string::npos ||
                       avf.state() == QProcess::NotRunning;
            };
            EXPECT_TRUE(waitUntil(awaiting, 60000));
            // SIGUSR1 is sent only to a process that is still running.
            if (avf.state() != QProcess::NotRunning)
                ::kill(static_cast<pid_t>(avf.processId()), SIGUSR1);
        }
        EXPECT_TRUE(avf.waitForFinished(60000));
        errors = avf.readAllStandardError().toStdString();
        // A run ended by a signal gives -1, so it can never equal the expected 0.
        return avf.exitStatus() == QProcess::NormalExit ? avf.exitCode() : -1;
    }

    TempFolder folder;
};

TEST_F(AvfOddSources, EachGivesTheMp3ThatFfmpegAloneMakesOfIt)
{
    // Each clip is read once and copied for every row, so no row's edit reaches another row.
    const Flv clip = readFlv(contentOf(folder.file("clip.flv")));
    const Flv other = readFlv(contentOf(folder.file("other.flv")));
    const Flv aac = readFlv(contentOf(folder.file("aac.flv")));
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.name);
        Flv edited = row.aac ? aac : clip;
        row.edit(edited, other);
        const std::string source = folder.file("odd.flv");
        writeFile(source, writeFlv(edited));
        const std::string alone = folder.file("alone.mp3");
        // The reference MP3 is made by ffmpeg itself from the same edited file.
        ASSERT_EQ(
            runTool("ffmpeg", {"-nostdin", "-v", "error", "-i", source, "-f", "mp3", "-acodec",
                               "mp3", "-b:a", "160k", "-ar", "44100", "-ac", "2", "-y", alone}),
            0);
        const double expected = secondsOf(alone);
        // Requiring more than 1 s keeps a near-empty reference from making the comparison pass.
        ASSERT_GT(expected, 1);
        for (const bool fedOnStdin : {false, true}) {
            SCOPED_TRACE(fedOnStdin ? "fed on standard input" : "a whole file");
            const std::string mp3 = folder.file("odd.mp3");
            // Removing the previous MP3 keeps secondsOf from reading a stale file if avf.dll
            // writes nothing.
            std::filesystem::remove(mp3);
            std::string errors;
            EXPECT_EQ(convert(source, mp3, fedOnStdin, errors), 0) << errors;
            // Both ways of feeding the source must come within half a second of the reference
            // length.
            EXPECT_NEAR(secondsOf(mp3), expected, 0.5);
        }
    }
}

} // namespace

} // namespace drevolk::test
