// SPDX-License-Identifier: GPL-3.0-or-later
// leaving_window FOLDER WAY: becomes the window of FOLDER as the program does, says "serving", and
// leaves by WAY: "return" from main, "exit" from deep inside (as the toolkit does when it loses
// its display), "at-once" (the quit symbol), "killed" (SIGKILL), or "child-exits" (a forked child
// calls exit(), then the window is killed).
#include "instance/hand_over_message.h"
#include "instance/instance_claim.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string way = argv[2];
    drevolk::InstanceClaim claim = drevolk::InstanceClaim::claim(
        argv[1], drevolk::handOverMessage(std::nullopt), std::chrono::seconds(1));
    if (claim.outcome() != drevolk::InstanceClaim::Outcome::Serving)
        return 3;
    claim.letGoOnEveryWayOut();
    std::puts("serving");
    std::fflush(stdout);
    if (way == "exit")
        std::exit(0);
    if (way == "at-once")
        drevolk::leaveAtOnce(0);
    if (way == "child-exits") {
        const pid_t child = fork();
        if (child == 0)
            std::exit(0);
        waitpid(child, nullptr, 0);
        raise(SIGKILL);
    }
    if (way == "killed")
        raise(SIGKILL);
    return way == "return" ? 0 : 2;
}
