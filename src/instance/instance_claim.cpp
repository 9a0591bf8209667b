// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/instance_claim.h"

#include "instance/hand_over_message.h"
#include "instance/instance_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace drevolk {
namespace {

using Clock = std::chrono::steady_clock;

// Connections waiting for the window while it starts.
constexpr int Backlog = 16;
// Between tries while the lock's holder is not listening yet, or no longer.
constexpr auto RetryPause = std::chrono::milliseconds(20);
constexpr auto Patience = std::chrono::seconds(10);

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A new socket at `address`, listening; -1 with `problem` said when there is none.
int listenAt(const sockaddr_un& address, const char* path, std::string& problem)
{
    // Only the lock's holder gets here: whatever has this name now was left by a window that ended.
    unlink(path);
    Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0) {
        problem = systemError(path);
        return -1;
    }
    // The socket is made for this user alone, whatever the umask: connecting needs write access.
    const mode_t umaskBefore = umask(0177);
    const int bound =
        bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    umask(umaskBefore);
    if (bound != 0 || listen(listener.get(), Backlog) != 0) {
        problem = systemError(path);
        return -1;
    }
    return listener.release();
}

// Whether `fd` is still the file named `path`: a window that ended removes its lock file, and a
// start that opened it just before holds a lock that guards nothing.
bool stillNamed(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

enum class Delivery { Delivered, Refused, Garbled, Unreachable, TimedOut };

// Waits for `events` on `fd` until `deadline`; false when the time is up.
bool awaitReady(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wanted{fd, events, 0};
        const int ready = poll(&wanted, 1, static_cast<int>(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true;
    }
}

// Hands `message` over; `refusal` gets the window's reason when it refuses it.
Delivery deliver(const sockaddr_un& address, const std::string& message, Clock::time_point deadline,
                 std::string& refusal)
{
    Descriptor peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (peer.get() < 0 ||
        connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Delivery::Unreachable;
    std::size_t sent = 0;
    while (sent < message.size()) {
        if (!awaitReady(peer.get(), POLLOUT, deadline))
            return Delivery::TimedOut;
        const ssize_t n =
            send(peer.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return Delivery::Unreachable;
        if (n > 0)
            sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    while (!answer.ends_with('\n')) {
        if (answer.size() >= MaxAnswerBytes)
            return Delivery::Garbled;
        if (!awaitReady(peer.get(), POLLIN, deadline))
            return Delivery::TimedOut;
        char bytes[MaxAnswerBytes];
        const ssize_t n = recv(peer.get(), bytes, MaxAnswerBytes - answer.size(), 0);
        // Closed without an answer: the window is ending, or turned this connection away.
        if (n == 0 && answer.empty())
            return Delivery::Unreachable;
        if (n == 0)
            return Delivery::Garbled;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return Delivery::Unreachable;
        if (n > 0)
            answer.append(bytes, static_cast<std::size_t>(n));
    }
    const HandOverReply reply = readHandOverAnswer(answer);
    refusal = reply.reason;
    switch (reply.kind) {
    case HandOverReply::Kind::Taken:
        return Delivery::Delivered;
    case HandOverReply::Kind::Refused:
        return Delivery::Refused;
    case HandOverReply::Kind::Garbled:
        break;
    }
    return Delivery::Garbled;
}

// The claim that lets go on every way out, and the process that made it: a forked child that
// calls exit() must not take its parent's socket away.
InstanceClaim* everyWayOut = nullptr;
pid_t everyWayOutProcess = 0;

void letGoAtExit()
{
    if (everyWayOut != nullptr && getpid() == everyWayOutProcess)
        everyWayOut->letGo();
}

} // namespace

InstanceClaim InstanceClaim::claim(const std::string& folder, const std::string& message,
                                   std::chrono::milliseconds patience)
{
    if (folder.empty())
        return {Outcome::Alone, "no private folder for the window's socket"};
    const std::string socketPath = folder + "/drevolk.socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path)
        return {Outcome::Alone, socketPath + ": too long a name for a local socket"};
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const std::string lockPath = folder + "/drevolk.lock";
    Descriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return {Outcome::Alone, systemError(lockPath)};

    const Clock::time_point deadline = Clock::now() + patience;
    for (;;) {
        if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            if (!stillNamed(lock.get(), lockPath)) {
                lock.reset(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
                if (lock.get() < 0)
                    return {Outcome::Alone, systemError(lockPath)};
                continue;
            }
            std::string problem;
            const int listener = listenAt(address, socketPath.c_str(), problem);
            if (listener < 0)
                return {Outcome::Alone, problem};
            InstanceClaim serving(Outcome::Serving, {});
            serving.lock_ = lock.release();
            serving.listener_ = listener;
            serving.lockPath_ = lockPath;
            serving.socketPath_ = socketPath;
            return serving;
        }
        if (errno != EWOULDBLOCK)
            return {Outcome::Alone, systemError(lockPath)};
        std::string refusal;
        switch (deliver(address, message, deadline, refusal)) {
        case Delivery::Delivered:
            return {Outcome::HandedOver, {}};
        case Delivery::Refused:
            return {Outcome::Refused, refusal};
        case Delivery::Garbled:
            return {Outcome::Garbled, {}};
        case Delivery::TimedOut:
            return {Outcome::NoAnswer, {}};
        case Delivery::Unreachable:
            break;
        }
        // The holder is still starting, or ending: try the lock and the socket again.
        if (Clock::now() + RetryPause >= deadline)
            return {Outcome::NoAnswer, {}};
        std::this_thread::sleep_for(RetryPause);
    }
}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : outcome_(other.outcome_), problem_(std::move(other.problem_)),
      lock_(std::exchange(other.lock_, -1)), listener_(std::exchange(other.listener_, -1)),
      lockPath_(std::move(other.lockPath_)), socketPath_(std::move(other.socketPath_))
{
    if (everyWayOut == &other)
        everyWayOut = this;
}

InstanceClaim::~InstanceClaim()
{
    letGo();
    if (everyWayOut == this)
        everyWayOut = nullptr;
}

void InstanceClaim::letGoOnEveryWayOut()
{
    static const bool registered = std::atexit(letGoAtExit) == 0;
    static_cast<void>(registered);
    everyWayOut = this;
    everyWayOutProcess = getpid();
}

void leaveAtOnce(int status)
{
    letGoAtExit();
    std::_Exit(status);
}

void InstanceClaim::letGo()
{
    if (listener_ >= 0)
        close(std::exchange(listener_, -1));
    if (lock_ < 0)
        return;
    // Removed while the lock is still held, so they are this window's and nobody else's.
    if (!socketPath_.empty())
        unlink(socketPath_.c_str());
    if (!lockPath_.empty())
        unlink(lockPath_.c_str());
    close(std::exchange(lock_, -1));
}

std::optional<int> InstanceClaim::exitStatus() const
{
    switch (outcome_) {
    case Outcome::HandedOver:
        return 0;
    case Outcome::NoAnswer:
    case Outcome::Refused:
    case Outcome::Garbled:
        return 1;
    case Outcome::Serving:
    case Outcome::Alone:
        break;
    }
    return std::nullopt;
}

int InstanceClaim::takeListeningSocket()
{
    return std::exchange(listener_, -1);
}

InstanceClaim claimWindow(const std::optional<std::string>& address)
{
    const InstanceFolder folder = instanceFolder();
    InstanceClaim claim =
        InstanceClaim::claim(folder.path, handOverMessage(address, activationOfThisStart()),
                             std::chrono::duration_cast<std::chrono::milliseconds>(Patience));
    switch (claim.outcome()) {
    case InstanceClaim::Outcome::Alone:
        std::fprintf(stderr, "drevolk: %s; this window takes no addresses from later starts\n",
                     (folder.path.empty() ? folder.problem : claim.problem()).c_str());
        break;
    case InstanceClaim::Outcome::NoAnswer:
        std::fprintf(stderr,
                     "drevolk: a Drevolk window is running but did not answer within %d s\n",
                     static_cast<int>(Patience.count()));
        break;
    case InstanceClaim::Outcome::Refused:
        std::fprintf(stderr, "drevolk: the Drevolk window did not take the address: %s\n",
                     claim.problem().c_str());
        break;
    case InstanceClaim::Outcome::Garbled:
        std::fprintf(stderr, "drevolk: the program on the Drevolk window's socket gave an answer "
                             "Drevolk does not give; the address was not handed over\n");
        break;
    case InstanceClaim::Outcome::Serving:
    case InstanceClaim::Outcome::HandedOver:
        break;
    }
    return claim;
}

} // namespace drevolk
