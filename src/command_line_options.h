// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <optional>
#include <string>

namespace drevolk {

// What the program's arguments ask for.
struct CommandLineRequest {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // The address to start with, when one was given.
    std::optional<std::string> address;
    // What is wrong with the arguments, for a usage error.
    std::string error;
};

// `arguments` as the program received them, its own name first.
CommandLineRequest parseCommandLine(const QStringList& arguments);

// What the arguments ask for, with --help, --version and usage errors answered here, before any
// window or display is needed (a usage error on standard error, with the usage line). `exitStatus`
// is set when the program has nothing more to do.
struct CommandLine {
    std::optional<int> exitStatus;
    std::optional<std::string> address;
};
CommandLine readCommandLine(int argc, char** argv);

} // namespace drevolk
