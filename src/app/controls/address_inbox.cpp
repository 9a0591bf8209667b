// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/address_inbox.h"

#include "app/controls/main_window.h"

#include <QThread>
#include <utility>

namespace drevolk {
namespace {

// How often a waiting address looks whether the box that holds it back is gone.
constexpr int RetryMs = 100;

} // namespace

AddressInbox::AddressInbox(MainWindow& window, int listeningSocket)
    : window_(window),
      server_(listeningSocket, [this](const HandOver& handOver) -> std::optional<std::string> {
          take(handOver.address, handOver.activation);
          return std::nullopt;
      })
{
    delivery_.setSingleShot(true);
    connect(&delivery_, &QTimer::timeout, this, &AddressInbox::deliver);
}

void AddressInbox::take(const std::optional<std::string>& address, const Activation& activation)
{
    window_.comeForward(activation);
    if (!address)
        return;
    waiting_.push_back(*address);
    delivery_.start(0);
}

void AddressInbox::deliver()
{
    // The window's own loop is the outermost one; any deeper loop is a modal box's.
    if (QThread::currentThread()->loopLevel() > 1) {
        delivery_.start(RetryMs);
        return;
    }
    // One may open a box; those handed over meanwhile join the end and follow it.
    while (!waiting_.empty()) {
        const std::string address = waiting_.front();
        waiting_.erase(waiting_.begin());
        window_.form().takeAddress(address);
    }
}

} // namespace drevolk
