// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/growing_file.h"
#include "converter/source_tap.h"
#include "support/temp_folder.h"

#include <atomic>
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
    // The write end, handed over.
    int give()
    {
        const int fd = fds[1];
        fds[1] = -1;
        return fd;
    }
    int fds[2] = {-1, -1};
};

std::string drain(int fd)
{
    std::string all;
    char piece[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, piece, sizeof piece)) > 0)
        all.append(piece, static_cast<std::size_t>(count));
    return all;
}

// ffmpeg's and the check's input each get every byte of the source, from a pipe (moved in the
// kernel) or a file (copied), whichever of them stops reading.
TEST(SourceTap, PassesEveryByteToFfmpegAndTheCheckWhicheverStopsReading)
{
    // As in the converter, a reader that left is an error of the write, not the end of us.
    std::signal(SIGPIPE, SIG_IGN);
    std::string source;
    for (int i = 0; source.size() < 3 * 1024 * 1024; ++i)
        source += "piece " + std::to_string(i) + ", ";
    TempFolder folder;
    writeAll(::open(folder.file("source").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600), source);
    struct Row {
        const char* name;
        bool fromFile;
        bool ffmpegReads;
        bool checkReads;
    };
    for (const Row& row : {Row{"a pipe, both read", false, true, true},
                           Row{"a pipe, ffmpeg stops reading", false, false, true},
                           Row{"a pipe, the check stops reading", false, true, false},
                           Row{"a file, both read", true, true, true},
                           Row{"a file, the check stops reading", true, true, false}}) {
        SCOPED_TRACE(row.name);
        Pipe arriving;
        Pipe ffmpeg;
        Pipe check;
        if (!row.ffmpegReads)
            ffmpeg.close(0);
        if (!row.checkReads)
            check.close(0);
        const int file = ::open(folder.file("source").c_str(), O_RDONLY | O_CLOEXEC);
        std::string toFfmpeg;
        std::string toCheck;
        {
            SourceTap tap(row.fromFile ? file : arriving.fds[0], ffmpeg.give(), check.give());
            std::thread sending([&] {
                if (!row.fromFile)
                    writeAll(arriving.fds[1], source);
                arriving.close(1);
            });
            std::thread ffmpegReading([&] {
                if (row.ffmpegReads)
                    toFfmpeg = drain(ffmpeg.fds[0]);
            });
            if (row.checkReads)
                toCheck = drain(check.fds[0]);
            sending.join();
            ffmpegReading.join();
        }
        ::close(file);
        if (row.ffmpegReads) {
            EXPECT_TRUE(toFfmpeg == source) << "ffmpeg got " << toFfmpeg.size() << " bytes";
        }
        if (row.checkReads) {
            EXPECT_TRUE(toCheck == source) << "the check got " << toCheck.size() << " bytes";
        }
    }
}

// What waits for the check is its pipe and no more: while it reads nothing, the source is held
// back, and ffmpeg gets at most what the check's pipe holds.
TEST(SourceTap, WhatWaitsForTheCheckIsBoundedByItsPipe)
{
    std::signal(SIGPIPE, SIG_IGN);
    Pipe arriving;
    Pipe ffmpeg;
    Pipe check;
    const std::string source(8 * SourceTap::CheckPipeBytes, 'x');
    std::string toFfmpeg;
    {
        SourceTap tap(arriving.fds[0], ffmpeg.give(), check.give());
        std::atomic<bool> sent = false;
        std::thread sending([&] {
            writeAll(arriving.fds[1], source);
            sent = true;
            arriving.close(1);
        });
        std::thread ffmpegReading([&] { toFfmpeg = drain(ffmpeg.fds[0]); });
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(sent) << "the source was taken in while the check read nothing";
        check.close(0);
        sending.join();
        ffmpegReading.join();
    }
    EXPECT_EQ(toFfmpeg.size(), source.size()) << "once the check has gone, ffmpeg gets the rest";
}

} // namespace

} // namespace drevolk::test
