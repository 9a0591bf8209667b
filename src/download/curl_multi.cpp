// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/curl_multi.h"

#include <QSocketNotifier>
#include <algorithm>
#include <climits>

namespace drevolk {

namespace {

// The longest curl sleeps while a transfer connects. When curl 7.88 gives up on an address that
// does not answer and tries the name's next one, it announces the new socket only the next time
// that transfer runs, and sets no timer for it: a wake of our own runs every transfer, as curl's
// own blocking loop does every second. Once connected, curl's own timer and sockets suffice.
constexpr long LongestSleepMs = 250;

// curl wants its global set-up before any handle; done once for the process.
bool setUpCurlOnce()
{
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return done;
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
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { wake(CURL_SOCKET_TIMEOUT, 0); });
    CURLM* multi = setUpCurlOnce() ? curl_multi_init() : nullptr;
    if (!multi)
        return;
    // A multi handle that cannot call us back cannot be driven: then no transfer is accepted.
    if (curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket) == CURLM_OK &&
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this) == CURLM_OK &&
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer) == CURLM_OK &&
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this) == CURLM_OK)
        multi_ = multi;
    else if (curl_multi_cleanup(multi) != CURLM_OK)
        qWarning("curl refused to free a multi handle it had just made");
}

CurlMulti::~CurlMulti()
{
    if (!multi_)
        return;
    for (const auto& [easy, transfer] : transfers_)
        letGo(easy, transfer.owner);
    // Cleaning up detaches every handle curl would not let go of, so the owners may free them
    // afterwards; a multi handle curl would not clean up still holds them, and keeps them.
    if (curl_multi_cleanup(multi_) != CURLM_OK) {
        for (auto& [easy, transfer] : transfers_)
            new std::shared_ptr<void>(std::move(transfer.owner));
        for (auto& [easy, owner] : held_)
            new std::shared_ptr<void>(std::move(owner));
    }
    for (const auto& [socket, watch] : sockets_) {
        delete watch.read;
        delete watch.write;
    }
}

bool CurlMulti::add(CURL* easy, std::shared_ptr<void> owner, Ended ended)
{
    if (!multi_ || curl_multi_add_handle(multi_, easy) != CURLM_OK)
        return false;
    transfers_[easy] = {std::move(owner), std::move(ended)};
    return true;
}

void CurlMulti::remove(CURL* easy)
{
    const auto found = transfers_.find(easy);
    if (found == transfers_.end())
        return;
    std::shared_ptr<void> owner = std::move(found->second.owner);
    transfers_.erase(found);
    letGo(easy, std::move(owner));
}

void CurlMulti::markConnecting(CURL* easy, bool connecting)
{
    const auto found = transfers_.find(easy);
    if (found != transfers_.end())
        found->second.connecting = connecting;
}

bool CurlMulti::letGo(CURL* easy, std::shared_ptr<void> owner)
{
    if (curl_multi_remove_handle(multi_, easy) == CURLM_OK)
        return true;
    held_.emplace_back(easy, std::move(owner));
    return false;
}

void CurlMulti::letGoOfHeld()
{
    auto held = std::exchange(held_, {});
    for (auto& [easy, owner] : held)
        letGo(easy, std::move(owner));
}

bool CurlMulti::anyConnecting() const
{
    return std::any_of(transfers_.begin(), transfers_.end(),
                       [](const auto& each) { return each.second.connecting; });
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
    ownWake_ = anyConnecting() && (timeoutMs < 0 || timeoutMs > LongestSleepMs);
    if (ownWake_)
        timer_.start(static_cast<int>(LongestSleepMs));
    else if (timeoutMs < 0)
        timer_.stop();
    else
        timer_.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
}

CURLMcode CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    if (socket != CURL_SOCKET_TIMEOUT || !std::exchange(ownWake_, false))
        return curl_multi_socket_action(multi_, socket, events, &running);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return curl_multi_socket_all(multi_, &running);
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
    // curl never runs the event loop, so no wake comes while it runs. One that did is dropped:
    // the notifiers fire for as long as their socket is ready, and the timer is armed anew below.
    if (insideCurl_)
        return;
    insideCurl_ = true;
    const CURLMcode acted = act(socket, events);
    long timeoutMs = -1;
    const bool timed = curl_multi_timeout(multi_, &timeoutMs) == CURLM_OK;
    insideCurl_ = false;
    sleep(timed ? timeoutMs : LongestSleepMs);
    if (acted != CURLM_OK)
        endAll(acted);
    letGoOfHeld();
    tellEnded();
    // Last: a handler of what follows may start a nested loop or destroy this object.
    emit woke();
}

void CurlMulti::endAll(CURLMcode failure)
{
    // The multi handle failed as a whole: none of its transfers can be trusted to go on.
    const CURLcode result =
        failure == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    auto ending = std::exchange(transfers_, {});
    for (auto& [easy, transfer] : ending)
        letGo(easy, std::move(transfer.owner));
    for (auto& [easy, transfer] : ending)
        transfer.ended(result);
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
        Transfer transfer = std::move(found->second);
        transfers_.erase(found);
        letGo(easy, std::move(transfer.owner));
        transfer.ended(result);
    }
}

} // namespace drevolk
