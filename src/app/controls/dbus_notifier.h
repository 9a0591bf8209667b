// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>

namespace drevolk {

// Notifications through the desktop's notification service on the session bus. Every call is
// asynchronous: with no bus or no service, nothing is shown and the window never waits.
class DBusNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    // The bus is asked for when the first notification is sent, so a program that never sends one
    // never connects. The desktop opens the folder of a notification the user took.
    DBusNotifier(std::function<QDBusConnection()> bus, DesktopOpener& desktop);

    void notify(const std::string& title, const std::string& text,
                const std::string& folder) override;

private Q_SLOTS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    bool connectBus();

    std::function<QDBusConnection()> busMaker_;
    QDBusConnection bus_;
    bool busAsked_ = false;
    DesktopOpener& desktop_;
    // The folder of each notification still on show, by the id the service gave it.
    std::map<uint, std::string> folders_;
};

} // namespace drevolk
