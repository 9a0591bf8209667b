// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/growing_file.h"
#include "converter/source_tap.h"
#include "support/temp_folder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace drevolk::test {

namespace {

using namespace std::chrono_literals;

// Everything `read` gives until it says the end (0), or until it fails (-1).
template <typename Reader> std::string readToEnd(Reader& reader, int& last)
{
    std::string all;
    unsigned char piece[7];
    while ((last = reader.read(piece, sizeof piece)) > 0)
        all.append(reinterpret_cast<const char*>(piece), static_cast<std::size_t>(last));
    return all;
}

void writeAll(int fd, const std::string& text)
{
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

const std::string Pieces[] = {"the first piece, ", "a second one, ", "and the last."};

TEST(GrowingFile, ReadsWhatIsAppendedUntilItIsWholeAndStopsWhenTold)
{
    TempFolder folder;
    const int writer = ::open(folder.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int fd = ::open(folder.file("out").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_GE(fd, 0);
    GrowingFile file(fd);
    std::thread appending([&] {
        for (const std::string& piece : Pieces) {
            std::this_thread::sleep_for(30ms);
            writeAll(writer, piece);
        }
        file.whole();
    });
    int last = 0;
    EXPECT_EQ(readToEnd(file, last), Pieces[0] + Pieces[1] + Pieces[2])
        << "an empty file for now is not its end";
    EXPECT_EQ(last, 0);
    appending.join();

    const int empty = ::open(folder.file("empty").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(empty, 0);
    GrowingFile stopped(empty);
    std::thread stopping([&] {
        std::this_thread::sleep_for(30ms);
        stopped.stop();
    });
    unsigned char byte;
    EXPECT_EQ(stopped.read(&byte, 1), -1) << "a waiting read returns when told to stop";
    EXPECT_EQ(errno, ECANCELED);
    stopping.join();
    ::close(empty);
    ::close(writer);
    ::close(fd);
}

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    void close(int end)
    {
        ::close(fds[end]);
        fds[end] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(SourceTap, PassesEveryByteOnAndKeepsThemForTheReaderEvenWhenFfmpegStopsReading)
{
    // As in the converter, a reader that left is an error of the write, not the end of us.
    std::signal(SIGPIPE, SIG_IGN);
    for (const bool ffmpegReads : {true, false}) {
        SCOPED_TRACE(ffmpegReads ? "ffmpeg reads to the end" : "ffmpeg stops reading");
        Pipe source;
        Pipe ffmpeg;
        if (!ffmpegReads)
            ffmpeg.close(0);
        SourceTap tap(source.fds[0], ffmpeg.fds[1]);
        ffmpeg.fds[1] = -1;
        std::thread arriving([&] {
            for (const std::string& piece : Pieces) {
                std::this_thread::sleep_for(20ms);
                writeAll(source.fds[1], piece);
            }
            source.close(1);
        });
        int last = 0;
        EXPECT_EQ(readToEnd(tap, last), Pieces[0] + Pieces[1] + Pieces[2]);
        EXPECT_EQ(last, 0);
        arriving.join();
        if (ffmpegReads) {
            std::string received(256, '\0');
            std::string all;
            ssize_t count = 0;
            while ((count = ::read(ffmpeg.fds[0], received.data(), received.size())) > 0)
                all.append(received.data(), static_cast<std::size_t>(count));
            EXPECT_EQ(all, Pieces[0] + Pieces[1] + Pieces[2]) << "then the end of ffmpeg's input";
        }
    }
}

TEST(SourceTap, AnAbandonedTapGivesNothingMoreAndEndsWhileTheSourceIsStillOpen)
{
    Pipe source;
    Pipe ffmpeg;
    {
        SourceTap tap(source.fds[0], ffmpeg.fds[1]);
        ffmpeg.fds[1] = -1;
        writeAll(source.fds[1], Pieces[0]);
        std::thread abandoning([&] {
            std::this_thread::sleep_for(30ms);
            tap.abandon();
        });
        int last = 0;
        readToEnd(tap, last);
        EXPECT_EQ(last, 0) << "a reader waiting for more is let go";
        abandoning.join();
    }
    char byte;
    ssize_t count = 0;
    std::string received;
    while ((count = ::read(ffmpeg.fds[0], &byte, 1)) > 0)
        received += byte;
    EXPECT_EQ(count, 0) << "ffmpeg's input is closed when the tap ends";
    EXPECT_EQ(received, Pieces[0]);
}

} // namespace

} // namespace drevolk::test
