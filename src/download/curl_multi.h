// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <curl/curl.h>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace drevolk {

// libcurl's multi interface driven by the Qt event loop: each socket curl watches gets a notifier
// per direction, curl's timeout a single-shot timer, and every wake lets curl act, then tells the
// owners of ended transfers. No thread of its own.
class CurlMulti : public QObject {
    Q_OBJECT
public:
    // Runs once, outside curl, when a transfer has ended; the transfer is then out of the multi
    // handle.
    using Ended = std::function<void(CURLcode result)>;

    explicit CurlMulti(QObject* parent = nullptr);
    ~CurlMulti() override;

    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // Starts `easy`; false when curl refuses it.
    bool add(CURL* easy, Ended ended);
    // Stops `easy` without a word from it.
    void remove(CURL* easy);

signals:
    // After every wake, once curl has returned and the ended transfers were told.
    void woke();

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void sleep(long timeoutMs);
    void watch(curl_socket_t socket, int what);
    void forget(curl_socket_t socket);
    QSocketNotifier* notifier(curl_socket_t socket, bool write);
    void wake(curl_socket_t socket, int events);
    void act(curl_socket_t socket, int events);
    void tellEnded();

    CURLM* multi_;
    QTimer timer_;
    std::map<curl_socket_t, Watch> sockets_;
    std::map<CURL*, Ended> transfers_;
    bool insideCurl_ = false;
    // Wakes that came while curl was running, acted on when it has returned.
    std::vector<std::pair<curl_socket_t, int>> deferred_;
    // The timer runs for a wake of our own, not one curl asked for.
    bool ownWake_ = false;
};

} // namespace drevolk
