// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"
#include "fetch_log.h"
#include "scripted_socket.h"

#include <gtest/gtest.h>
#include <tuple>

namespace drevolk::test {
namespace {

using Events = std::vector<std::string>;

// The exact bytes the fetcher must send for start's default address: the GET line carries the
// whole address, while the Host line names the site host whatever host the address holds, as the
// second half of the next test shows.
const std::string Request =
    "GET http://www.youtube.com/watch?v=abc HTTP/1.0\r\n"
    "Accept-Language: en-us\r\n"
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET "
    "CLR 3.0.04506.648; .NET CLR 3.5.21022)\r\n"
    "Host: www.youtube.com\r\n"
    "Connection: Close\r\n"
    "Cookie: LOCALE_PREFERENCE=0; VISITOR_INFO1_LIVE=0; __utma=0.0.0.0.0.2; "
    "__utmz=0.0.1.1.utmcsr=(direct)|utmccn=(direct)|utmcmd=(none); GEO=0; "
    "PREF=cr=US&gl=US&hl=en&ul=en\r\n"
    "\r\n";

// Drives WexwsHTTP through a ScriptedSocket, so each connect, send, arrival and close happens only
// when a test calls for it, and FetchLog records the fetcher's signals as strings such as "error
// <message>|<code>", "progress <n>" and "complete".
class WexwsHTTPScripted : public ::testing::Test {
protected:
    // The text accumulator is shared by the whole process, so text or a lowered limit left by one
    // test would change the next; both are put back here.
    void TearDown() override
    {
        processTextAccumulator().ResetText();
        processTextAccumulator().setLimit(TextAccumulator::DefaultLimit);
    }
    // Starts a fetch and opens its connection.
    void start(const std::string& address = "http://www.youtube.com/watch?v=abc")
    {
        // geturl only connects, and the request goes out when the socket reports open, so open()
        // must follow before any arrival can be read.
        fetcher.geturl(address);
        socket.open();
    }

    ScriptedSocket socket;
    WexwsHTTP fetcher{socket};
    FetchLog log{fetcher};
};

TEST_F(WexwsHTTPScripted, SendsTheFixedRequestOnceNamingTheSiteHost)
{
    // Before open, the fetcher has connected once to port 80 on the address's host but sent
    // nothing; the request follows the open.
    fetcher.geturl("http://www.youtube.com/watch?v=abc");
    EXPECT_EQ(socket.connects, 1);
    EXPECT_EQ(socket.remotePort, 80);
    EXPECT_EQ(socket.remoteHost, "www.youtube.com");
    EXPECT_TRUE(socket.sent.empty());
    socket.open();
    EXPECT_EQ(socket.sent, std::vector<std::string>{Request});

    // A second fetch to another host connects there, yet its Host line still names the site host
    // and its GET line starts with the new address.
    fetcher.geturl("http://127.0.0.1/watch?v=abc");
    socket.open();
    EXPECT_EQ(socket.remoteHost, "127.0.0.1");
    EXPECT_NE(socket.sent.back().find("\r\nHost: www.youtube.com\r\n"), std::string::npos);
    EXPECT_EQ(socket.sent.back().rfind("GET http://127.0.0.1/watch?v=abc HTTP/1.0\r\n", 0), 0u);
}

// One geturl case: the address given, the host the fetcher must connect to, and the events it must
// log.
struct AddressCase {
    std::string address;
    std::string host; // empty: refused
    Events events;
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << '"' << c.address << '"';
}

class GeturlAddress : public WexwsHTTPScripted,
                      public ::testing::WithParamInterface<AddressCase> {};

TEST_P(GeturlAddress, FindsTheHostOrRefuses)
{
    // Text left in the accumulator shows that geturl clears it, whether the address is refused or
    // not.
    processTextAccumulator().AppendText("left from before");
    fetcher.geturl(GetParam().address);
    EXPECT_EQ(processTextAccumulator().TextLength(), 0);
    EXPECT_EQ(log.events, GetParam().events);
    // A refused address is turned away before the fetcher closes the socket, so closes stays 0 and
    // URL is left empty.
    if (GetParam().host.empty()) {
        EXPECT_EQ(socket.connects, 0);
        EXPECT_EQ(socket.closes, 0) << "an earlier connection stays open";
        EXPECT_EQ(fetcher.URL, "");
    }
    else {
        EXPECT_EQ(socket.connects, 1);
        EXPECT_EQ(socket.remoteHost, GetParam().host);
        EXPECT_EQ(fetcher.URL, GetParam().address);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, GeturlAddress,
    ::testing::Values(
        AddressCase{"", "", {"error No URL specified|0", "error Invalid URL|0"}},
        AddressCase{"http://abcd", "", {"error Invalid URL|0"}},
        AddressCase{"http://abcde", "abcde", {}}, AddressCase{"http://ab/cd/e", "ab/cd", {}},
        AddressCase{"HTTP://www.youtube.com/watch?v=x", "www.youtube.com", {}},
        AddressCase{"www.youtube.com/watch?v=abc", "www.youtube.com", {}},
        AddressCase{"abcd", "", {"error Invalid URL|0"}},
        AddressCase{"http://www.youtube.com/watch?v=a\r\nHost: b", "", {"error Invalid URL|0"}},
        AddressCase{"http://www.youtube.com/watch?v=a\nb", "", {"error Invalid URL|0"}},
        AddressCase{"http://www.youtube.com/watch?v=\ta", "", {"error Invalid URL|0"}},
        AddressCase{"abcde", "abcde", {}}));

// A port text that is no number still sets URL and closes the socket once, but makes no
// connection; spaces around a number are accepted, so " 8080 " connects to 8080 while RemotePort()
// keeps the text as given.
TEST_F(WexwsHTTPScripted, PortTextThatIsNoNumberEndsInAnError)
{
    fetcher.setRemotePort("8o");
    fetcher.geturl("http://www.youtube.com/watch?v=abc");
    EXPECT_EQ(log.events, Events{"error RemotePort \"8o\" is not a number|0"});
    EXPECT_EQ(fetcher.URL, "http://www.youtube.com/watch?v=abc");
    EXPECT_EQ(socket.closes, 1);
    EXPECT_EQ(socket.connects, 0);

    fetcher.setRemotePort(" 8080 ");
    fetcher.geturl("http://www.youtube.com/watch?v=abc");
    EXPECT_EQ(socket.remotePort, 8080);
    EXPECT_EQ(fetcher.RemotePort(), " 8080 ");
}

// Opening the connection clears header, body and count and sets the size text to "0" until a
// header block says otherwise; ResponseCode keeps its old value until a status line replaces it.
TEST_F(WexwsHTTPScripted, ConnectionResetsTheFieldsButNotTheCode)
{
    fetcher.ResponseCode = "404";
    fetcher.ResponseHeaderString = "old";
    fetcher.filedata = "old";
    fetcher.totalbytesreceived = 7;
    EXPECT_EQ(fetcher.FileSizeText(), "");
    start();
    EXPECT_EQ(fetcher.FileSizeText(), "0");
    EXPECT_EQ(fetcher.ResponseHeaderString, "");
    EXPECT_EQ(fetcher.filedata, "");
    EXPECT_EQ(fetcher.totalbytesreceived, 0);
    EXPECT_EQ(fetcher.ResponseCode, "404");
}

// One response cut into arrivals, and what reading it must leave: the stored header block, the
// body, the events before "complete", the final count, the status code and the size text.
struct SplitCase {
    const char* what;
    std::vector<std::string> arrivals;
    std::string header;
    std::string body;
    Events events; // "complete" follows for every case: the server closes after the arrivals
    // totalbytesreceived after the close; in every case it equals the body bytes received minus
    // one, so "BODY" gives 3 and ten bytes give 9.
    std::int32_t counter;
    std::string code;
    std::string fileSize;
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.what;
}

class ArrivalSplit : public WexwsHTTPScripted, public ::testing::WithParamInterface<SplitCase> {};

// The peer close ends each case with "complete", and the accumulator is empty afterwards because
// the body is now in filedata.
TEST_P(ArrivalSplit, ParsesTheHeaderBlockOnceAndCountsEveryArrival)
{
    const SplitCase& c = GetParam();
    start();
    for (const std::string& arrival : c.arrivals)
        socket.arrive(arrival);
    socket.peerClose();
    Events expected = c.events;
    expected.emplace_back("complete");
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(fetcher.ResponseHeaderString, c.header);
    EXPECT_EQ(fetcher.filedata, c.body);
    EXPECT_EQ(fetcher.totalbytesreceived, c.counter);
    EXPECT_EQ(fetcher.ResponseCode, c.code);
    EXPECT_EQ(fetcher.FileSizeText(), c.fileSize);
    EXPECT_EQ(processTextAccumulator().TextLength(), 0);
}

const std::string Ok = "HTTP/1.0 200 OK\r\n";
const std::string Body200 = std::string(200, 'a');
const std::string Body800 = std::string(800, 'b');

// The stored header block ends at the blank line's CR and drops its LF. Only arrivals after the
// one that ends the header block log progress, each with the count so far, so "01234" then "56789"
// log 4 and 9. Content-Length is matched only in this letter case, and its first value is kept.
// 302, 404 and 500 each log "error <code> <reason>|<code>", yet the body is still collected. A
// line with no space, or one starting with a space, is passed over when looking for the status.
INSTANTIATE_TEST_SUITE_P(
    Splits, ArrivalSplit,
    ::testing::Values(
        SplitCase{"worked example, one arrival",
                  {Ok + "A: b\r\n\r\nBODY"},
                  Ok + "A: b\r\n\r",
                  "BODY",
                  {},
                  3,
                  "200",
                  ""},
        SplitCase{"header block alone first",
                  {Ok + "Content-Length: 10\r\n\r\n", "01234", "56789"},
                  Ok + "Content-Length: 10\r\n\r",
                  "0123456789",
                  {"progress 4", "progress 9"},
                  9,
                  "200",
                  "10"},
        SplitCase{"200 then 800 body bytes",
                  {Ok + "Content-Length: 1000\r\n\r\n" + Body200, Body800},
                  Ok + "Content-Length: 1000\r\n\r",
                  Body200 + Body800,
                  {"progress 999"},
                  999,
                  "200",
                  "1000"},
        SplitCase{"one body byte first is still a consumed header block",
                  {Ok + "\r\nX", "YZ"},
                  Ok + "\r",
                  "XYZ",
                  {"progress 2"},
                  2,
                  "200",
                  ""},
        SplitCase{
            "first value of a repeated key stays",
            {Ok + "Content-Length: 5\r\nContent-Length: 9\r\nSet-Cookie: a\r\nSet-Cookie: "
                  "b\r\n\r\nhello"},
            Ok + "Content-Length: 5\r\nContent-Length: 9\r\nSet-Cookie: a\r\nSet-Cookie: b\r\n\r",
            "hello",
            {},
            4,
            "200",
            "5"},
        SplitCase{"length line in another case is not one",
                  {Ok + "content-length: 5\r\n\r\nhello"},
                  Ok + "content-length: 5\r\n\r",
                  "hello",
                  {},
                  4,
                  "200",
                  ""},
        SplitCase{"302 is an error and no redirect",
                  {"HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\nmoved"},
                  "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r",
                  "moved",
                  {"error 302 Found|302"},
                  4,
                  "302",
                  ""},
        SplitCase{"404 still collects the error page",
                  {"HTTP/1.1 404 Not Found\r\n\r\n", "<h1>gone</h1>"},
                  "HTTP/1.1 404 Not Found\r\n\r",
                  "<h1>gone</h1>",
                  {"error 404 Not Found|404", "progress 12"},
                  12,
                  "404",
                  ""},
        SplitCase{"lines without a blank or starting with one are skipped",
                  {" 200 OK\r\nNoBlank\r\nHTTP/1.0 500 Oops\r\n\r\nx"},
                  " 200 OK\r\nNoBlank\r\nHTTP/1.0 500 Oops\r\n\r",
                  "x",
                  {"error 500 Oops|500"},
                  0,
                  "500",
                  ""}));

// Every way of cutting a header block in two, the cut inside the blank line included, must read
// exactly as the response in one piece does; so must the header block byte by byte.
TEST_F(WexwsHTTPScripted, HeaderBlockSplitAnywhereReadsAsOnePiece)
{
    // Each status runs the same checks, so a non-200 status must also survive every cut.
    for (const std::string& status :
         {std::string("HTTP/1.0 200 OK"), std::string("HTTP/1.1 404 Not Found")}) {
        const std::string response = status + "\r\nContent-Length: 4\r\nA: b\r\n\r\nBODY";
        // readAs sets ResponseCode to "200" before each fetch, so a 404 result must come from this
        // response's own status line and not from a leftover.
        const auto readAs = [&](const std::vector<std::string>& arrivals) {
            log.events.clear();
            fetcher.ResponseCode = "200";
            start();
            for (const std::string& arrival : arrivals)
                socket.arrive(arrival);
            socket.peerClose();
            return std::make_tuple(log.events, fetcher.ResponseHeaderString, fetcher.filedata,
                                   fetcher.totalbytesreceived, fetcher.ResponseCode,
                                   fetcher.FileSizeText());
        };
        // Read whole, the block is stored without its last LF and the count is 3 for the four body
        // bytes.
        const auto whole = readAs({response});
        EXPECT_EQ(std::get<1>(whole), status + "\r\nContent-Length: 4\r\nA: b\r\n\r");
        EXPECT_EQ(std::get<3>(whole), 3);
        // bodyStart is the index of 'B'. Cuts 1 to bodyStart-1 all fall inside the header block,
        // the last one between the blank line's CR and LF, and the body always comes with the
        // piece that ends the block, so even the events must match.
        const std::size_t bodyStart = response.find("\r\n\r\n") + 4;
        for (std::size_t cut = 1; cut < bodyStart; ++cut)
            EXPECT_EQ(readAs({response.substr(0, cut), response.substr(cut)}), whole)
                << status << ", cut at " << cut;
        std::vector<std::string> bytes;
        for (const char byte : response)
            bytes.emplace_back(1, byte);
        // Byte by byte, each body byte is its own arrival and logs progress, so the events differ
        // from the whole read and only header, body, count and code are compared.
        const auto trickled = readAs(bytes);
        EXPECT_EQ(std::get<1>(trickled), std::get<1>(whole));
        EXPECT_EQ(std::get<2>(trickled), "BODY");
        EXPECT_EQ(std::get<3>(trickled), 3);
        EXPECT_EQ(std::get<4>(trickled), std::get<4>(whole));
    }
}

// An earlier response's status never stands in for this one's: not when this one's header block
// comes in pieces, nor when it holds no line of its own.
TEST_F(WexwsHTTPScripted, EarlierStatusNeverPassesForThisOne)
{
    // The first fetch leaves ResponseCode at "200"; the second gets its status line in two pieces
    // and its blank line split across arrivals, and must still log 404.
    start();
    socket.arrive(Ok + "\r\nfirst");
    socket.peerClose();
    start();
    socket.arrive("HTTP/1.1 404 Not");
    socket.arrive(" Found\r\n\r");
    socket.arrive("\ngone");
    socket.peerClose();
    EXPECT_EQ(log.events, (Events{"complete", "error 404 Not Found|404", "complete"}));
    EXPECT_EQ(fetcher.filedata, "gone");

    start();
    socket.arrive(Ok + "\r\nagain");
    socket.peerClose();
    log.events.clear();
    start();
    // A header block that is only the blank line carries no status, so the fetcher logs "error |"
    // with an empty message and code and sets ResponseCode to "" instead of keeping the earlier
    // "200".
    socket.arrive("\r\n\r\nno status line");
    socket.peerClose();
    EXPECT_EQ(log.events, (Events{"error |", "complete"}));
    EXPECT_EQ(fetcher.ResponseCode, "");
}

// peerCloses tells whether the server closes after the arrivals; when it does not, the fetcher
// itself must end the fetch on the error.
struct IncompleteCase {
    const char* what;
    std::vector<std::string> arrivals;
    bool peerCloses;
    std::string error;
};

void PrintTo(const IncompleteCase& c, std::ostream* out)
{
    *out << c.what;
}

class IncompleteHeader : public WexwsHTTPScripted,
                         public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(IncompleteHeader, EndsInAnErrorNeverInAPage)
{
    const IncompleteCase& c = GetParam();
    // A complete earlier page comes first, so the empty filedata and count below show that nothing
    // of it survives a failed header read.
    start();
    socket.arrive(Ok + "\r\nearlier page");
    socket.peerClose();
    log.events.clear();
    start();
    for (const std::string& arrival : c.arrivals)
        socket.arrive(arrival);
    if (c.peerCloses)
        socket.peerClose();
    EXPECT_EQ(log.events, Events{c.error});
    EXPECT_EQ(fetcher.filedata, "");
    EXPECT_EQ(fetcher.totalbytesreceived, 0);
    EXPECT_EQ(processTextAccumulator().TextLength(), 0);
    // Two closes come from the two geturl calls; the third is the fetcher dropping the connection
    // on the oversized header block.
    if (!c.peerCloses) {
        EXPECT_EQ(socket.closes, 3) << "the connection is dropped";
    }
}

// Filler lines are appended to a status line until the text holds at least HeaderBlockLimit bytes,
// with no blank line anywhere.
const std::string Lines64k = [] {
    std::string lines = Ok;
    while (lines.size() < WexwsHTTP::HeaderBlockLimit)
        lines += "X-Filler: 0123456789abcdef\r\n";
    return lines;
}();

// The last case cuts the filler at HeaderBlockLimit-2 bytes and adds two CRLFs, so the blank line
// ends two bytes past the limit and is refused; the test below shows that a blank line ending
// exactly at the limit is read.
INSTANTIATE_TEST_SUITE_P(
    Responses, IncompleteHeader,
    ::testing::Values(
        IncompleteCase{"nothing at all", {}, true, "error Incomplete response header|0"},
        IncompleteCase{"no blank line, then closed",
                       {"garbage, no header block", "!"},
                       true,
                       "error Incomplete response header|0"},
        IncompleteCase{"closed inside the blank line",
                       {Ok + "A: b\r\n\r"},
                       true,
                       "error Incomplete response header|0"},
        IncompleteCase{"64 KiB of header lines without a blank line",
                       {Lines64k.substr(0, 1000), Lines64k.substr(1000)},
                       false,
                       "error Response header too large|0"},
        IncompleteCase{"blank line just past 64 KiB",
                       {Lines64k.substr(0, WexwsHTTP::HeaderBlockLimit - 2) + "\r\n\r\nbody"},
                       false,
                       "error Response header too large|0"}));

TEST_F(WexwsHTTPScripted, HeaderBlockOfExactlyTheLimitIsRead)
{
    // The 17-byte status line, plus "X: ", plus the v's, plus the closing CRLF CRLF make exactly
    // HeaderBlockLimit bytes, so the blank line's last byte is the limit's last byte.
    std::string block = Ok;
    block +=
        "X: " + std::string(WexwsHTTP::HeaderBlockLimit - block.size() - 3 - 4, 'v') + "\r\n\r\n";
    ASSERT_EQ(block.size(), WexwsHTTP::HeaderBlockLimit);
    start();
    socket.arrive(block.substr(0, 30000));
    socket.arrive(block.substr(30000) + "body");
    socket.peerClose();
    EXPECT_EQ(log.events, Events{"complete"});
    EXPECT_EQ(fetcher.filedata, "body");
    EXPECT_EQ(fetcher.totalbytesreceived, 3);
}

TEST_F(WexwsHTTPScripted, SocketErrorIsReportedWithItsCodeAndChangesNothingElse)
{
    // A socket error logs its message and code as given, and leaves the body in the accumulator
    // without moving it to filedata.
    start();
    socket.arrive(Ok + "\r\nabc");
    socket.fail("Connection reset by peer", -2146824371);
    EXPECT_EQ(log.events, Events{"error Connection reset by peer|-2146824371"});
    EXPECT_EQ(processTextAccumulator().GetText(), "abc");
    EXPECT_EQ(fetcher.filedata, "");
}

TEST_F(WexwsHTTPScripted, NewFetchDropsTheRunningOne)
{
    // Starting a new fetch closes the first connection (two closes in all); the later arrivals
    // belong to the second fetch only, and the first fetch never logs "complete".
    start();
    socket.arrive(Ok + "\r\nfrom the first page");
    start("http://www.youtube.com/watch?v=second");
    EXPECT_EQ(socket.closes, 2);
    socket.arrive(Ok + "\r\nsecond");
    socket.peerClose();
    EXPECT_EQ(log.events, Events{"complete"});
    EXPECT_EQ(fetcher.filedata, "second");
}

TEST_F(WexwsHTTPScripted, BodyPastTheLimitEndsTheFetch)
{
    // With a limit of 100, 60 and then 41 body bytes make 101, so the fetch ends with an error, a
    // dropped connection and an emptied accumulator; exactly 100 bytes are accepted.
    processTextAccumulator().setLimit(100);
    start();
    socket.arrive(Ok + "\r\n" + std::string(60, 'x'));
    socket.arrive(std::string(41, 'y'));
    EXPECT_EQ(log.events, Events{"error Response too large|0"});
    EXPECT_EQ(socket.closes, 2) << "the connection is dropped";
    EXPECT_EQ(processTextAccumulator().TextLength(), 0);

    start();
    socket.arrive(Ok + "\r\n" + std::string(100, 'x'));
    socket.peerClose();
    EXPECT_EQ(log.events.back(), "complete");
    EXPECT_EQ(fetcher.filedata.size(), 100u);
}

TEST_F(WexwsHTTPScripted, HandlerMayStartTheNextFetch)
{
    // The RequestComplete handler calls geturl from inside the first fetch's completion; the
    // filedata check keeps the second completion from starting yet another fetch.
    QObject::connect(&fetcher, &WexwsHTTP::RequestComplete, &fetcher, [this] {
        if (fetcher.filedata == "first")
            fetcher.geturl("http://www.youtube.com/watch?v=next");
    });
    start();
    socket.arrive(Ok + "\r\nfirst");
    socket.peerClose();
    // The fetch started by the handler needs open() from the scripted socket, just as start()
    // supplies it for the first.
    socket.open();
    socket.arrive(Ok + "\r\nnext");
    socket.peerClose();
    EXPECT_EQ(log.events, (Events{"complete", "complete"}));
    EXPECT_EQ(fetcher.filedata, "next");
}

} // namespace
} // namespace drevolk::test
