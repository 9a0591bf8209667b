// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/dbus_notifier.h"
#include "app/controls/headless_controls.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// Runs the window's loop until `done` holds or five seconds have passed.
bool eventually(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass delivers pending events, D-Bus replies and signals among them, then sleeps 5 ms so
    // the wait does not spin; `done` is checked again after the loop so a condition that became
    // true on the last pass still counts.
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

// Runs the window's loop for a while, for what should not happen.
void settle()
{
    // A condition that never holds makes this always wait the full five seconds, so anything that
    // would arrive late has arrived before the test checks that it did not.
    eventually([] { return false; });
}

// A session bus of the test's own, which starts no service by itself.
class PrivateBus {
public:
    PrivateBus()
    {
        // With no dbus-daemon on the path, address_ stays empty and SetUp skips every test.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        // The bus listens on a socket made in the test's own folder, and its policy lets any
        // connection send anywhere, eavesdrop and own any name, so the test may own
        // org.freedesktop.Notifications.
        const std::string config = folder_.file("session.conf");
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << folder_.path()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        // --nofork keeps the daemon as this QProcess so kill reaches it; --print-address makes it
        // write its address as the first line of its output, read below.
        daemon_.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                               QStringLiteral("--config-file=") + QString::fromStdString(config)});
        // Waits up to ten seconds for that line; trimmed drops its newline. With no output,
        // address_ stays empty and the tests skip.
        if (daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // The daemon is killed and reaped in the body, before any member, the folder holding its
        // socket and config among them, is destroyed.
        daemon_.kill();
        daemon_.waitForFinished();
    }

    const QString& address() const { return address_; }
    // Qt keeps connections by name: asking again for a name already in use returns that same
    // connection rather than a new one.
    QDBusConnection connect(const QString& name) const
    {
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    TempFolder folder_;
    QProcess daemon_;
    // Empty when no daemon could be started or it printed no address.
    QString address_;
};

// Stands in for the desktop's notification service: remembers each call and gives it an id.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // What one Notify call received, less the arguments the tests do not check.
    struct Call {
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };
    // In the order the calls arrived.
    std::vector<Call> calls;

public Q_SLOTS:
    // Exported through ExportAllSlots, so a D-Bus Notify call with this signature lands here.
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& /*appIcon*/,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& /*hints*/, int /*expireTimeout*/)
    {
        calls.push_back({appName, summary, body, actions});
        // Ids start above 40: the first call gets 41, the second 42. The tests take 41 as the id
        // of their notification and 7 as one nobody was given.
        return static_cast<uint>(calls.size()) + 40;
    }
};

class DBusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own bus; without an address there is nothing to test against.
        if (bus.address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon to run a private session bus";
    }
    void TearDown() override
    {
        // Because named connections are reused, the next test's fresh bus would otherwise be
        // handed this test's connections to a daemon already killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // True only when the name is owned and the object exported; a test that never calls this
    // leaves the bus with no notification service at all.
    bool serve()
    {
        QDBusConnection service = bus.connect(QStringLiteral("service"));
        return service.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
               service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &standIn,
                                      QDBusConnection::ExportAllSlots);
    }
    // The service says the user took the notification's action `key`.
    void takeAction(uint id, const QString& key)
    {
        // Sent from the service's path and interface on the "service" connection, so it comes from
        // the name's owner as a real service's signal would.
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        // Arguments in the order and types of ActionInvoked: the uint id, then the action's key.
        signal << id << key;
        // Looks up by name the connection that serve made.
        QDBusConnection(QStringLiteral("service")).send(signal);
    }

    PrivateBus bus;
    StandInNotifications standIn;
    HeadlessDesktopOpener desktop;
    // Declared after bus, so the bus exists before the notifier and outlives it; the factory
    // lambda reads bus through this.
    DBusNotifier notifier{[this] { return bus.connect(QStringLiteral("client")); }, desktop};
};

TEST_F(DBusNotifierTest, SendsTitleAndTextAndItsDefaultActionOpensTheFolder)
{
    ASSERT_TRUE(serve());
    // The ampersand and angle brackets check how the title and the text are each escaped.
    notifier.notify("Song & Dance", "MP3 made: Song & <Dance>.mp3", "/music/Drevolk");

    ASSERT_TRUE(eventually([&] { return standIn.calls.size() == 1; }));
    const StandInNotifications::Call& call = standIn.calls[0];
    EXPECT_EQ(call.appName, QStringLiteral("Drevolk"));
    EXPECT_EQ(call.summary, QStringLiteral("Song & Dance"));
    // The body may be read as markup: the file's name stays as it is.
    EXPECT_EQ(call.body, QStringLiteral("MP3 made: Song &amp; &lt;Dance&gt;.mp3"));
    // Actions alternate key and label, so a default action needs at least two entries; only its
    // key is checked.
    ASSERT_GE(call.actions.size(), 2);
    EXPECT_EQ(call.actions[0], QStringLiteral("default"));

    // Another program's notification, or another action, opens nothing.
    takeAction(7, QStringLiteral("default"));
    takeAction(41, QStringLiteral("other"));
    takeAction(41, QStringLiteral("default"));
    ASSERT_TRUE(eventually([&] { return !desktop.folders.empty(); }));
    // After the first folder opens, the wait gives a duplicate open time to show up before the
    // count is checked.
    settle();
    EXPECT_EQ(desktop.folders, std::vector<std::string>{"/music/Drevolk"});
}

TEST_F(DBusNotifierTest, NoServiceOrNoBusShowsNothingAndFailsNothing)
{
    // No serve here: nothing owns the service name, and notify must neither fail nor record
    // anything.
    notifier.notify("Song", "MP3 made: Song.mp3", "/music/Drevolk");
    settle();
    EXPECT_TRUE(standIn.calls.empty());

    HeadlessDesktopOpener noDesktop;
    // The address points at a socket that does not exist, so the connection never opens; notify
    // must still return quietly and open no folder.
    DBusNotifier noBus(
        [] {
            return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nowhere"),
                                                 QStringLiteral("none"));
        },
        noDesktop);
    noBus.notify("Song", "MP3 made: Song.mp3", "/music/Drevolk");
    settle();
    EXPECT_TRUE(noDesktop.folders.empty());
}

} // namespace
} // namespace drevolk::test

#include "dbus_notifier_test.moc"
