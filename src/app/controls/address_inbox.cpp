// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/address_inbox.h"

#include "app/controls/main_window.h"

namespace drevolk {

AddressInbox::AddressInbox(MainWindow& window, int listeningSocket)
    : window_(window), server_(listeningSocket)
{
    connect(&server_, &HandOverServer::handedOver, this,
            [this](const std::optional<std::string>& address) { take(address); });
}

std::optional<std::string> AddressInbox::take(const std::optional<std::string>& address)
{
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
    if (!address)
        return std::nullopt;
    return window_.form().takeAddress(*address);
}

} // namespace drevolk
