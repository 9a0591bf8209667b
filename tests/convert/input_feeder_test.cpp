// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/input_feeder.h"
#include "convert/process_probe.h"
#include "support/temp_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace drevolk::test {
namespace {

// A file being written and the pipe it is fed to.
struct FeedRig {
    // Builds the rig: `file` is an unnamed O_TMPFILE in the temp folder, `reader` is the pipe's
    // read end, and the feeder gets a second descriptor for the same open file plus the pipe's
    // write end.
    FeedRig()
    {
        file = ::open(folder.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        int ends[2] = {-1, -1};
        // Both ends are non-blocking, so a read of an empty pipe returns -1 (EAGAIN) at once
        // instead of hanging the test; take() relies on this.
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        reader = ends[0];
        feeder = std::make_unique<InputFeeder>(::fcntl(file, F_DUPFD_CLOEXEC, 0), ends[1]);
    }
    ~FeedRig()
    {
        // The feeder goes first, while the read end and the file it was given are still open; only
        // then does the rig close its own descriptors.
        feeder.reset();
        ::close(reader);
        ::close(file);
    }
    // Appends through `file`. The feeder is told separately, via arrived(), how many of these
    // bytes count.
    void write(const std::string& bytes)
    {
        ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the pipe holds now; `ended` tells whether the writer is gone.
    std::string take(bool& ended)
    {
        // Reads until the pipe has nothing more. A read of 0 means every write end is closed, so
        // `ended` is true. A read of -1 means "empty for now", so `ended` is false. For example, a
        // pipe holding "0123" gives 4 and then -1, so take() returns "0123" with ended false.
        std::string taken;
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(reader, buffer, sizeof buffer);
            if (count > 0) {
                taken.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            ended = count == 0;
            return taken;
        }
    }

    TempFolder folder;
    int file = -1;
    int reader = -1;
    std::unique_ptr<InputFeeder> feeder;
};

TEST(InputFeeder, FeedsOnlyTheBytesThatArrivedAndEndsOnlyWhenWhole)
{
    FeedRig rig;
    rig.write("0123456789");
    bool ended = false;
    // Ten bytes are in the file but only four are declared as arrived, so only "0123" may reach
    // the pipe.
    rig.feeder->arrived(4);
    EXPECT_EQ(rig.take(ended), "0123");
    EXPECT_FALSE(ended);
    rig.feeder->arrived(10);
    // "abc" is written after arrived(10), so the second take sees bytes 4 to 9 only.
    rig.write("abc");
    EXPECT_EQ(rig.take(ended), "456789");
    EXPECT_FALSE(ended) << "the reader saw an end before the file was whole";
    rig.feeder->arrived(13);
    // The pipe should end only after whole(), and then only once "abc" (declared by arrived(13))
    // has been fed.
    rig.feeder->whole();
    EXPECT_EQ(rig.take(ended), "abc");
    EXPECT_TRUE(ended);
}

TEST(InputFeeder, AFullPipeIsFedFromTheEventLoopWithoutWaiting)
{
    FeedRig rig;
    ::fcntl(rig.reader, F_SETPIPE_SZ, 4096);
    std::string content;
    for (int i = 0; content.size() < 300 * 1024; ++i)
        content += std::to_string(i) + ',';
    rig.write(content);
    rig.feeder->arrived(static_cast<std::int64_t>(content.size()));
    rig.feeder->whole();
    // Right after whole(), less than all has been fed. This shows the feeder returned with the
    // pipe full instead of blocking until it drained.
    EXPECT_LT(rig.feeder->fed(), static_cast<std::int64_t>(content.size()));
    std::string received;
    bool ended = false;
    // Each check empties the pipe, which lets the feeder write more from the event loop, until the
    // write end closes.
    ASSERT_TRUE(waitUntil([&] {
        received += rig.take(ended);
        return ended;
    }));
    EXPECT_EQ(received, content);
}

TEST(InputFeeder, AReaderThatLeavesBreaksTheFeedWithoutEndingThisProgram)
{
    FeedRig rig;
    rig.write(std::string(100, 'x'));
    ::close(std::exchange(rig.reader, ::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    rig.feeder->arrived(100);
    EXPECT_TRUE(rig.feeder->broken());
}

} // namespace
} // namespace drevolk::test
