#pragma once

#include "fetch/system_tcp_socket.h"

#include <QObject>
#include <cstdint>
#include <string>
#include <string_view>

class QUrl;

namespace drevolk {

// One HTTP/1.0 read of a plain http:// address over a socket that tells the peer's orderly close
// from a lost connection, so that a body with no length of its own is known to be whole. The body
// is handed on as it arrives, never kept.
class PlainHttpBodyRead : public QObject {
    Q_OBJECT
public:
    explicit PlainHttpBodyRead(QObject* parent = nullptr);

    void start(const QUrl& url);
    // Drops the connection and the read itself; nothing more is reported. A handler of its
    // signals may run a nested event loop in which the read is disposed of: then it goes once that
    // handler has returned, since the socket still runs beneath it.
    void dispose();

signals:
    // Body bytes, in order. `announced` is the length the answer gave, -1 when it gave none.
    void BodyReceived(std::string_view bytes, std::int64_t announced);
    // Once, after every body byte: the connection was closed in order and the body is whole.
    void Ended();
    // Once, instead of Ended.
    void Failed(const std::string& description);

private:
    // Runs a handler of the socket's, counted so that the read outlives it.
    template <typename... Args>
    void handle(void (PlainHttpBodyRead::*handler)(Args...), Args... args);
    void stop();
    void onDataArrival();
    void onClosed();
    void onError(int number, const std::string& description, std::int32_t scode);
    // Takes the header block once it is whole and passes on the body bytes after it.
    void takeHead();
    void passBody(std::string_view bytes);
    // Judges the header block; false when the read failed.
    bool acceptHead(std::string_view head);
    std::string afterBytes() const;
    void fail(std::string description);

    SystemTcpSocket socket_;
    std::string request_;
    std::string head_;
    bool headTaken_ = false;
    std::int64_t received_ = 0;
    std::int64_t announced_ = -1;
    bool running_ = false;
    int handlersRunning_ = 0;
    bool disposed_ = false;
};

} // namespace drevolk
