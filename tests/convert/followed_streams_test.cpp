// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/growing_file.h"
#include "support/temp_folder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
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
    // Reads 7 bytes at a time, so pieces often span more than one write; last keeps the final
    // return, 0 for the end or -1 for a failure.
    unsigned char piece[7];
    while ((last = reader.read(piece, sizeof piece)) > 0)
        all.append(reinterpret_cast<const char*>(piece), static_cast<std::size_t>(last));
    return all;
}

void writeAll(int fd, const std::string& text)
{
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// A file in a folder of its own, open once for appending and once for reading.
struct AppendedFile {
    // Two descriptors on one file, so the reader's offset moves apart from the writer's; folder is
    // declared before them and is therefore built first, as the paths need.
    AppendedFile()
        : writer(::open(folder.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)),
          reader(::open(folder.file("out").c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~AppendedFile()
    {
        for (const int fd : {writer, reader})
            if (fd >= 0)
                ::close(fd);
    }
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;

    bool opened() const { return writer >= 0 && reader >= 0; }

    TempFolder folder;
    const int writer;
    const int reader;
};

const std::string Pieces[] = {"the first piece, ", "a second one, ", "and the last."};

// The pieces arrive 30 ms apart and whole() comes only after the last, so the read loop must wait
// through stretches where nothing new is there instead of taking them as the end.
TEST(GrowingFile, ReadsWhatIsAppendedUntilItIsWholeAndStopsWhenTold)
{
    const AppendedFile appended;
    ASSERT_TRUE(appended.opened());
    const int writer = appended.writer;
    GrowingFile file(appended.reader);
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

    const int empty =
        ::open(appended.folder.file("empty").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(empty, 0);
    // This file is never marked whole, so a read would wait forever; stop() from another thread
    // must end it with -1 and ECANCELED.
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
}

// What is skipped is never read: a skip waits for the bytes it passes over, and a whole file ends
// it early.
TEST(GrowingFile, SkipsWhatArrivesAndNoFurtherThanTheEndOfAWholeFile)
{
    const AppendedFile appended;
    ASSERT_TRUE(appended.opened());
    const int writer = appended.writer;
    GrowingFile file(appended.reader);
    writeAll(writer, "0123");
    std::atomic<bool> grown = false;
    std::thread appending([&] {
        std::this_thread::sleep_for(30ms);
        grown = true;
        writeAll(writer, "456789");
        std::this_thread::sleep_for(30ms);
        file.whole();
    });
    // Only "0123" has arrived, so skipping 6 must wait for the second write; grown is set before
    // that write, so it is true by the time the skip returns.
    EXPECT_EQ(file.skip(6), 6);
    EXPECT_TRUE(grown) << "a skip past what has arrived waits for it";
    unsigned char byte = 0;
    // Bytes 0 to 5 were skipped, so the next read gives '6'.
    EXPECT_EQ(file.read(&byte, 1), 1);
    EXPECT_EQ(byte, '6');
    // Only "789" is left, and whole() stops the skip at the file's end, so it reports 3 of the 100
    // asked; the read after it then gives 0 for the end.
    EXPECT_EQ(file.skip(100), 3) << "a whole file ends a skip at its end";
    EXPECT_EQ(file.read(&byte, 1), 0);
    appending.join();
}

} // namespace

} // namespace drevolk::test
