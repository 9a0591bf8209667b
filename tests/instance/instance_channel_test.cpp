// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/hand_over_message.h"
#include "instance/hand_over_server.h"
#include "instance/instance_claim.h"
#include "instance/instance_folder.h"
#include "support/temp_folder.h"

#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace drevolk::test {
namespace {

using namespace std::chrono_literals;
using Outcome = InstanceClaim::Outcome;

// What a start sees; run on a thread of its own while the test's thread serves the window.
std::future<Outcome> startLater(const std::string& folder,
                                const std::optional<std::string>& address,
                                std::chrono::milliseconds patience = 10s)
{
    // std::launch::async runs the claim's blocking connect and wait on a real thread. Meanwhile
    // the test thread keeps processing events inside QTest::qWaitFor, which the window's
    // HandOverServer needs in order to answer. With a deferred launch, the claim would only run
    // inside get().
    return std::async(std::launch::async, [folder, address, patience] {
        return InstanceClaim::claim(folder, handOverMessage(address), patience).outcome();
    });
}

template <typename T> bool ready(const std::future<T>& future)
{
    // A zero wait only polls, so qWaitFor can keep processing events between checks.
    return future.wait_for(0s) == std::future_status::ready;
}

// A window: the claim that serves, and what it was handed; it refuses with `refusal` when set.
struct Window {
    // The folder is claimed with a message carrying no address. The claim's listening socket is
    // then moved into the server, so claim must be declared, and therefore initialised, before
    // server.
    explicit Window(const std::string& folder)
        : claim(InstanceClaim::claim(folder, handOverMessage(std::nullopt), 1s)),
          server(std::make_unique<HandOverServer>(claim.takeListeningSocket(),
                                                  [this](const HandOver& handOver) {
                                                      // Every hand-over's address is recorded in arrival
                                                      // order. The answer is whatever refusal holds at
                                                      // that moment, and nullopt means taken. The lambda
                                                      // captures this, so a Window must stay where it was
                                                      // built.
                                                      received.push_back(handOver.address);
                                                      return refusal;
                                                  }))
    {
    }

    InstanceClaim claim;
    std::unique_ptr<HandOverServer> server;
    std::vector<std::optional<std::string>> received;
    std::optional<std::string> refusal;
};

// Where the window of `folder` listens.
sockaddr_un windowSocket(const std::string& folder)
{
    // address{} zero-fills sun_path, which supplies the terminating NUL after the copied path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/drevolk.socket";
    std::copy(path.begin(), path.end(), address.sun_path);
    return address;
}

// A socket of the test's own under the window's socket name.
int boundAtWindowSocket(const std::string& folder)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = windowSocket(folder);
    // The socket is bound but not listening; -1 means bind failed, as it does when a file already
    // has that name.
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? fd : -1;
}

// A peer that is not one of ours: its own bytes on the window's socket. Whether the window
// answered, and with what, once it has closed the connection.
std::string rawPeer(const std::string& folder, const std::string& bytes)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = windowSocket(folder);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return "no connection";
    }
    // MSG_NOSIGNAL makes writing to a window that already closed fail with EPIPE instead of
    // raising SIGPIPE in the test. shutdown then sends end-of-file, so a reader waiting for more
    // bytes sees the end.
    static_cast<void>(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[64];
    ssize_t n = 0;
    // The loop reads until the window closes (recv returns 0) or an error occurs. An empty result
    // therefore means closed without an answer, which is distinct from "no connection".
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return answer;
}

// The second start sends "open\n" with no address, so the window records nullopt for it. The
// window records the two hand-overs in order.
TEST(InstanceChannel, TheFirstStartServesAndALaterOneHandsItsAddressOver)
{
    TempFolder folder;
    Window window(folder.path());
    ASSERT_EQ(window.claim.outcome(), Outcome::Serving);
    ASSERT_TRUE(window.server->isServing());

    auto withAddress = startLater(folder.path(), "http://www.youtube.com/watch?v=a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(withAddress); }, 15000));
    EXPECT_EQ(withAddress.get(), Outcome::HandedOver);
    auto without = startLater(folder.path(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(without); }, 15000));
    EXPECT_EQ(without.get(), Outcome::HandedOver);

    ASSERT_TRUE(QTest::qWaitFor([&] { return window.received.size() == 2; }));
    EXPECT_EQ(window.received[0], "http://www.youtube.com/watch?v=a");
    EXPECT_EQ(window.received[1], std::nullopt);
}

TEST(InstanceChannel, ARefusedAddressIsAFailedStartWithTheWindowsReason)
{
    TempFolder folder;
    Window window(folder.path());
    // handOverAnswer turns the refusal's line break into a space, which the failed start reports
    // as its problem. The start exits with status 1, although the window still recorded the
    // address.
    window.refusal = "Already waiting:\nhttp://x";
    auto refused = std::async(std::launch::async, [&folder] {
        return InstanceClaim::claim(folder.path(), handOverMessage("http://x"), 10s);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(refused); }, 15000));
    const InstanceClaim claim = refused.get();
    EXPECT_EQ(claim.outcome(), Outcome::Refused);
    EXPECT_EQ(claim.problem(), "Already waiting: http://x");
    EXPECT_EQ(claim.exitStatus(), 1);
    EXPECT_EQ(window.received, std::vector<std::optional<std::string>>{"http://x"});
}

// Something else listening where the window's socket is: it reads the line and answers its own.
TEST(InstanceChannel, AnAnswerNoWindowGivesIsAFailedStart)
{
    // None of these is exactly "ok\n" or a single "no <reason>\n" within MaxAnswerBytes, so the
    // start must report Garbled rather than HandedOver or Refused.
    for (const std::string& answer :
         {std::string("OK\n"), std::string("ok"), std::string("ok\nok\n"), std::string("no \n"),
          std::string("no reason"), std::string(MaxAnswerBytes + 1, 'n')}) {
        SCOPED_TRACE(answer.substr(0, 20));
        TempFolder folder;
        // The lock is held, as by a window, but the socket is another's.
        const int lock = open(folder.file("drevolk.lock").c_str(), O_RDWR | O_CREAT, 0600);
        // With the lock held, the start finds a window running and connects instead of serving.
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        const int listener = boundAtWindowSocket(folder.path());
        ASSERT_GE(listener, 0);
        ASSERT_EQ(listen(listener, 1), 0);
        auto later = startLater(folder.path(), "http://x");
        const int peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        char line[64];
        ASSERT_GT(recv(peer, line, sizeof line, 0), 0);
        static_cast<void>(send(peer, answer.data(), answer.size(), MSG_NOSIGNAL));
        // Closing after writing tells the start the answer is complete.
        close(peer);
        ASSERT_EQ(later.wait_for(15s), std::future_status::ready);
        EXPECT_EQ(later.get(), Outcome::Garbled);
        close(listener);
        close(lock);
    }
}

// A window of the test's own making, on the lock and the socket, that hangs up without an answer
// as a window that is quitting does.
struct HangingUpWindow {
    // The lock file is created with mode 0600 and locked exclusively, and the listener accepts
    // with a backlog of 4. ASSERT_* cannot be used in a constructor, so any failure is recorded
    // with ADD_FAILURE instead.
    explicit HangingUpWindow(const std::string& folder)
        : lockPath(folder + "/drevolk.lock"), lock(open(lockPath.c_str(), O_RDWR | O_CREAT, 0600)),
          listener(boundAtWindowSocket(folder))
    {
        if (lock < 0 || flock(lock, LOCK_EX) != 0 || listener < 0 || listen(listener, 4) != 0)
            ADD_FAILURE() << "no window of the test's own";
    }
    ~HangingUpWindow() { end(); }

    // Takes the next connection and its message; -1 when none came within `patience`.
    int nextPeer(std::chrono::milliseconds patience)
    {
        pollfd wanted{listener, POLLIN, 0};
        // Anything but one ready descriptor, whether a timeout (0) or an error (-1), counts as no
        // peer.
        if (poll(&wanted, 1, static_cast<int>(patience.count())) != 1)
            return -1;
        const int peer = accept(listener, nullptr, nullptr);
        std::string message;
        char bytes[256];
        ssize_t n = 0;
        // Reading stops at the newline rather than at end-of-file, because the start keeps its end
        // open while awaiting the answer.
        while (!message.ends_with('\n') && (n = recv(peer, bytes, sizeof bytes, 0)) > 0)
            message.append(bytes, static_cast<std::size_t>(n));
        messages.push_back(message);
        return peer;
    }
    // Whether a message came and was hung up on without a word.
    bool hangUp(std::chrono::milliseconds patience = 5s)
    {
        // Closing without writing gives the start end-of-file and no answer.
        const int peer = nextPeer(patience);
        if (peer >= 0)
            close(peer);
        return peer >= 0;
    }
    // As a window ends: its names go, then its lock.
    void end()
    {
        if (listener >= 0)
            close(std::exchange(listener, -1));
        if (lock >= 0) {
            // The lock file is removed while still locked, and only then is the lock released. A
            // start that locks next finds its file gone from the path. The socket's name stays on
            // disk.
            unlink(lockPath.c_str());
            close(std::exchange(lock, -1));
        }
    }

    std::string lockPath;
    int lock;
    int listener;
    std::vector<std::string> messages;
};

// A window that hangs up without an answer is ending, or cannot take the address yet: the start
// tries again until it has handed its address over or become the window itself, never beyond its
// patience.
TEST(InstanceChannel, AWindowThatHangsUpIsTriedAgainUntilItAnswersOrEnds)
{
    // Each retry must send this same message.
    const std::string message = handOverMessage("http://x");
    {
        SCOPED_TRACE("hangs up twice, then answers");
        TempFolder folder;
        HangingUpWindow window(folder.path());
        auto later = startLater(folder.path(), "http://x");
        ASSERT_TRUE(window.hangUp());
        ASSERT_TRUE(window.hangUp());
        const int peer = window.nextPeer(5s);
        ASSERT_GE(peer, 0);
        static_cast<void>(send(peer, "ok\n", 3, MSG_NOSIGNAL));
        close(peer);
        ASSERT_EQ(later.wait_for(15s), std::future_status::ready);
        EXPECT_EQ(later.get(), Outcome::HandedOver);
        // Three identical messages: two were hung up on, and the third was answered.
        EXPECT_EQ(window.messages, std::vector<std::string>(3, message));
    }
    {
        SCOPED_TRACE("hangs up, then ends");
        TempFolder folder;
        HangingUpWindow window(folder.path());
        // The claim itself is kept so the socket file can be checked afterwards.
        auto later = std::async(std::launch::async, [&folder, &message] {
            return InstanceClaim::claim(folder.path(), message, 10s);
        });
        ASSERT_TRUE(window.hangUp());
        // Once the window ends, the start's retry finds the lock free and serves, binding over the
        // socket name left behind.
        window.end();
        ASSERT_EQ(later.wait_for(15s), std::future_status::ready);
        const InstanceClaim claim = later.get();
        EXPECT_EQ(claim.outcome(), Outcome::Serving);
        EXPECT_TRUE(std::filesystem::exists(folder.file("drevolk.socket")));
    }
    {
        SCOPED_TRACE("always hangs up");
        TempFolder folder;
        HangingUpWindow window(folder.path());
        const auto began = std::chrono::steady_clock::now();
        // With 500 ms of patience, the start must give up with NoAnswer within 3 s, after trying
        // at least twice.
        auto later = startLater(folder.path(), "http://x", 500ms);
        while (later.wait_for(0s) != std::future_status::ready)
            window.hangUp(100ms);
        EXPECT_EQ(later.get(), Outcome::NoAnswer);
        EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
        EXPECT_GE(window.messages.size(), 2u);
    }
}

TEST(InstanceChannel, ASocketLeftByAKilledWindowIsReplaced)
{
    TempFolder folder;
    // What a killed window leaves: its socket's name, nobody listening, the lock free.
    const int listener = boundAtWindowSocket(folder.path());
    ASSERT_GE(listener, 0);
    close(listener);
    ASSERT_EQ(rawPeer(folder.path(), "open\n"), "no connection");

    const auto began = std::chrono::steady_clock::now();
    Window next(folder.path());
    EXPECT_EQ(next.claim.outcome(), Outcome::Serving);
    // The next window must serve at once, not spend its patience on the dead socket.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s) << "waited on the dead window";
    auto later = startLater(folder.path(), "http://x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 15000));
    EXPECT_EQ(later.get(), Outcome::HandedOver);
}

// Four starts race to claim the folder: exactly one must serve and three must hand over, each
// reaching the server once.
TEST(InstanceChannel, StartsAtOnceMakeOneWindowAndHandTheRestOver)
{
    TempFolder folder;
    std::vector<std::future<InstanceClaim>> starts;
    for (int i = 0; i < 4; ++i)
        starts.push_back(std::async(std::launch::async, [&folder] {
            return InstanceClaim::claim(folder.path(), handOverMessage("http://x"), 10s);
        }));
    std::vector<std::unique_ptr<InstanceClaim>> windows;
    std::vector<std::unique_ptr<HandOverServer>> servers;
    int handedOver = 0;
    int received = 0;
    for (auto& start : starts) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Whichever start became the window serves the others from here.
                for (auto& other : starts) {
                    // get() makes a future invalid, so each claim is collected only once. The
                    // serving claim gets its HandOverServer inside the wait, because the other
                    // starts cannot finish until something answers them.
                    if (other.valid() && ready(other)) {
                        auto claim = std::make_unique<InstanceClaim>(other.get());
                        if (claim->outcome() == Outcome::Serving) {
                            servers.push_back(std::make_unique<HandOverServer>(
                                claim->takeListeningSocket(), [&received](const HandOver&) {
                                    ++received;
                                    return std::optional<std::string>();
                                }));
                        }
                        // The bool adds 0 or 1.
                        handedOver += claim->outcome() == Outcome::HandedOver;
                        windows.push_back(std::move(claim));
                    }
                }
                // This start is done once its future was taken, in this pass or an earlier one.
                return !start.valid();
            },
            15000));
    }
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_EQ(handedOver, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 3; }));
}

TEST(InstanceChannel, AWindowThatNeverListensIsWaitedForBoundedly)
{
    TempFolder folder;
    // Holds the lock, as a window that hangs before it listens would.
    Window window(folder.path());
    ASSERT_EQ(window.claim.outcome(), Outcome::Serving);
    // The lock stays held by window.claim, but the server is gone, so the start with 300 ms of
    // patience must end NoAnswer within 3 s.
    window.server.reset();

    const auto began = std::chrono::steady_clock::now();
    auto later = startLater(folder.path(), "http://x", 300ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 5000));
    EXPECT_EQ(later.get(), Outcome::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
}

TEST(InstanceChannel, GarbageAndTooMuchAreDroppedWithoutAnAnswer)
{
    TempFolder folder;
    Window window(folder.path());
    // The line "open a\tb" carries an unnamed token, which the reader finds Invalid. 1 << 20 bytes
    // have no newline at all.
    for (const std::string& bytes : {std::string("GET / HTTP/1.0\r\n\r\n"),
                                     std::string("open a\tb\n"), std::string(1 << 20, 'a')}) {
        auto peer = std::async(std::launch::async, [&] { return rawPeer(folder.path(), bytes); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(peer); }, 15000));
        // An empty string means the window closed the connection without writing anything.
        EXPECT_EQ(peer.get(), "") << bytes.substr(0, 20);
    }
    auto later = startLater(folder.path(), "http://x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 15000));
    EXPECT_EQ(later.get(), Outcome::HandedOver);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.received.empty(); }));
    EXPECT_EQ(window.received, std::vector<std::optional<std::string>>{"http://x"});
}

TEST(InstanceChannel, SilentPeersAreDroppedSoTheyCannotShutTheDoor)
{
    TempFolder folder;
    Window window(folder.path());
    std::vector<int> silent;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder.file("drevolk.socket");
    std::copy(path.begin(), path.end(), address.sun_path);
    // These 16 connections never send a byte. The start must still be handed over within its 15 s,
    // so the server has to keep accepting despite them.
    for (int i = 0; i < 16; ++i) {
        silent.push_back(socket(AF_UNIX, SOCK_STREAM, 0));
        ASSERT_EQ(
            connect(silent.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    auto later = startLater(folder.path(), "http://x", 15s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 20000));
    EXPECT_EQ(later.get(), Outcome::HandedOver);
    // They are closed only after the start has finished, so they were still connected while it
    // tried.
    for (const int fd : silent)
        close(fd);
}

TEST(InstanceChannel, NoFolderMeansAWindowOfItsOwn)
{
    TempFolder folder;
    // folder, a slash and 120 more bytes exceed sun_path's 108 bytes on Linux.
    const std::string tooLong = folder.path() + "/" + std::string(120, 'x');
    EXPECT_EQ(InstanceClaim::claim({}, "open\n", 1s).outcome(), Outcome::Alone);
    const InstanceClaim claim = InstanceClaim::claim(tooLong, "open\n", 1s);
    EXPECT_EQ(claim.outcome(), Outcome::Alone);
    EXPECT_NE(claim.problem().find("too long"), std::string::npos);
    // A nullopt exit status lets the start go on as its own window, unlike a refused start, which
    // exits with 1.
    EXPECT_EQ(claim.exitStatus(), std::nullopt);
}

TEST(InstanceChannel, TheSocketIsTheUsersAloneWhateverTheUmaskAndGoesWithTheLockAtTheEnd)
{
    TempFolder folder;
    // With umask 0, the 0600 below must come from the code itself and not from an inherited umask.
    // The old umask is restored at once.
    const mode_t umaskBefore = umask(0);
    auto window = std::make_unique<Window>(folder.path());
    umask(umaskBefore);
    struct stat socketStatus {};
    ASSERT_EQ(stat(folder.file("drevolk.socket").c_str(), &socketStatus), 0);
    EXPECT_EQ(socketStatus.st_mode & 07777, 0600U);

    // Destroying the Window removes both the socket and the lock file.
    window.reset();
    EXPECT_FALSE(std::filesystem::exists(folder.file("drevolk.socket")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("drevolk.lock")));
    // And the next start is the window.
    Window next(folder.path());
    EXPECT_EQ(next.claim.outcome(), Outcome::Serving);
}

// How many of this process's descriptors are open on `path`.
int openedTimes(const std::string& path)
{
    // Counts the entries in /proc/self/fd whose link target equals path. The error_code overload
    // returns an empty path when a read fails, so such entries are not counted.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            ++count;
    }
    return count;
}

// A start that opened the lock file before the window ended and removed it must not serve on the
// lock of that removed file, or the next start, finding no lock file, makes a second window.
TEST(InstanceChannel, AStartWaitingOnAnEndingWindowServesOnlyOnTheLockFileThatStays)
{
    TempFolder folder;
    const std::string lockPath = folder.file("drevolk.lock");
    auto ending =
        std::make_unique<InstanceClaim>(InstanceClaim::claim(folder.path(), "open\n", 1s));
    ASSERT_EQ(ending->outcome(), Outcome::Serving);
    // Refused connections: the waiting start keeps trying the lock it has opened.
    close(ending->takeListeningSocket());
    auto waiting = std::async(std::launch::async,
                              [&] { return InstanceClaim::claim(folder.path(), "open\n", 10s); });
    // Two descriptors on the path show the waiting start has opened the file before ending removes
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openedTimes(lockPath) == 2; }, 10000));
    ending.reset();

    const InstanceClaim second = waiting.get();
    ASSERT_EQ(second.outcome(), Outcome::Serving);
    // The third start must find the second one's lock and not serve as well.
    const InstanceClaim third = InstanceClaim::claim(folder.path(), "open\n", 500ms);
    EXPECT_NE(third.outcome(), Outcome::Serving) << "two windows";
}

// Sets one environment variable for a test and puts it back afterwards.
class EnvironmentVariable {
public:
    // Any earlier value is saved before the new one overwrites it.
    EnvironmentVariable(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable()
    {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; here the names are literals.
    const char* name_;
    std::optional<std::string> saved_;
};

// XDG_RUNTIME_DIR is used only when the user owns it and neither group nor others may write, even
// with the sticky bit. Otherwise the folder falls back to $TMPDIR/drevolk-<uid>. Neither case
// reports a problem.
TEST(InstanceFolder, ARuntimeFolderOthersMayWriteToOrOfAnotherUserIsPassedOver)
{
    TempFolder root;
    EnvironmentVariable temporary("TMPDIR", root.path());
    const std::string fallback = root.file("drevolk-" + std::to_string(getuid()));
    const struct {
        const char* what;
        mode_t mode;
        bool otherOwner;
        bool used;
    } cases[] = {
        {"the user's alone", 0700, false, true},
        {"others may enter", 0755, false, true},
        {"the group may write", 0770, false, false},
        {"everyone may write", 0777, false, false},
        {"everyone may write, sticky", 01777, false, false},
        {"another user's", 0700, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving the folder to another user needs root, so without it the case is skipped.
        if (c.otherOwner && getuid() != 0)
            continue;
        // Each case gets a fresh folder, so one case's mode cannot affect the next.
        const std::string runtime = root.file("runtime" + std::to_string(n++));
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        // mkdir's mode is masked by the umask; chmod then sets the exact mode, sticky bit
        // included.
        ASSERT_EQ(chmod(runtime.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
        }
        // XDG_RUNTIME_DIR is restored at the end of each pass, and TMPDIR at the end of the test.
        EnvironmentVariable variable("XDG_RUNTIME_DIR", runtime);
        const InstanceFolder chosen = instanceFolder();
        EXPECT_EQ(chosen.path, c.used ? runtime : fallback);
        EXPECT_EQ(chosen.problem, "");
    }
}

} // namespace
} // namespace drevolk::test
