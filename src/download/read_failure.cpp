// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/read_failure.h"

#include <cerrno>
#include <curl/curl.h>

namespace drevolk {

namespace {

// Commas go in every three digits from the right: for 1234567, a comma first goes before index 4
// ("1234,567"), then before index 1, giving "1,234,567"; the sign is removed first and put back
// afterwards.
std::string grouped(std::int64_t number)
{
    std::string digits = std::to_string(number < 0 ? -number : number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return number < 0 ? "-" + digits : digits;
}

std::string bytes(std::int64_t count)
{
    // Only exactly one is singular: "1 byte", but "0 bytes" and "2 bytes".
    return grouped(count) + (count == 1 ? " byte" : " bytes");
}

// Whole seconds print without a fraction, so 0 gives "0 s". Anything else is cut down to tenths:
// 1500 ms gives "15", which is "1.5 s"; 250 ms gives "2", padded to "02", which is "0.2 s".
std::string seconds(std::chrono::milliseconds span)
{
    const auto count = span.count();
    if (count % 1000 == 0)
        return std::to_string(count / 1000) + " s";
    std::string tenths = std::to_string(count / 100);
    if (tenths.size() < 2)
        tenths.insert(0, 1, '0');
    return tenths.substr(0, tenths.size() - 1) + "." + tenths.back() + " s";
}

std::string onHost(const std::string& host)
{
    return host.empty() ? std::string("the server") : host;
}

std::string connectionFailure(const ReadFailure& failure)
{
    // Only refusal and the two unreachable errors get their own words; any other errno, 0
    // included, gets the general sentence.
    switch (failure.osError) {
    case ECONNREFUSED:
        return "Connection refused by " + onHost(failure.host);
    case ENETUNREACH:
    case EHOSTUNREACH:
        return onHost(failure.host) + " cannot be reached";
    default:
        return "Cannot connect to " + onHost(failure.host);
    }
}

std::string brokenConnection(const ReadFailure& failure)
{
    // With 2048 bytes received this reads " after 2,048 bytes"; with none it reads " before any
    // data".
    const std::string at = failure.received > 0 ? " after " + bytes(failure.received)
                                                : std::string(" before any data");
    if (failure.osError == ECONNRESET)
        return "Connection reset" + at;
    return "The connection broke" + at;
}

std::string closedEarly(const ReadFailure& failure)
{
    // The shortfall is named only when it is known and positive; -1 or 0 fall back to the count
    // received.
    if (failure.remaining > 0)
        return "The server closed the connection " + bytes(failure.remaining) + " short";
    return "The server closed the connection after " + bytes(failure.received) +
           ", before the end of the file";
}

std::string transferFailure(const ReadFailure& failure)
{
    switch (failure.curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Cannot find the server " + onHost(failure.host);
    case CURLE_COULDNT_CONNECT:
        return connectionFailure(failure);
    case CURLE_OPERATION_TIMEDOUT:
        return "No connection to " + onHost(failure.host) + " within " + seconds(failure.limit);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return brokenConnection(failure);
    case CURLE_PARTIAL_FILE:
        return closedEarly(failure);
    case CURLE_GOT_NOTHING:
        return "The server closed the connection without answering";
    case CURLE_TOO_MANY_REDIRECTS:
        return "Too many redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Not an http or https address";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "The certificate of " + onHost(failure.host) + " is not trusted";
    case CURLE_SSL_CONNECT_ERROR:
        return "No secure connection to " + onHost(failure.host);
    case CURLE_WEIRD_SERVER_REPLY:
        return "The server's answer is not HTTP";
    default:
        // Any other curl code uses curl's own message for it.
        return curl_easy_strerror(static_cast<CURLcode>(failure.curlCode));
    }
}

} // namespace

std::string describe(const ReadFailure& failure)
{
    using Cause = ReadFailure::Cause;
    // Every Cause returns inside the switch; the empty string after it is reached only by a value
    // outside the enum.
    switch (failure.cause) {
    case Cause::Transfer:
        return transferFailure(failure);
    case Cause::HttpStatus:
        return "HTTP status " + std::to_string(failure.status) +
               (failure.statusText.empty() ? std::string() : " " + failure.statusText);
    case Cause::FileCreate:
        return "Cannot create the file: " + failure.fileError.message();
    case Cause::FileWrite:
        return "Cannot write the file: " + failure.fileError.message();
    case Cause::FileSave:
        return "Cannot save the file: " + failure.fileError.message();
    case Cause::EndlessHead:
        return "The server's header block does not end";
    case Cause::LengthWithChunks:
        return "The server sent both a length and chunked framing, so the end of the file cannot "
               "be trusted";
    case Cause::WrongResume:
        // -1 means the resumed answer named no range at all.
        if (failure.resumedAt < 0)
            return "The server resumed without saying where";
        return "The server resumed at byte " + grouped(failure.resumedAt) + " instead of " +
               grouped(failure.received);
    case Cause::OtherTotal:
        return "The server resumed a file of " +
               (failure.otherTotal < 0 ? std::string("unknown size") : bytes(failure.otherTotal)) +
               " instead of " + bytes(failure.total);
    case Cause::OtherVersion:
        return "The server resumed another version of the file";
    case Cause::ShortOfTotal:
        return "The server's answer ended at byte " + grouped(failure.received) + " of " +
               grouped(failure.total);
    case Cause::ShortOfRange:
        return "The server's answer ended at byte " + grouped(failure.received) +
               ", before the end of its range at " + grouped(failure.rangeEnd);
    case Cause::BeyondTotal:
        return "The server sent more than the " + bytes(failure.total) + " of the file";
    case Cause::Silence:
        return "No data from the server for " + seconds(failure.limit);
    }
    return {};
}

ContactFailure contactOf(const ReadFailure& failure)
{
    using Break = ContactFailure::Break;
    // Only Silence and transfer errors set how; any other cause returns with just the answered
    // flag filled in.
    ContactFailure contact;
    contact.answered = failure.answeredThisTry;
    if (failure.cause == ReadFailure::Cause::Silence) {
        contact.how = Break::Silent;
        return contact;
    }
    if (failure.cause != ReadFailure::Cause::Transfer)
        return contact;
    switch (failure.curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        contact.how = Break::NameNotFound;
        break;
    case CURLE_COULDNT_CONNECT:
        // A failed connect is split by errno: ECONNREFUSED is a refusal, ETIMEDOUT a connect
        // timeout, and any other value, 0 included, counts as no route.
        contact.how = failure.osError == ECONNREFUSED ? Break::Refused
                      : failure.osError == ETIMEDOUT  ? Break::ConnectTimedOut
                                                      : Break::NoRoute;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        contact.how = Break::ConnectTimedOut;
        break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        contact.how = Break::Lost;
        break;
    default:
        break;
    }
    return contact;
}

bool waitsForNetwork(const ReadFailure& failure)
{
    // Which breaks count as unreachable is decided by couldNotReach, from the contact alone.
    return couldNotReach(contactOf(failure));
}

bool isCut(const ReadFailure& failure)
{
    // A failure is a cut only if body bytes arrived or the server answered at some try; a refused
    // first connection with nothing received is never retried as a cut.
    if (failure.received <= 0 && !failure.answered)
        return false;
    switch (failure.cause) {
    case ReadFailure::Cause::Silence:
    case ReadFailure::Cause::ShortOfTotal:
    case ReadFailure::Cause::ShortOfRange:
    // Its bytes are refused; the next try asks for the whole file.
    case ReadFailure::Cause::OtherVersion:
        return true;
    default:
        break;
    }
    // The remaining causes (a status, file errors, bad framing, a wrong resume or size) end the
    // read for good.
    if (failure.cause != ReadFailure::Cause::Transfer)
        return false;
    // Once the server has answered, a try that could not reach it again is worth another one too.
    switch (failure.curlCode) {
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    // A failed or timed-out connect only gets this far after an earlier answer or earlier bytes.
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return true;
    default:
        return false;
    }
}

} // namespace drevolk
