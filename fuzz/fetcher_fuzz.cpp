// SPDX-License-Identifier: GPL-3.0-or-later
// The page fetcher over the scripted socket: any byte stream, cut into any arrivals, then the
// peer's close, a lost connection, or a new fetch. Checked against what the whole stream says:
// - the fetch ends at most once (RequestComplete or an ending error), and nothing follows the end;
// - a completed fetch carries exactly the body, its header block, code and length text, and a
//   counter one less than the body; every progress figure counts the bytes received so far;
// - the page never holds more than the accumulator's limit, and a longer body never completes;
// - a header block that is never whole ends in an error, never in a page.
//
// Input: byte 0 chooses the ending, byte 1 the page limit, byte 2 how many arrival sizes follow
// (each byte one size, 1 to 256, used in turn); the rest is what the server sends.
#include "fetch/scripted_socket.h"
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using drevolk::TextAccumulator;
using drevolk::WexwsHTTP;
using drevolk::test::ScriptedSocket;

void check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

enum class Ending { Close, Lost, NextFetch };

// What the whole stream says the fetch must show, however it was cut.
struct Expected {
    std::optional<std::size_t> blankLine; // where the first CR LF CR LF begins, within the cap
    std::string header;
    std::string body;
    std::string status; // the first header-block line's value, "" when there is none
    std::optional<std::string> length;
};

Expected expectedFrom(const std::string& stream)
{
    Expected expected;
    const std::size_t found = stream.find("\r\n\r\n");
    if (found == std::string::npos || found + 4 > WexwsHTTP::HeaderBlockLimit)
        return expected;
    expected.blankLine = found;
    expected.header = stream.substr(0, found + 3);
    expected.body = stream.substr(found + 4);
    std::size_t start = 0;
    bool first = true;
    while (start <= expected.header.size()) {
        std::size_t end = expected.header.find("\r\n", start);
        if (end == std::string::npos)
            end = expected.header.size();
        const std::string line = expected.header.substr(start, end - start);
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos && blank > 0) {
            if (first)
                expected.status = line.substr(blank + 1);
            first = false;
            if (!expected.length && line.substr(0, blank) == "Content-Length:")
                expected.length = line.substr(blank + 1);
        }
        start = end + 2;
    }
    return expected;
}

struct Run {
    std::vector<std::string> events;
    bool ended = false;
    std::size_t received = 0; // bytes handed to the fetcher so far
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fetcher_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 3)
        return 0;

    const auto ending = static_cast<Ending>(data[0] % 3);
    const std::int32_t limit =
        data[1] == 0 ? TextAccumulator::DefaultLimit : static_cast<std::int32_t>(data[1]) * 4;
    const std::size_t sizeCount = std::min<std::size_t>(data[2] % 17, size - 3);
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < sizeCount; ++i)
        sizes.push_back(std::size_t{data[3 + i]} + 1);
    if (sizes.empty())
        sizes.push_back(4096);
    const std::string stream(reinterpret_cast<const char*>(data) + 3 + sizeCount,
                             size - 3 - sizeCount);

    drevolk::processTextAccumulator().ResetText();
    drevolk::processTextAccumulator().setLimit(limit);
    ScriptedSocket socket;
    WexwsHTTP fetcher(socket);
    Run run;
    Expected expected = expectedFrom(stream);
    QObject::connect(&fetcher, &WexwsHTTP::ProgressChanged, &fetcher, [&](std::int32_t n) {
        check(!run.ended, "progress after the end");
        check(expected.blankLine.has_value(), "progress without a header block");
        check(n == static_cast<std::int64_t>(run.received) -
                       static_cast<std::int64_t>(expected.header.size()) - 2,
              "progress counts the bytes received");
        check(n == fetcher.totalbytesreceived, "progress shows the counter");
        run.events.push_back("progress");
    });
    QObject::connect(&fetcher, &WexwsHTTP::RequestComplete, &fetcher, [&] {
        check(!run.ended, "completion after the end");
        run.ended = true;
        run.events.push_back("complete");
    });
    QObject::connect(&fetcher, &WexwsHTTP::httpError, &fetcher,
                     [&](const std::string& errmsg, const std::string& scode) {
                         check(!run.ended, "error after the end");
                         const bool statusError = errmsg == expected.status &&
                                                  scode == expected.status.substr(0, 3) &&
                                                  run.events.empty();
                         if (!statusError)
                             run.ended = true;
                         run.events.push_back("error " + errmsg);
                     });

    fetcher.ResponseCode = "200";
    fetcher.geturl("http://www.youtube.com/watch?v=fuzz");
    socket.open();
    const int closesBefore = socket.closes;
    std::size_t at = 0;
    for (std::size_t piece = 0; at < stream.size() && socket.closes == closesBefore; ++piece) {
        const std::size_t length = std::min(sizes[piece % sizes.size()], stream.size() - at);
        run.received += length;
        socket.arrive(stream.substr(at, length));
        at += length;
        check(drevolk::processTextAccumulator().TextLength() <= limit, "the page bound holds");
    }
    const bool dropped = socket.closes != closesBefore;
    check(!dropped || run.ended, "a dropped connection ends the fetch");
    if (!dropped) {
        if (ending == Ending::Close)
            socket.peerClose();
        else if (ending == Ending::Lost)
            socket.fail("Connection reset by peer", 104);
    }

    const bool complete = !run.events.empty() && run.events.back() == "complete";
    if (complete) {
        check(expected.blankLine.has_value(), "a page only after a whole header block");
        check(fetcher.filedata == expected.body, "the page is the body");
        check(expected.body.size() <= static_cast<std::size_t>(limit), "a page within the limit");
        check(fetcher.ResponseHeaderString == expected.header, "the header block");
        check(fetcher.totalbytesreceived == static_cast<std::int32_t>(expected.body.size()) - 1,
              "the counter is one less than the body");
        check(fetcher.ResponseCode == expected.status.substr(0, 3), "this response's code");
        check(fetcher.FileSizeText() == expected.length.value_or(""), "the length text");
        check((expected.status.substr(0, 3) == "200") ==
                  (run.events.front().rfind("error ", 0) != 0),
              "a status other than 200 is an error first");
    }
    if (ending == Ending::Close && !dropped && expected.blankLine &&
        expected.body.size() <= static_cast<std::size_t>(limit))
        check(complete, "a whole response within the limit completes");
    if (!expected.blankLine)
        check(!complete && (run.events.empty() || run.events.back() != "progress"),
              "no header block, no page");
    if (expected.body.size() > static_cast<std::size_t>(limit) && !dropped)
        check(!complete, "a body past the limit never completes");

    if (ending == Ending::NextFetch) {
        run = Run{};
        fetcher.geturl("http://www.youtube.com/watch?v=next");
        socket.open();
        const std::string next = "HTTP/1.0 200 OK\r\n\r\nok";
        // The progress check reads this response now.
        expected = expectedFrom(next);
        run.received = next.size();
        socket.arrive(next);
        socket.peerClose();
        check(run.events == std::vector<std::string>{"complete"}, "the next fetch alone ends");
        check(fetcher.filedata == "ok" && fetcher.totalbytesreceived == 1, "the next page");
    }
    drevolk::processTextAccumulator().ResetText();
    return 0;
}
