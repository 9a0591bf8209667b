// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/contact_failure.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

namespace drevolk {

// What ended a download that did not succeed; `describe` turns it into the words a user reads.
struct ReadFailure {
    enum class Cause {
        // The transfer itself: `curlCode`, with the system's `osError` where there was one.
        Transfer,
        // The server answered `status` (`statusText` is its phrase).
        HttpStatus,
        // The staged file could not be made, written or restarted, or put in place under its name.
        FileCreate,
        FileWrite,
        FileSave,
        // A header block that went on past any reasonable size.
        EndlessHead,
        // A length line together with chunked framing: the body's end cannot be trusted.
        LengthWithChunks,
        // A resumed answer that does not start where the file stopped (`resumedAt`, -1 when it
        // names no range).
        WrongResume,
        // A resumed answer that names a total (`otherTotal`, -1 for none) other than the file's.
        OtherTotal,
        // A resumed answer that names another version of the file than the one asked for.
        OtherVersion,
        // An answer whose framing ended before the file's `total`.
        ShortOfTotal,
        // A resumed answer whose framing ended before the end of its own range (`rangeEnd`).
        ShortOfRange,
        // More bytes than the file's `total`.
        BeyondTotal,
        // No byte arrived for `limit`.
        Silence,
    };

    Cause cause = Cause::Transfer;
    int curlCode = 0;
    int osError = 0;
    int status = 0;
    std::string statusText;
    std::error_code fileError;
    // Body bytes of the file received so far.
    std::int64_t received = 0;
    // Body bytes the server still owed when the connection ended; -1 when unknown.
    std::int64_t remaining = -1;
    std::int64_t resumedAt = -1;
    // The file's size as its first answer named it, and another size a resumed answer named.
    std::int64_t total = -1;
    std::int64_t otherTotal = -1;
    // One past the last byte a resumed answer named.
    std::int64_t rangeEnd = -1;
    // The server answered with a header block at least once, so a try that breaks is a cut even
    // before the first body byte.
    bool answered = false;
    // The try that broke had its answer's header block whole.
    bool answeredThisTry = false;
    // The host the transfer was talking to last.
    std::string host;
    // The limit that ran out: the silence allowed, or the time to connect.
    std::chrono::milliseconds limit{0};
};

// The reason a user reads; the one place these words are made.
std::string describe(const ReadFailure& failure);

// How the try broke, as waiting for the network sees it.
ContactFailure contactOf(const ReadFailure& failure);

// Whether the try never reached the site, so the read waits for the network rather than fail.
bool waitsForNetwork(const ReadFailure& failure);

// Whether the failure cut a body that another try could take up: the server had answered and the
// transfer broke or ended short, rather than being refused.
bool isCut(const ReadFailure& failure);

} // namespace drevolk
