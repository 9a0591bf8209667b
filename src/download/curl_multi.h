// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <curl/curl.h>
#include <functional>
#include <map>
#include <memory>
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

    // Starts `easy`, keeping `owner` (what frees `easy`) alive for as long as curl holds it; false
    // when curl refuses it. A new transfer counts as connecting.
    bool add(CURL* easy, std::shared_ptr<void> owner, Ended ended);
    // Stops `easy` without a word from it. Should curl not let go of it now, its owner is kept
    // until curl does.
    void remove(CURL* easy);
    // While a transfer connects, curl is also woken at least every so often: see the .cpp.
    void markConnecting(CURL* easy, bool connecting);

signals:
    // After every wake, once curl has returned and the ended transfers were told.
    void woke();

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    struct Transfer {
        std::shared_ptr<void> owner;
        Ended ended;
        bool connecting = true;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void sleep(long timeoutMs);
    void watch(curl_socket_t socket, int what);
    void forget(curl_socket_t socket);
    QSocketNotifier* notifier(curl_socket_t socket, bool write);
    void wake(curl_socket_t socket, int events);
    CURLMcode act(curl_socket_t socket, int events);
    void endAll(CURLMcode failure);
    void tellEnded();
    bool letGo(CURL* easy, std::shared_ptr<void> owner);
    void letGoOfHeld();
    bool anyConnecting() const;

    CURLM* multi_ = nullptr;
    QTimer timer_;
    std::map<curl_socket_t, Watch> sockets_;
    std::map<CURL*, Transfer> transfers_;
    // Transfers stopped while curl would not let go of them, with what keeps them alive.
    std::vector<std::pair<CURL*, std::shared_ptr<void>>> held_;
    bool insideCurl_ = false;
    // The timer runs for a wake of our own, not one curl asked for.
    bool ownWake_ = false;
};

} // namespace drevolk
