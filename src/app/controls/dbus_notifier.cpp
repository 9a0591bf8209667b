// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/dbus_notifier.h"

#include "common/text.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace drevolk {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default");

// Most services read the body as a little markup: a title from the network is shown as it is.
QString bodyText(const std::string& text)
{
    return toDisplayText(text).toHtmlEscaped();
}

} // namespace

DBusNotifier::DBusNotifier(std::function<QDBusConnection()> bus, DesktopOpener& desktop)
    : busMaker_(std::move(bus)), bus_(QString()), desktop_(desktop)
{
}

bool DBusNotifier::connectBus()
{
    if (!std::exchange(busAsked_, true)) {
        bus_ = busMaker_();
        // Any sender: naming the service would make Qt ask the bus for its owner and wait.
        bus_.connect(QString(), Path, Interface, QStringLiteral("ActionInvoked"), this,
                     SLOT(ActionInvoked(uint, QString)));
        bus_.connect(QString(), Path, Interface, QStringLiteral("NotificationClosed"), this,
                     SLOT(NotificationClosed(uint, uint)));
    }
    return bus_.isConnected();
}

void DBusNotifier::notify(const std::string& title, const std::string& text,
                          const std::string& folder)
{
    if (!connectBus())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    call << QStringLiteral("Drevolk") << uint{0} << QStringLiteral("drevolk")
         << toDisplayText(title) << bodyText(text)
         << QStringList{DefaultAction, QStringLiteral("Open the folder")} << QVariantMap{}
         << int{-1};
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isValid())
                    folders_[reply.value()] = folder;
                finished->deleteLater();
            });
}

void DBusNotifier::ActionInvoked(uint id, const QString& actionKey)
{
    const auto found = folders_.find(id);
    if (found == folders_.end() || actionKey != DefaultAction)
        return;
    // Taken from outside the window, which may be hidden: a folder that cannot be shown goes
    // unannounced, as a click on the notification of a closed program would.
    desktop_.openFolder(found->second, [](const std::string&) {});
}

void DBusNotifier::NotificationClosed(uint id, uint /*reason*/)
{
    folders_.erase(id);
}

} // namespace drevolk
