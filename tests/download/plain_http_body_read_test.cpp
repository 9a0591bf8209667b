// The second, plain read against a loopback server that answers as each row scripts.
#include "download/plain_http_body_read.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>

namespace drevolk::test {
namespace {

// One scripted answer: its pieces are sent in order, then the connection is closed or reset.
struct Answer {
    // Written one after another, a short pause between.
    std::vector<QByteArray> pieces;
    // Reset the connection at the end instead of closing it in order.
    bool reset = false;
};

// Takes one request and writes the scripted answer.
class ScriptedServer : public QObject {
public:
    explicit ScriptedServer(Answer answer) : answer_(std::move(answer))
    {
        // Port 0 is the default, so the system picks a free loopback port, read back through
        // `port()`.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* peer = server_.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this, [this, peer] {
                request += peer->readAll();
                // A GET without a body ends with a blank line. The head may arrive over several
                // readyRead calls, so writing starts only once the whole head has arrived.
                if (request.endsWith("\r\n\r\n"))
                    writeFrom(peer, 0);
            });
        });
    }

    quint16 port() const { return server_.serverPort(); }

    QByteArray request;

private:
    void writeFrom(QTcpSocket* peer, std::size_t index)
    {
        // Past the last piece, the connection is either reset or closed.
        if (index == answer_.pieces.size()) {
            if (answer_.reset) {
                // A zero linger time makes the close send RST instead of FIN.
                const linger hard{1, 0};
                ::setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                             &hard, sizeof hard);
                // abort drops the socket at once; with the zero linger set above, the peer sees a
                // reset.
                peer->abort();
                return;
            }
            // An orderly close sends any pending data, then FIN, so the reader sees the end of the
            // stream.
            peer->disconnectFromHost();
            return;
        }
        peer->write(answer_.pieces[index]);
        peer->flush();
        // The 20 ms gap between pieces makes each piece a separate arrival. This is how the status
        // line in the split case reaches the reader in three parts.
        QTimer::singleShot(20, this, [this, peer, index] { writeFrom(peer, index + 1); });
    }

    QTcpServer server_;
    Answer answer_;
};

TEST(PlainHttpBodyRead, WholeOnlyWhenClosedInOrderAndAsAnnounced)
{
    struct Case {
        const char* what;
        Answer answer;
        // Empty: the read ends whole.
        std::string failure;
        QByteArray body;
    };
    const QByteArray ok = "HTTP/1.0 200 OK\r\n";
    // Checked against `body`, the expected failure text fixes what was passed on before the
    // failure. A reset still delivers "hello", but the over-long and bad-head cases must pass on
    // nothing.
    const std::vector<Case> cases = {
        {"no length, closed", {{ok + "\r\nhel", "lo"}}, {}, "hello"},
        {"header block split across arrivals",
         {{"HTTP/1.0 20", "0 OK\r\nServer: x\r", "\n\r\nhello"}},
         {},
         "hello"},
        {"no length, reset",
         {{ok + "\r\nhello"}, true},
         "Connection lost after 5 bytes: Connection reset by peer",
         "hello"},
        {"length as announced", {{ok + "Content-length: 5\r\n\r\nhello"}}, {}, "hello"},
        {"shorter than announced",
         {{ok + "Content-Length: 9\r\n\r\nhello"}},
         "Connection closed after 5 of 9 bytes",
         "hello"},
        {"longer than announced",
         {{ok + "Content-Length: 4\r\n\r\nhello"}},
         "Received 5 bytes, more than the 4 announced",
         {}},
        {"error status",
         {{"HTTP/1.0 404 Not Found\r\n\r\nhello"}},
         "HTTP status 404 Not Found",
         {}},
        {"no status line", {{"hello\r\n\r\n"}}, "The answer has no HTTP status line", {}},
        {"chunked framing",
         {{ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"}},
         "Unexpected Transfer-Encoding: chunked",
         {}},
        {"closed inside the header block",
         {{ok + "Server: x\r\n"}},
         "Connection closed before the answer's header block ended",
         {}},
        {"header block too long",
         {{ok + "X: " + QByteArray(70 * 1024, 'x') + "\r\n\r\nhello"}},
         "The answer's header block is longer than 64 KiB",
         {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Each case gets a fresh server, read and counters, so no state carries from one row to
        // the next.
        ScriptedServer server(each.answer);
        PlainHttpBodyRead read;
        QByteArray body;
        std::optional<std::string> failure;
        bool ended = false;
        QObject::connect(&read, &PlainHttpBodyRead::BodyReceived, &read,
                         [&](std::string_view bytes, std::int64_t) {
                             // Appends across signals, so `body` holds every byte passed on, in
                             // order.
                             body.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
                         });
        QObject::connect(&read, &PlainHttpBodyRead::Ended, &read, [&] { ended = true; });
        QObject::connect(&read, &PlainHttpBodyRead::Failed, &read,
                         [&](const std::string& description) { failure = description; });

        read.start(QUrl(QStringLiteral("http://127.0.0.1:%1/a.flv?x=1").arg(server.port())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended || failure; }, 10000));
        // A further 50 ms lets a late second Ended or Failed arrive before the counts are checked.
        QTest::qWait(50);

        // The read must send a bare HTTP/1.0 GET that keeps the path and query, with the port in
        // Host and "Connection: close".
        EXPECT_EQ(server.request, "GET /a.flv?x=1 HTTP/1.0\r\nHost: 127.0.0.1:" +
                                      QByteArray::number(server.port()) +
                                      "\r\nConnection: close\r\n\r\n");
        // Exactly one outcome is allowed: Ended when no failure is expected, Failed otherwise.
        EXPECT_EQ(ended, each.failure.empty()) << "once, and never both";
        EXPECT_EQ(failure.value_or(""), each.failure);
        EXPECT_EQ(body, each.body);
    }
}

} // namespace
} // namespace drevolk::test
