// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/address_inbox.h"

#include "app/controls/main_window.h"

namespace drevolk {

AddressInbox::AddressInbox(MainWindow& window, int listeningSocket)
    : window_(window), server_(listeningSocket, [this](const HandOver& handOver) {
          // Each hand-over's address and activation tokens go to take, and take's refusal text is
          // what the server gets back.
          return take(handOver.address, handOver.activation);
      })
{
}

std::optional<std::string> AddressInbox::take(const std::optional<std::string>& address,
                                              const Activation& activation)
{
    // The window comes forward before the address is looked at, so a hand-over without an address
    // still raises it.
    window_.comeForward(activation);
    if (!address)
        return std::nullopt;
    return window_.form().takeAddress(*address);
}

} // namespace drevolk
