// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/process_launcher.h"

#include <memory>
#include <string>
#include <vector>

namespace drevolk::test {

// A converter that runs until the test says it has ended.
class ScriptedChild : public ChildProcess {
public:
    // Holds a reference to a flag owned by the launcher, so setting it ends every child already
    // started. The flag must outlive the child.
    explicit ScriptedChild(const bool& ended) : ended_(ended) {}
    // Keeps reporting that output may still come until the flag is set.
    bool drainOutput() override { return !ended_; }
    void killGroup() override {}
    void askGroupToEnd() override {}
    void askToPublish() override {}
    void endGroupAndCollect(std::chrono::milliseconds) override {}
    // Reaping succeeds only once the test has set the flag.
    bool tryReap() override { return ended_; }
    // Every scripted child reports status 0.
    std::optional<int> exitStatus() const override { return 0; }
    std::string outputTail() const override { return {}; }
    void whenEnded(std::function<void()>) override {}

private:
    const bool& ended_;
};

// Records each start; refuses it when told, as when no pipe or process can be had.
class ScriptedLauncher : public ProcessLauncher {
public:
    // Records the arguments before checking `refuse`, so refused starts still appear in `started`.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>&) override
    {
        started.push_back(arguments);
        if (refuse)
            return nullptr;
        return std::make_unique<ScriptedChild>(childEnded);
    }
    // Records the environment and then starts as start() does. The two int parameters are ignored,
    // so the int& is left as the caller set it.
    std::unique_ptr<ChildProcess> startFed(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment, int,
                                           int&) override
    {
        fedEnvironments.push_back(environment);
        return start(arguments, environment);
    }

    std::vector<std::vector<std::string>> started;
    std::vector<std::vector<std::string>> fedEnvironments;
    bool refuse = false;
    // Shared by reference with every ScriptedChild this launcher made.
    bool childEnded = false;
};

} // namespace drevolk::test
