// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/system_tcp_socket.h"
#include "loopback_peer.h"

#include <QEventLoop>
#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using Events = std::vector<std::string>;

std::vector<std::string>& qtMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

void recordQtMessage(QtMsgType /*type*/, const QMessageLogContext& /*context*/,
                     const QString& message)
{
    qtMessages().push_back(message.toStdString());
}

// The socket against a loopback peer; every event it raises is recorded, and so is anything Qt
// prints meanwhile. Its silence limit is short, and shorter than the waits below in which the
// socket holds the sender back: that hold is no silence of the server's.
class SystemTcpSocketOnLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtMessages().clear();
        previousHandler_ = qInstallMessageHandler(recordQtMessage);
        QObject::connect(&socket, &TcpSocket::Connected, &socket,
                         [this] { socket.SendData("GET / HTTP/1.0\r\n\r\n"); });
        QObject::connect(&socket, &TcpSocket::Closed, &socket,
                         [this] { events.emplace_back("closed"); });
        QObject::connect(&socket, &TcpSocket::Error, &socket,
                         [this](int, const std::string& description, std::int32_t scode) {
                             events.push_back("error " + description + "|" + std::to_string(scode));
                         });
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler_);
        EXPECT_EQ(qtMessages(), std::vector<std::string>{}) << "Qt said something";
    }
    void connectTo(quint16 port)
    {
        socket.setRemoteHost("localhost");
        socket.setHostAddresses({{"localhost", {"127.0.0.1"}}});
        socket.setRemotePort(port);
        socket.Connect();
    }
    bool waitForEnd(int ms = 20000)
    {
        return QTest::qWaitFor(
            [this] {
                return !events.empty() &&
                       (events.back() == "closed" || events.back().rfind("error", 0) == 0);
            },
            ms);
    }
    std::string received() const
    {
        std::string all;
        for (const std::string& piece : taken)
            all += piece;
        return all;
    }

    LoopbackPeer peer;
    SystemTcpSocket socket{{.silence = std::chrono::milliseconds(200)}};
    Events events;
    std::vector<std::string> taken;
    QtMessageHandler previousHandler_ = nullptr;
};

struct EndingCase {
    const char* what;
    LoopbackPeer::Ending ending;
    std::string end;
};

void PrintTo(const EndingCase& c, std::ostream* out)
{
    *out << c.what;
}

class PeerEnding : public SystemTcpSocketOnLoopback,
                   public ::testing::WithParamInterface<EndingCase> {};

// The kernel's own word tells the two apart; either way every byte comes first.
TEST_P(PeerEnding, EveryByteThenTheEndTheKernelReports)
{
    QObject::connect(&socket, &TcpSocket::DataArrival, &socket,
                     [this](int) { taken.push_back(socket.GetData()); });
    peer.answer({"hello ", "wide ", "world"}, 20, GetParam().ending);
    connectTo(peer.port());
    ASSERT_TRUE(waitForEnd());
    QTest::qWait(50);
    EXPECT_EQ(received(), "hello wide world");
    EXPECT_EQ(events, Events{GetParam().end});
}

INSTANTIATE_TEST_SUITE_P(Endings, PeerEnding,
                         ::testing::Values(EndingCase{"orderly close", LoopbackPeer::Ending::Close,
                                                      "closed"},
                                           EndingCase{"reset", LoopbackPeer::Ending::Reset,
                                                      "error Connection reset by peer|104"}));

TEST_F(SystemTcpSocketOnLoopback, RefusedAndUnknownHostAreErrorsWithoutAWordFromQt)
{
    const quint16 closedPort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }();
    connectTo(closedPort);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, Events{"error Connection refused|111"});

    events.clear();
    socket.setRemoteHost("no-such-host.invalid");
    socket.Connect();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_GT(events[0].size(), std::string("error |0").size()) << "a readable message";
}

// Nobody takes the bytes: the socket holds its limit and no more, and the sender is held back
// (which is no silence of the server's); once taken, reading goes on.
TEST_F(SystemTcpSocketOnLoopback, HoldsAtMostItsLimitUntilTaken)
{
    std::size_t mostHeld = 0;
    QObject::connect(&socket, &TcpSocket::DataArrival, &socket, [&](int bytesTotal) {
        mostHeld = std::max(mostHeld, static_cast<std::size_t>(bytesTotal));
    });
    peer.answer({}, 0, LoopbackPeer::Ending::Endless);
    connectTo(peer.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.buffered() == SystemTcpSocket::BufferLimit; }));
    QTest::qWait(300);
    EXPECT_EQ(socket.buffered(), SystemTcpSocket::BufferLimit);
    EXPECT_EQ(mostHeld, SystemTcpSocket::BufferLimit);

    EXPECT_EQ(socket.GetData().size(), SystemTcpSocket::BufferLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.buffered() == SystemTcpSocket::BufferLimit; }))
        << "reading goes on once the bytes are taken";
    EXPECT_TRUE(events.empty());
}

// The close waits until every byte has been taken, however late that is.
TEST_F(SystemTcpSocketOnLoopback, CloseComesOnlyAfterEveryByteIsTaken)
{
    const std::string page(1024 * 1024 + 17, 'p');
    peer.answer({page}, 0, LoopbackPeer::Ending::Close);
    connectTo(peer.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.buffered() == SystemTcpSocket::BufferLimit; }));
    QTest::qWait(300);
    EXPECT_TRUE(events.empty());
    std::size_t takenBytes = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        EXPECT_TRUE(events.empty()) << "closed with " << socket.buffered() << " bytes untaken";
        takenBytes += socket.GetData().size();
        QTest::qWait(20);
        return !events.empty();
    }));
    EXPECT_EQ(takenBytes, page.size());
    EXPECT_EQ(events, Events{"closed"});
}

// Once the peer has closed, bytes left untaken however long are no silence: the close still comes.
TEST_F(SystemTcpSocketOnLoopback, BytesLeftAfterThePeersCloseAreNoSilence)
{
    peer.answer({"last words"}, 0, LoopbackPeer::Ending::Close);
    connectTo(peer.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket.buffered() > 0; }));
    QTest::qWait(400);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(socket.GetData(), "last words");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(events, Events{"closed"});
}

// A handler that runs a nested loop (a modal box) is handed the bytes that come meanwhile, in
// order; the close follows the last of them once, beneath the loop, and never again after it.
TEST_F(SystemTcpSocketOnLoopback, BytesKeepComingBeneathANestedLoop)
{
    int depth = 0;
    int nestedArrivals = 0;
    QObject::connect(&socket, &TcpSocket::DataArrival, &socket, [&](int bytesTotal) {
        std::string piece = socket.GetData();
        EXPECT_EQ(piece.size(), static_cast<std::size_t>(bytesTotal));
        taken.push_back(std::move(piece));
        if (depth > 0) {
            ++nestedArrivals;
            return;
        }
        ++depth;
        QEventLoop box;
        QTimer::singleShot(600, &box, &QEventLoop::quit);
        box.exec();
        --depth;
        events.emplace_back("box closed");
    });
    std::deque<std::string> pieces;
    std::string sent;
    for (int i = 0; i < 12; ++i) {
        pieces.push_back("piece " + std::to_string(i) + ";");
        sent += pieces.back();
    }
    peer.answer(pieces, 15, LoopbackPeer::Ending::Close);
    connectTo(peer.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 20000));
    EXPECT_EQ(events, (Events{"closed", "box closed"}));
    EXPECT_EQ(received(), sent);
    EXPECT_GT(nestedArrivals, 0);
}

} // namespace
} // namespace drevolk::test
