// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drevolk {

// The user's record of finished jobs, one line each: time (ISO 8601, UTC), address, file, outcome
// and detail, separated by tabs. The file never grows far past its bound: when it does, the oldest
// lines go.
class JobLog {
public:
    static constexpr std::int64_t DefaultMaxBytes = 256 * 1024;

    explicit JobLog(std::string path, std::int64_t maxBytes = DefaultMaxBytes);

    // $XDG_STATE_HOME/drevolk/jobs.log, or ~/.local/state/drevolk/jobs.log when that is unset.
    static std::string defaultPath();

    const std::string& path() const { return path_; }

    // Appends one line stamped with the time now; false when the file could not be written.
    bool record(std::string_view address, std::string_view file, std::string_view outcome,
                std::string_view detail);
    bool record(std::string_view time, std::string_view address, std::string_view file,
                std::string_view outcome, std::string_view detail);

    // The line `record` writes, without its line end, made before it is written so that whoever
    // must know whether it was written can look for it.
    std::string line(std::string_view address, std::string_view file, std::string_view outcome,
                     std::string_view detail) const;
    std::string line(std::string_view time, std::string_view address, std::string_view file,
                     std::string_view outcome, std::string_view detail) const;
    // Appends a line made by `line`; on the disk when it returns true.
    bool append(std::string_view line);
    // True when the log holds exactly this line, whole.
    bool holds(std::string_view line) const;

private:
    bool trim(std::int64_t size);

    std::string path_;
    std::int64_t maxBytes_;
};

} // namespace drevolk
