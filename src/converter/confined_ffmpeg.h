// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/legacy_options.h"
#include "exec/confinement.h"

#include <memory>
#include <optional>
#include <string>

namespace drevolk {

// Names the environment setting that makes avf.dll act as on a kernel without Landlock; it then
// says so, as it would there.
inline constexpr const char* WithoutLandlockName = "DREVOLK_WITHOUT_LANDLOCK";

// ffmpeg as it is to run: the program found on the PATH (empty when there is none), and what it
// may do.
struct ConfinedFfmpeg {
    std::string program;
    std::unique_ptr<Confinement> confinement;
    // The whole source's sound, in seconds, when it is an FLV whose sound was measured to set the
    // limits; the check takes it from here rather than reading the source again.
    std::optional<double> sourceSeconds;
};

// Confines avf.dll itself for the rest of the conversion, then makes ready ffmpeg's confinement:
// it reads the system's libraries and data and the source (none when it arrives on standard
// input), writes only its output, runs only itself and what loads it, and is bounded in memory,
// in the size of what it writes and in processor time by the source's sound. avf.dll keeps what
// its own work needs besides: it reads its module and its own process's files, makes, replaces
// and names files in the output's folder, and starts ffmpeg. Without Landlock the rest still
// applies, said once on standard error. Nothing with `error` set when a part could not be made.
// `target`: where ffmpeg writes; `targetFd`, when not -1, the unnamed file that path reaches.
std::optional<ConfinedFfmpeg> confineConversion(const LegacyConversion& conversion,
                                                const std::string& target, int targetFd,
                                                bool sourceOnStdin, std::string& error);

// ffmpeg without an output to write: it reads the system and the inputs only.
std::optional<ConfinedFfmpeg> confineReading(const LegacyConversion& conversion,
                                             std::string& error);

} // namespace drevolk
