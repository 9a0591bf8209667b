// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/box_answerer.h"
#include "app/controls/address_inbox.h"
#include "app/controls/drevolk_application.h"
#include "instance/hand_over_message.h"
#include "instance/instance_claim.h"
#include "support/temp_folder.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <optional>

namespace drevolk::test {
namespace {

using namespace std::chrono_literals;

// An address handed over while a modal box runs its loop is in the line at once, counted and
// shown, and starts only once the box is gone.
TEST(AddressInbox, GoesIntoTheLineAtOnceEvenUnderABox)
{
    TempFolder appFolder;
    TempFolder runtime;
    DrevolkApplication program(appFolder.path());
    MainWindow& window = program.window();
    window.form().Form_Load();
    InstanceClaim claim = InstanceClaim::claim(runtime.path(), handOverMessage(std::nullopt), 1s);
    ASSERT_EQ(claim.outcome(), InstanceClaim::Outcome::Serving);
    AddressInbox inbox(window, claim.takeListeningSocket());

    const std::string address = "http://www.youtube.com/watch?v=later";
    std::future<InstanceClaim::Outcome> later;
    std::size_t waitingWhileOpen = 0;
    bool startedWhileOpen = true;
    QString shownWhileOpen;
    bool boxClosed = false;
    // The window's own loop, as the program runs it; the box's loop runs inside it.
    QEventLoop windowLoop;
    QTimer::singleShot(20000, &windowLoop, &QEventLoop::quit);
    QTimer::singleShot(0, &windowLoop, [&] {
        QMessageBox box(&window);
        later = std::async(std::launch::async, [&] {
            return InstanceClaim::claim(runtime.path(), handOverMessage(address), 10s).outcome();
        });
        int ticksSinceAnswered = 0;
        QTimer watch;
        watch.callOnTimeout(&box, [&] {
            if (later.wait_for(0s) != std::future_status::ready)
                return;
            // Time for the inbox to try more than once while the box is open.
            if (++ticksSinceAnswered < 5)
                return;
            waitingWhileOpen = window.form().jobLine().waiting().size();
            startedWhileOpen = window.form().jobRuns();
            shownWhileOpen = window.SB1().secondPanel().text();
            box.done(0);
        });
        watch.start(100);
        box.exec();
        boxClosed = true;
    });
    // Once started, its page may fail at once here: that box is answered.
    std::optional<BoxAnswerer> answerer;
    QTimer started;
    started.callOnTimeout(&windowLoop, [&] {
        if (boxClosed && !answerer)
            answerer.emplace();
        if (boxClosed && window.form().jobLine().waiting().empty())
            windowLoop.quit();
    });
    started.start(20);
    windowLoop.exec();

    ASSERT_TRUE(boxClosed);
    EXPECT_EQ(later.get(), InstanceClaim::Outcome::HandedOver);
    EXPECT_EQ(waitingWhileOpen, 1u);
    EXPECT_FALSE(startedWhileOpen);
    EXPECT_EQ(shownWhileOpen, QStringLiteral("1 waiting"));
    EXPECT_EQ(window.txturl().textBytes(), address) << "it started";
}

} // namespace
} // namespace drevolk::test
