// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace drevolk {

// How a start meets the window of this user that may be running already. Whoever holds the lock
// file is the window, and listens on the socket beside it; the kernel lets go of the lock when that
// program ends, however it ends, so a socket left by a killed window is simply replaced. Two starts
// at once meet at the lock: one becomes the window, the other hands over to it.
class InstanceClaim {
public:
    enum class Outcome {
        // This start is the window: it holds the lock, and its socket listens.
        Serving,
        // The running window has taken the message; this start has nothing more to do.
        HandedOver,
        // A window holds the lock but did not answer in time.
        NoAnswer,
        // The running window refused the address (problem() says why).
        Refused,
        // Whatever holds the window's socket answered what no Drevolk window says.
        Garbled,
        // There is no channel to be had (problem() says why): this start is a window of its own.
        Alone,
    };

    // Becomes the window, or hands `message` to the one that runs, waiting at most `patience` for
    // it to answer. It blocks: it is meant for a start that has no window yet. `folder` empty means
    // there is no channel.
    static InstanceClaim claim(const std::string& folder, const std::string& message,
                               std::chrono::milliseconds patience);

    InstanceClaim(InstanceClaim&& other) noexcept;
    InstanceClaim& operator=(InstanceClaim&&) = delete;
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;
    // Closes a listening socket that nobody took; the window's socket and lock file go, then the
    // lock is let go.
    ~InstanceClaim();
    // What the destructor does, for a program that ends without unwinding.
    void letGo();
    // From now on exit() from anywhere (the toolkit calls it when the display goes away) and
    // leaveAtOnce() let go too, so every way out that runs the program's code takes the socket and
    // lock file with it; a kill leaves them to the next start. For the program's one claim, which
    // stays where it is until it is destroyed.
    void letGoOnEveryWayOut();

    Outcome outcome() const { return outcome_; }
    const std::string& problem() const { return problem_; }
    // The exit status of a start that has nothing more to do.
    std::optional<int> exitStatus() const;
    // The listening socket, for whoever serves it from now on; -1 when this start does not serve.
    int takeListeningSocket();

private:
    InstanceClaim(Outcome outcome, std::string problem)
        : outcome_(outcome), problem_(std::move(problem))
    {
    }

    Outcome outcome_;
    std::string problem_;
    int lock_ = -1;
    int listener_ = -1;
    // Set while this start is the window.
    std::string lockPath_;
    std::string socketPath_;
};

// Ends the program at once with `status`: no close handler runs and nothing is unwound, but the
// claim that lets go on every way out does.
[[noreturn]] void leaveAtOnce(int status);

// The program's own claim: in this user's instance folder, with `address` if one was given and the
// tokens the desktop gave this start to bring the running window forward; says
// on standard error when there is no channel, or when the running window did not answer.
InstanceClaim claimWindow(const std::optional<std::string>& address);

} // namespace drevolk
