// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace drevolk {

// A Landlock ruleset made in the parent, where anything may be called, and put on in a forked
// child, where little may: every right the kernel knows is withheld but those added here.
class LandlockRules {
public:
    enum Access : std::uint64_t {
        Execute = 1U << 0,
        WriteFile = 1U << 1,
        ReadFile = 1U << 2,
        ReadDir = 1U << 3,
        RemoveFile = 1U << 5,
        MakeRegular = 1U << 8,
        Refer = 1U << 13,
        Truncate = 1U << 14,
    };

    // The version of Landlock this kernel offers; 0 when it offers none.
    static int kernelVersion();

    // A ruleset that withholds every right of `version` (at least 1); invalid() when the kernel
    // would not make one, with `error` set.
    LandlockRules(int version, std::string& error);
    ~LandlockRules();
    LandlockRules(const LandlockRules&) = delete;
    LandlockRules& operator=(const LandlockRules&) = delete;

    bool invalid() const { return fd_ < 0; }
    // Grants `access` on `path` and, for a folder, on everything beneath it. A path that does not
    // exist is skipped; false with `error` set when the kernel refused the rule.
    bool allow(const std::string& path, std::uint64_t access, std::string& error);
    // The same for a file or folder already open.
    bool allow(int fd, std::uint64_t access, std::string& error);

    // In the calling thread and the threads and processes it makes from now on; safe after fork.
    // Needs no new privileges first. 0, or the errno of the failure.
    int restrictSelf() const noexcept;

private:
    int fd_ = -1;
    std::uint64_t handled_ = 0;
};

} // namespace drevolk
