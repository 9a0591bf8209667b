// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/curl_multi.h"

#include <QSocketNotifier>
#include <algorithm>

namespace drevolk {

namespace {

// The longest curl sleeps between two wakes. When curl 7.88 gives up on an address that does not
// answer and tries the name's next one, it announces the new socket only the next time that
// transfer runs, and sets no timer for it: a wake of our own runs every transfer, as curl's own
// blocking loop does every second.
constexpr long LongestSleepMs = 250;

// curl wants its global set-up before any handle; done once for the process.
void setUpCurlOnce()
{
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

void dispose(QSocketNotifier* notifier)
{
    if (!notifier)
        return;
    // Later: it may be the notifier whose wake is running now.
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
}

} // namespace

CurlMulti::CurlMulti(QObject* parent) : QObject(parent)
{
    setUpCurlOnce();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { wake(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    for (const auto& [easy, ended] : transfers_)
        curl_multi_remove_handle(multi_, easy);
    curl_multi_cleanup(multi_);
    for (const auto& [socket, watch] : sockets_) {
        delete watch.read;
        delete watch.write;
    }
}

bool CurlMulti::add(CURL* easy, Ended ended)
{
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
        return false;
    transfers_[easy] = std::move(ended);
    return true;
}

void CurlMulti::remove(CURL* easy)
{
    if (transfers_.erase(easy) > 0)
        curl_multi_remove_handle(multi_, easy);
}

int CurlMulti::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    static_cast<CurlMulti*>(self)->watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM*, long timeoutMs, void* self)
{
    static_cast<CurlMulti*>(self)->sleep(timeoutMs);
    return 0;
}

void CurlMulti::sleep(long timeoutMs)
{
    ownWake_ = timeoutMs < 0 || timeoutMs > LongestSleepMs;
    if (timeoutMs < 0 && transfers_.empty())
        timer_.stop();
    else
        timer_.start(static_cast<int>(ownWake_ ? LongestSleepMs : timeoutMs));
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    if (socket != CURL_SOCKET_TIMEOUT || !std::exchange(ownWake_, false)) {
        curl_multi_socket_action(multi_, socket, events, &running);
        return;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    curl_multi_socket_all(multi_, &running);
#pragma GCC diagnostic pop
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE)
        return forget(socket);
    const bool reading = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool writing = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    notifier(socket, false)->setEnabled(reading);
    notifier(socket, true)->setEnabled(writing);
}

void CurlMulti::forget(curl_socket_t socket)
{
    const auto found = sockets_.find(socket);
    if (found == sockets_.end())
        return;
    dispose(found->second.read);
    dispose(found->second.write);
    sockets_.erase(found);
}

QSocketNotifier* CurlMulti::notifier(curl_socket_t socket, bool write)
{
    Watch& watch = sockets_[socket];
    QSocketNotifier*& slot = write ? watch.write : watch.read;
    if (!slot) {
        slot = new QSocketNotifier(socket, write ? QSocketNotifier::Write : QSocketNotifier::Read);
        const int events = write ? CURL_CSELECT_OUT : CURL_CSELECT_IN;
        connect(slot, &QSocketNotifier::activated, this,
                [this, socket, events] { wake(socket, events); });
    }
    return slot;
}

void CurlMulti::wake(curl_socket_t socket, int events)
{
    if (insideCurl_) {
        deferred_.emplace_back(socket, events);
        return;
    }
    insideCurl_ = true;
    act(socket, events);
    while (!deferred_.empty()) {
        const auto [later, laterEvents] = deferred_.front();
        deferred_.erase(deferred_.begin());
        act(later, laterEvents);
    }
    long timeoutMs = -1;
    curl_multi_timeout(multi_, &timeoutMs);
    insideCurl_ = false;
    sleep(timeoutMs);
    tellEnded();
    // Last: a handler of what follows may start a nested loop or destroy this object.
    emit woke();
}

void CurlMulti::tellEnded()
{
    std::vector<std::pair<CURL*, CURLcode>> ended;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left))
        if (message->msg == CURLMSG_DONE)
            ended.emplace_back(message->easy_handle, message->data.result);
    for (const auto& [easy, result] : ended) {
        const auto found = transfers_.find(easy);
        if (found == transfers_.end())
            continue;
        Ended tell = std::move(found->second);
        transfers_.erase(found);
        curl_multi_remove_handle(multi_, easy);
        tell(result);
    }
}

} // namespace drevolk
