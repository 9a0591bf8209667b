/*
 * Reads one body over a TCP connection of its own, using an HTTP/1.0 GET with Connection: close,
 * so the server closing the socket marks the body's end. Every socket signal enters through
 * handle, which counts running handlers so that dispose can defer deletion until the outermost one
 * returns. Bytes gather in head_ until the blank line after the headers. acceptHead then checks
 * the status and headers, and every later byte goes straight to BodyReceived. fail reports only
 * while running_ is set, and stop clears it.
 */
#include "download/plain_http_body_read.h"

#include <QUrl>
#include <algorithm>
#include <cctype>
#include <charconv>

namespace drevolk {

namespace {

// Bound on the header block; a head that grows past it without ending fails the read.
constexpr std::size_t HeadLimit = 64 * 1024;

bool sameWord(std::string_view a, std::string_view b)
{
    // Case-insensitive comparison of whole words; strings of different lengths never match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view text)
{
    // \r is trimmed, so CRLF and bare LF lines read alike.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Where the body starts: just past the first empty line, or npos while none has come.
std::size_t bodyStart(const std::string& received)
{
    std::size_t lineStart = 0;
    for (std::size_t end = received.find('\n'); end != std::string::npos;
         end = received.find('\n', lineStart)) {
        // lineStart > 0 keeps an empty first line from ending the head. Example: for "HTTP/1.0 200
        // OK\r\n\r\nabc" the second line is empty and the result is 19, where "abc" starts.
        if (trimmed(std::string_view(received).substr(lineStart, end - lineStart)).empty() &&
            lineStart > 0)
            return end + 1;
        lineStart = end + 1;
    }
    return std::string::npos;
}

std::string requestFor(const QUrl& url)
{
    // Keeps only the path and query, as the request line takes them.
    QByteArray target =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = QByteArrayLiteral("/");
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 literal contains colons and needs brackets in Host.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return "GET " + target.toStdString() + " HTTP/1.0\r\nHost: " + host.toStdString() +
           "\r\nConnection: close\r\n\r\n";
}

} // namespace

PlainHttpBodyRead::PlainHttpBodyRead(QObject* parent) : QObject(parent)
{
    // The request goes out only once the socket has connected.
    connect(&socket_, &TcpSocket::Connected, this, [this] { socket_.SendData(request_); });
    // Routed through handle so the handler counter covers each socket signal.
    connect(&socket_, &TcpSocket::DataArrival, this,
            [this] { handle(&PlainHttpBodyRead::onDataArrival); });
    connect(&socket_, &TcpSocket::Closed, this, [this] { handle(&PlainHttpBodyRead::onClosed); });
    connect(&socket_, &TcpSocket::Error, this,
            [this](int number, const std::string& description, std::int32_t scode) {
                handle<int, const std::string&, std::int32_t>(&PlainHttpBodyRead::onError, number,
                                                              description, scode);
            });
}

template <typename... Args>
void PlainHttpBodyRead::handle(void (PlainHttpBodyRead::*handler)(Args...), Args... args)
{
    // A counter rather than a flag, since a handler that spins an event loop may enter handle
    // again.
    ++handlersRunning_;
    (this->*handler)(args...);
    // Later: the socket's own frame still runs beneath this one.
    if (--handlersRunning_ == 0 && disposed_)
        deleteLater();
}

void PlainHttpBodyRead::start(const QUrl& url)
{
    request_ = requestFor(url);
    running_ = true;
    socket_.setRemoteHost(url.host().toStdString());
    // Port 80 when the address names none.
    socket_.setRemotePort(url.port(80));
    socket_.Connect();
}

void PlainHttpBodyRead::dispose()
{
    stop();
    // Drops every connection from this object's signals, so the owner hears nothing after dispose.
    disconnect(this, nullptr, nullptr, nullptr);
    // Deleting now would free the object under a running handler; the last handle call to return
    // deletes it instead.
    if (handlersRunning_ > 0) {
        disposed_ = true;
        return;
    }
    delete this;
}

void PlainHttpBodyRead::stop()
{
    running_ = false;
    socket_.Close();
}

// A handler of BodyReceived may run a nested event loop that takes later bytes: the bytes taken
// here are passed on before anything else happens.
void PlainHttpBodyRead::onDataArrival()
{
    const std::string data = socket_.GetData();
    if (headTaken_)
        return passBody(data);
    head_ += data;
    takeHead();
}

void PlainHttpBodyRead::takeHead()
{
    const std::size_t start = bodyStart(head_);
    // A blank line found past 64 KiB always fails, since head_ is then longer than the limit. With
    // no blank line yet, the read waits until head_ passes the limit.
    if (start == std::string::npos || start > HeadLimit) {
        if (head_.size() > HeadLimit)
            fail("The answer's header block is longer than 64 KiB");
        return;
    }
    // head_ is emptied and headTaken_ is set before acceptHead, so later bytes go to passBody even
    // if a nested event loop runs.
    const std::string received = std::exchange(head_, {});
    headTaken_ = true;
    // Bytes that came in with the head are the body's first bytes.
    if (acceptHead(std::string_view(received).substr(0, start)))
        passBody(std::string_view(received).substr(start));
}

bool PlainHttpBodyRead::acceptHead(std::string_view head)
{
    const std::size_t lineEnd = head.find('\n');
    const std::string_view statusLine = trimmed(head.substr(0, lineEnd));
    const std::size_t codeStart = statusLine.find(' ');
    int status = 0;
    // Example: "HTTP/1.1 404 Not Found" gives 404, because from_chars stops at the space before
    // the reason phrase.
    if (!statusLine.starts_with("HTTP/") || codeStart == std::string_view::npos ||
        std::from_chars(statusLine.data() + codeStart + 1, statusLine.data() + statusLine.size(),
                        status)
                .ec != std::errc()) {
        fail("The answer has no HTTP status line");
        return false;
    }
    if (status < 200 || status >= 300) {
        fail("HTTP status " + std::string(trimmed(statusLine.substr(codeStart + 1))));
        return false;
    }
    // lineEnd is a real position here, since bodyStart found line breaks in this head.
    for (std::size_t at = lineEnd + 1; at < head.size();) {
        // min maps a missing final break to the end of the head.
        const std::size_t end = std::min(head.find('\n', at), head.size());
        const std::string_view line = head.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = line.find(':');
        // Lines without a colon, such as the closing blank line, are skipped.
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameWord(name, "Content-Length")) {
            const auto parsed =
                std::from_chars(value.data(), value.data() + value.size(), announced_);
            if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() ||
                announced_ < 0) {
                fail("Invalid Content-Length: " + std::string(value));
                return false;
            }
        }
        else if (sameWord(name, "Transfer-Encoding") && !sameWord(value, "identity")) {
            // Framing is not part of HTTP/1.0; unread it would end up in the file.
            fail("Unexpected Transfer-Encoding: " + std::string(value));
            return false;
        }
    }
    return true;
}

void PlainHttpBodyRead::passBody(std::string_view bytes)
{
    if (bytes.empty())
        return;
    received_ += static_cast<std::int64_t>(bytes.size());
    // Checked before emitting, so surplus bytes never reach the file.
    if (announced_ >= 0 && received_ > announced_)
        return fail("Received " + std::to_string(received_) + " bytes, more than the " +
                    std::to_string(announced_) + " announced");
    emit BodyReceived(bytes, announced_);
}

void PlainHttpBodyRead::onClosed()
{
    if (!headTaken_)
        return fail("Connection closed before the answer's header block ended");
    // With no Content-Length, a close after the head counts as the end; with one, the count must
    // match exactly.
    if (announced_ >= 0 && received_ != announced_)
        return fail("Connection closed after " + afterBytes());
    running_ = false;
    emit Ended();
}

void PlainHttpBodyRead::onError(int, const std::string& description, std::int32_t)
{
    // Before the head has ended, the socket's description is passed on as it stands.
    fail(headTaken_ ? "Connection lost after " + afterBytes() + ": " + description : description);
}

std::string PlainHttpBodyRead::afterBytes() const
{
    const std::string of = announced_ >= 0 ? " of " + std::to_string(announced_) : std::string();
    return std::to_string(received_) + of + " bytes";
}

void PlainHttpBodyRead::fail(std::string description)
{
    // Once stopped, later errors or closes from the socket report nothing.
    if (!running_)
        return;
    stop();
    emit Failed(description);
}

} // namespace drevolk
