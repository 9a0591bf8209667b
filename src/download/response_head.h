// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace drevolk {

// What a download needs to know of the final response's header block.
struct ResponseHead {
    int status = 0;
    // The status line's phrase.
    std::string statusText;
    // -1 when the header block has no length line.
    std::int64_t contentLength = -1;
    bool chunked = false;
    // A length line beside chunked framing: which one ends the body is anyone's guess.
    bool lengthWithChunks = false;
    // From "Content-Range: bytes FIRST-LAST/TOTAL"; TOTAL -1 when given as "*".
    struct Range {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t total = -1;
    };
    std::optional<Range> contentRange;
    // From "Content-Range: bytes */TOTAL", as a 416 answer gives it; -1 when absent.
    std::int64_t unsatisfiedTotal = -1;
    // The ETag and Last-Modified values as sent; empty when absent.
    std::string etag;
    std::string lastModified;
    // What If-Range may name on a later try (see strongValidator); empty when the server named no
    // strong version.
    std::string version;
};

// The phrase of a status line such as "HTTP/1.1 404 Not Found"; the status in `status`.
std::string statusPhrase(const std::string& statusLine, int& status);

// "bytes 100-199/1000" as a range; nothing when it is not one.
std::optional<ResponseHead::Range> parseContentRange(const std::string& value);
// TOTAL of "bytes */TOTAL"; -1 when it is not that.
std::int64_t parseUnsatisfiedRange(const std::string& value);

// The version a range request may be made conditional on, from the response's ETag, Last-Modified
// and Date values: an ETag that is not weak; without any ETag, a Last-Modified date at least a
// minute older than the Date, which HTTP lets count as strong; else none (empty).
std::string strongValidator(const std::string& etag, const std::string& lastModified,
                            const std::string& date);

// Whether a response names a version other than `ifRange`, the validator a range request was made
// conditional on: an ETag against its ETag, a date against its Last-Modified. A response that
// names nothing of that kind names no other version.
bool namesOtherVersion(const ResponseHead& head, const std::string& ifRange);

} // namespace drevolk
