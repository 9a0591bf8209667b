// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_files.h"
#include "support/silent_mp3.h"
#include "support/temp_folder.h"
#include "tag/mp3_tags.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

// Each case pairs a title and a video id with the name jobFileName should give: the title when it
// leaves something visible, else the id, else "video". Leading dots go, and line breaks and other
// control characters become one space or vanish; in the escape case the title
// "\r\n\tSong\x1b[2J\x7f\r\n" yields "Song [2J".
TEST(JobFileName, IsTheTitleUnlessItLeavesNoVisibleName)
{
    const struct {
        std::string title;
        std::string videoId;
        std::string expected;
    } cases[] = {
        {"Song", "abc123", "Song"},
        {"", "abc123", "abc123"},
        {"..", "abc123", "abc123"},
        {"...Hidden Song", "abc123", "Hidden Song"},
        {"Song.flv. v2.", "abc123", "Song.flv. v2."},
        {"", ".abc", "abc"},
        {"", "", "video"},
        {".", "..", "video"},
        {"Line one\nLine two", "abc123", "Line one Line two"},
        {"\r\n\tSong\x1b[2J\x7f\r\n", "abc123", "Song [2J"},
        {"\n", "abc123", "abc123"},
        {"\n.Song", "abc123", "Song"},
        {"", "a\tb", "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobFileName(c.title, c.videoId), c.expected) << '"' << c.title << '"';
}

// What a name in the download folder holds before the job is listed.
enum class Holds {
    OwnMp3,
    OtherMp3,
    UntaggedMp3,
    AnyFile,
    Folder,
    Pipe,
    Socket,
    Device,
    LinkToOwn
};

// Puts `holds` under `path`; false when this system does not let the test make it.
bool make(const std::string& path, Holds holds, const std::string& page)
{
    switch (holds) {
    case Holds::Folder:
        return fs::create_directory(path);
    case Holds::Pipe:
        return ::mkfifo(path.c_str(), 0644) == 0;
    case Holds::Device:
        // Making a character device needs privileges, so mknod fails for an ordinary user and make
        // returns false.
        return ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    case Holds::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zero-filled, so a path is copied only when a terminating zero still fits
        // after it. A longer path returns false.
        if (path.size() >= sizeof address.sun_path)
            return false;
        path.copy(address.sun_path, path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Binding leaves the socket's file at the path. Closing the descriptor does not remove it,
        // so the name stays taken for the test.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case Holds::LinkToOwn:
        // This video's own tagged MP3 is made beside the name, and the name is linked to it. The
        // expected "Song (2).flv" shows that a link is passed over even when it leads to the job's
        // own MP3.
        if (!make(path + ".own", Holds::OwnMp3, page))
            return false;
        fs::create_symlink(path + ".own", path);
        return true;
    case Holds::AnyFile:
        std::ofstream(path, std::ios::binary) << "x";
        return true;
    case Holds::OwnMp3:
    case Holds::OtherMp3:
    case Holds::UntaggedMp3:
        break;
    }
    // All three MP3 kinds share the silent body; only the tagged kinds go on to write tags.
    std::ofstream(path, std::ios::binary) << silentMp3();
    if (holds == Holds::UntaggedMp3)
        return true;
    // Another video whose address begins as this one's does.
    const std::string source = holds == Holds::OwnMp3 ? page : page + "9";
    // Success only when writeMp3Tags hands back no error value.
    return writeMp3Tags(path, {"Song", source}) == std::nullopt;
}

TEST(JobFlvPath, TakesTheFirstNameThatHoldsNothingButThisVideosOwnMp3)
{
    const std::string page = "http://www.youtube.com/watch?v=abc123";
    // The title is fifty bytes: two bytes followed by forty-eight 'a'.
    const std::string fifty = "\xC3\xA5" + std::string(48, 'a');
    const struct {
        const char* what;
        std::string name;
        std::map<std::string, Holds> folder;
        std::string expected;
    } cases[] = {
        {"an empty folder", "Song", {}, "Song.flv"},
        {"the same video again", "Song", {{"Song.mp3", Holds::OwnMp3}}, "Song.flv"},
        {"another video", "Song", {{"Song.mp3", Holds::OtherMp3}}, "Song (2).flv"},
        {"an MP3 that names no source", "Song", {{"Song.mp3", Holds::UntaggedMp3}}, "Song (2).flv"},
        {"a file under the FLV's name", "Song", {{"Song.flv", Holds::AnyFile}}, "Song (2).flv"},
        {"its own MP3 beside a file under the FLV's name",
         "Song",
         {{"Song.mp3", Holds::OwnMp3}, {"Song.flv", Holds::AnyFile}},
         "Song (2).flv"},
        {"a folder under the MP3's name", "Song", {{"Song.mp3", Holds::Folder}}, "Song (2).flv"},
        {"a pipe under the MP3's name", "Song", {{"Song.mp3", Holds::Pipe}}, "Song (2).flv"},
        {"a pipe under the FLV's name", "Song", {{"Song.flv", Holds::Pipe}}, "Song (2).flv"},
        {"a socket under the MP3's name", "Song", {{"Song.mp3", Holds::Socket}}, "Song (2).flv"},
        {"a device under the MP3's name", "Song", {{"Song.mp3", Holds::Device}}, "Song (2).flv"},
        {"a link to its own MP3", "Song", {{"Song.mp3", Holds::LinkToOwn}}, "Song (2).flv"},
        {"two taken",
         "Song",
         {{"Song.mp3", Holds::OtherMp3}, {"Song (2).mp3", Holds::OtherMp3}},
         "Song (3).flv"},
        {"its own MP3 under the second name",
         "Song",
         {{"Song.mp3", Holds::OtherMp3}, {"Song (2).mp3", Holds::OwnMp3}},
         "Song (2).flv"},
        {"the MP3's name has .mp3 for every .flv",
         "My.flv Clip",
         {{"My.mp3 Clip.mp3", Holds::OtherMp3}},
         "My.flv Clip (2).flv"},
        {"the number goes after a cut title",
         fifty,
         {{fifty + ".mp3", Holds::OtherMp3}},
         fifty + " (2).flv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so no file from one case is seen by the next.
        TempFolder folder;
        bool made = true;
        for (const auto& [name, holds] : c.folder)
            made = made && make(folder.file(name), holds, page);
        // Only root may make a device.
        if (!made && c.folder.begin()->second == Holds::Device)
            continue;
        ASSERT_TRUE(made);
        // For example, in "two taken" both Song.mp3 and Song (2).mp3 hold another video, so the
        // first free name is "Song (3).flv".
        EXPECT_EQ(jobFlvPath(folder.path(), c.name, page), folder.file(c.expected));
    }
}

// Opening a pipe for reading waits for a writer: a job that looked inside would never start.
TEST(JobFlvPath, APipeUnderTheMp3sNameIsPassedOverAtOnce)
{
    TempFolder folder;
    const std::string pipe = folder.file("Title.mp3");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // jobFlvPath runs on its own thread, so a call stuck opening the pipe cannot stall the test's
    // thread past the deadline.
    auto path = std::async(std::launch::async, [&] {
        return jobFlvPath(folder.path(), "Title", "http://www.youtube.com/watch?v=abc123");
    });
    // One second is the longest the lookup may take before the test counts it as waiting on the
    // pipe.
    const bool answered = path.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    if (!answered)
        // A writer that comes and goes lets a waiting reader on, so the test can end.
        ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(answered) << "the job waited on the pipe";
    // get() returns only after the thread has finished; when it was stuck, the brief writer above
    // released it first.
    EXPECT_EQ(path.get(), folder.file("Title (2).flv"));
}

} // namespace
} // namespace drevolk::test
