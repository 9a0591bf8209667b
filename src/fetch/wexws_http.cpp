// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/wexws_http.h"

#include "common/settings.h"
#include "common/text.h"
#include "fetch/text_accumulator.h"

#include <QAbstractSocket>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>

namespace drevolk {

namespace {

constexpr std::string_view CRLF = "\r\n";

// Each line ends in CRLF. The request asks the server to close the connection, and that close is
// what hands the body over.
std::string requestFor(const std::string& address)
{
    std::string request;
    const auto line = [&](std::string_view text) {
        request.append(text);
        request.append(CRLF);
    };
    line("GET " + address + " HTTP/1.0");
    line("Accept-Language: en-us");
    line("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; "
         ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)");
    line("Host: " + std::string(VideoSiteHost));
    line("Connection: Close");
    line("Cookie: LOCALE_PREFERENCE=0; VISITOR_INFO1_LIVE=0; __utma=0.0.0.0.0.2; "
         "__utmz=0.0.1.1.utmcsr=(direct)|utmccn=(direct)|utmcmd=(none); GEO=0; "
         "PREF=cr=US&gl=US&hl=en&ul=en");
    // The empty line adds the second CRLF that ends the header block.
    line("");
    return request;
}

// The port text as a number: blanks around it and a sign are allowed, as the text-to-number
// conversion of the original allowed them.
std::optional<std::int32_t> portNumber(std::string_view text)
{
    // An empty or all-blank text has no number.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // std::from_chars takes a leading minus but not a plus, so the plus is dropped here. A lone
    // "+" leaves nothing to convert and fails.
    if (text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed: "80x" fails, and so does a value past the range of
    // std::int32_t.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// How the socket's error broke the way to the site: `scode` is the system's error, where there was
// one.
ContactFailure::Break breakOf(int number, std::int32_t scode, bool connected)
{
    using Break = ContactFailure::Break;
    switch (number) {
    case QAbstractSocket::HostNotFoundError:
        return Break::NameNotFound;
    case QAbstractSocket::ConnectionRefusedError:
        return Break::Refused;
    // A timeout before the connection opened is the connect limit; after it, the timeout is the
    // server's silence.
    case QAbstractSocket::SocketTimeoutError:
        return connected ? Break::Silent : Break::ConnectTimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return Break::Lost;
    case QAbstractSocket::NetworkError:
        // Once connected, any network error is a lost connection. Before that, only an unreachable
        // or downed network counts as no route.
        if (connected)
            return Break::Lost;
        return scode == ENETUNREACH || scode == EHOSTUNREACH || scode == ENETDOWN ? Break::NoRoute
                                                                                  : Break::Other;
    default:
        return Break::Other;
    }
}

} // namespace

WexwsHTTP::WexwsHTTP(TcpSocket& ws, NetworkWait& networkWait, QObject* parent)
    : WexwsHTTP(ws, parent)
{
    // The delegated constructor has already wired the socket's signals. A retry from the wait
    // reconnects with the same URL and host_.
    networkWait_ = &networkWait;
    connect(networkWait_, &NetworkWait::tryAgain, this, &WexwsHTTP::connectToHost);
}

WexwsHTTP::WexwsHTTP(TcpSocket& ws, QObject* parent) : QObject(parent), ws_(ws)
{
    connect(&ws_, &TcpSocket::Connected, this, &WexwsHTTP::ws_Connect);
    connect(&ws_, &TcpSocket::DataArrival, this, &WexwsHTTP::ws_DataArrival);
    connect(&ws_, &TcpSocket::Closed, this, &WexwsHTTP::ws_Close);
    connect(&ws_, &TcpSocket::Error, this, &WexwsHTTP::ws_Error);
}

std::string WexwsHTTP::FileSizeText() const
{
    if (const auto* number = std::get_if<std::int32_t>(&FileSize))
        return std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(&FileSize))
        return *text;
    return {};
}

void WexwsHTTP::geturl(const std::string& address)
{
    // A wait left over from an earlier fetch stops, so it cannot reconnect over this one.
    stopWaiting();
    if (address.empty())
        emit httpError("No URL specified", "0");
    // The earlier page's body is emptied first, even when the address is refused below.
    processTextAccumulator().ResetText();
    const std::size_t scheme = instrNoCase(address, "://");
    const std::size_t hostStart = scheme == 0 ? 1 : scheme + 3;
    // A line break would end the request line early and let the address write lines of its own.
    if (address.size() <= hostStart + 3 || holdsControlCharacter(address)) {
        emit httpError("Invalid URL", "0");
        return;
    }
    const std::size_t slash = instrNoCase(address, "/", hostStart + 3);
    // Without a slash, the host runs to the end of the address.
    const std::size_t hostEnd = slash == 0 ? address.size() + 1 : slash;
    host_ = address.substr(hostStart - 1, hostEnd - hostStart);
    URL = address;
    connectToHost();
}

void WexwsHTTP::stopWaiting()
{
    if (networkWait_)
        networkWait_->stop();
}

void WexwsHTTP::connectToHost()
{
    // Closing first keeps any event of an earlier connection from reaching this fetch. Clearing
    // connected_ makes an error before Connected count as a failure to connect.
    ws_.Close();
    connected_ = false;
    const auto port = portNumber(remotePort_);
    if (!port) {
        emit httpError("RemotePort \"" + remotePort_ + "\" is not a number", "0");
        return;
    }
    ws_.setRemotePort(*port);
    ws_.setRemoteHost(host_);
    ws_.Connect();
}

bool WexwsHTTP::waitedForNetwork(const std::string& reason, ContactFailure::Break how)
{
    // When it does wait, the connection and any partial page or header are discarded so the retry
    // starts from nothing. The true result tells the caller to raise no error.
    if (!networkWait_ || !couldNotReach({how, headerTaken_}) || !networkWait_->wait(reason))
        return false;
    ws_.Close();
    processTextAccumulator().ResetText();
    heldArrivals_ = {};
    heldBytesTotal_ = 0;
    emit waitingForNetwork(reason, networkWait_->delay().count());
    return true;
}

void WexwsHTTP::ws_Connect()
{
    // Every response field is reset here rather than in geturl, so a retry after a network wait
    // also starts clean.
    connected_ = true;
    totalbytesreceived = 0;
    headerTaken_ = false;
    heldArrivals_ = {};
    heldBytesTotal_ = 0;
    FileSize = std::int32_t{0};
    ResponseHeaderString.clear();
    filedata.clear();
    ws_.SendData(requestFor(URL));
}

void WexwsHTTP::ws_DataArrival(int bytesTotal)
{
    // The header table is emptied on every arrival; only a header block just taken fills it again.
    headers_.RemoveAll();
    std::string arrival = ws_.GetData();
    if (!headerTaken_)
        return holdHeaderBlock(std::move(arrival), bytesTotal);
    if (!collect(arrival))
        return;
    // The sum grows by the socket's count of waiting bytes, not by the length collected.
    totalbytesreceived += bytesTotal;
    emit ProgressChanged(totalbytesreceived);
}

// Only the new bytes, and the three before them, are searched: a blank line may straddle two
// arrivals, and a header block that trickles in byte by byte still costs linear time.
void WexwsHTTP::holdHeaderBlock(std::string arrival, int bytesTotal)
{
    // Starting three bytes back finds a blank line split across arrivals. With "ab\r\n\r" held,
    // searchFrom is 2; after "\nX" arrives, the mark is found at 0 of the view, so blankLine is 2.
    const std::size_t searchFrom = heldArrivals_.size() < 3 ? 0 : heldArrivals_.size() - 3;
    heldArrivals_.append(arrival);
    heldBytesTotal_ += bytesTotal;
    // Only the first HeaderBlockLimit held bytes are searched, so a blank line beyond them is
    // never taken and the fetch is abandoned instead.
    const std::string_view searched =
        std::string_view(heldArrivals_).substr(0, HeaderBlockLimit).substr(searchFrom);
    const std::size_t found = searched.find("\r\n\r\n");
    if (found == std::string_view::npos) {
        if (heldArrivals_.size() >= HeaderBlockLimit)
            abandon("Response header too large");
        return;
    }
    headerTaken_ = true;
    const std::string held = std::exchange(heldArrivals_, {});
    // The summed counts are kept in 64 bits and clamped to fit the 32-bit count passed on.
    const auto heldBytesTotal = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::exchange(heldBytesTotal_, 0), INT32_MAX));
    takeHeaderBlock(held, searchFrom + found, heldBytesTotal);
}

void WexwsHTTP::takeHeaderBlock(const std::string& arrival, std::size_t blankLine,
                                std::int32_t bytesTotal)
{
    // The header text keeps the first CRLF and the next CR. For "HTTP/1.0 200 OK\r\n\r\nab" with
    // 21 bytes, blankLine is 15, the header text is 18 characters, the counter becomes 1 and the
    // body "ab" is collected.
    ResponseHeaderString = arrival.substr(0, blankLine + 3);
    totalbytesreceived = bytesTotal - static_cast<std::int32_t>(ResponseHeaderString.size()) - 2;
    // If the accumulator refuses the body, abandon has already reported it, and no header is
    // parsed.
    if (!collect(std::string_view(arrival).substr(blankLine + 4)))
        return;
    std::size_t lineStart = 0;
    // Each CRLF-separated line is split at its first space. The trailing lone CR, and any line
    // without a space or starting with one, adds nothing.
    while (lineStart <= ResponseHeaderString.size()) {
        std::size_t lineEnd = ResponseHeaderString.find(CRLF, lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = ResponseHeaderString.size();
        const std::string_view line =
            std::string_view(ResponseHeaderString).substr(lineStart, lineEnd - lineStart);
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos && blank > 0)
            headers_.Add(std::string(line.substr(0, blank)), std::string(line.substr(blank + 1)));
        lineStart = lineEnd + CRLF.size();
    }
    // A block without a single line of its own has no status: an earlier response's code must
    // not pass for this one's.
    const std::string status =
        headers_.Items().empty() ? std::string() : headers_.Items().front().second;
    // The status line "HTTP/1.0 200 OK" is stored under "HTTP/1.0" with "200 OK", so its first
    // three characters are the code.
    ResponseCode = status.substr(0, 3);
    if (const auto length = headers_.Item("Content-Length:"))
        FileSize = *length;
    else
        FileSize = std::monostate{};
    // A whole header block is an answer of the site, and that answer now decides the fetch.
    if (networkWait_)
        networkWait_->reached();
    // The connection is not dropped on a code other than 200; the body goes on being collected.
    if (ResponseCode != "200")
        emit httpError(status, ResponseCode);
}

// Adds body bytes to the page; past the accumulator's limit the fetch ends here, and the
// connection is dropped so the server cannot go on filling memory.
bool WexwsHTTP::collect(std::string_view body)
{
    if (processTextAccumulator().AppendText(body))
        return true;
    abandon("Response too large");
    return false;
}

void WexwsHTTP::abandon(const std::string& errmsg)
{
    // A Close asked for raises no event, so neither ws_Close nor ws_Error follows for this
    // connection.
    ws_.Close();
    processTextAccumulator().ResetText();
    heldArrivals_ = {};
    heldBytesTotal_ = 0;
    emit httpError(errmsg, "0");
}

// A response closed before its header block was whole is no page, whatever came before it.
void WexwsHTTP::ws_Close()
{
    if (!headerTaken_) {
        if (waitedForNetwork("The server closed the connection without answering",
                             ContactFailure::Break::Lost))
            return;
        return abandon("Incomplete response header");
    }
    // The copy is taken before the reset releases the accumulator's storage.
    filedata = processTextAccumulator().GetText();
    processTextAccumulator().ResetText();
    emit RequestComplete();
}

void WexwsHTTP::ws_Error(int number, const std::string& description, std::int32_t scode)
{
    // When no wait is taken, the system error number goes out as the code text, "0" when there was
    // none.
    if (waitedForNetwork(description, breakOf(number, scode, connected_)))
        return;
    emit httpError(description, std::to_string(scode));
}

} // namespace drevolk
