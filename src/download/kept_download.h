// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace drevolk {

// The hidden file in the download folder that holds the bytes of the download meant for
// `saveFile` (the FLV's path) while it runs, and after it stopped short of the end, until a later
// download of the same file takes them up. Made from `saveFile` alone, so that a later start finds
// it again; it never ends in ".flv" or ".mp3", and never looks like the converter's own hidden
// files (".drevolk-PID-…").
std::string keptDownloadPath(const std::string& saveFile);

// Beside the kept bytes: what taking them up needs.
std::string keptNotePath(const std::string& saveFile);

// What a later download needs to take kept bytes up.
struct KeptNote {
    // The address the bytes came from; a later download may come from another one, since a
    // video's address expires.
    std::string address;
    // The strong version the server named for the file (an ETag, or a Last-Modified date), empty
    // when it named none: such bytes cannot be taken up.
    std::string validator;
    // The file's whole length as the server announced it; 0 when it announced none.
    std::int64_t length = 0;
};

// The note kept for `saveFile`; nothing when there is none or it cannot be read whole.
std::optional<KeptNote> readKeptNote(const std::string& saveFile);
// Replaces the note in one step.
std::error_code writeKeptNote(const std::string& saveFile, const KeptNote& note);
// Puts the note, and its name in the folder, on the disk.
std::error_code flushKeptNote(const std::string& saveFile);
// Removes the kept bytes of `saveFile` and their note, for a job that will not be taken up.
void removeKeptDownload(const std::string& saveFile);

} // namespace drevolk
