// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/termination_signals.h"

#include <QApplication>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace drevolk {

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t signalPipe = -1;
// Which of the signals are caught here; one the program was started to ignore stays ignored.
std::array<volatile sig_atomic_t, Handled.size()> caught = {};
std::array<struct sigaction, Handled.size()> foundActions;

void onSignal(int signal)
{
    const int savedErrno = errno;
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &number, 1);
    errno = savedErrno;
}

void restoreDefaults()
{
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        if (caught[i])
            ::sigaction(Handled[i], &defaultAction, nullptr);
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    signalPipe = writeEnd_;
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    // Every handled signal is held back while the handler runs, so it runs once at a time.
    sigemptyset(&action.sa_mask);
    for (const int signal : Handled)
        sigaddset(&action.sa_mask, signal);
    // Interrupted system calls go on, so no other code of the program has to expect EINTR. The
    // signal that comes has its default action again at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        ::sigaction(Handled[i], nullptr, &foundActions[i]);
        caught[i] = foundActions[i].sa_handler != SIG_IGN;
        if (caught[i])
            ::sigaction(Handled[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (readEnd_ < 0)
        return;
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        if (caught[i])
            ::sigaction(Handled[i], &foundActions[i], nullptr);
        caught[i] = 0;
    }
    signalPipe = -1;
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void TerminationSignals::readPipe()
{
    restoreDefaults();
    char number = 0;
    while (::read(readEnd_, &number, 1) == 1)
        emit received(number);
}

void closeWindowsAndQuit()
{
    // Each window is closed even when one before it (a box, say) refuses to close.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->close();
    }
    QCoreApplication::exit(0);
}

} // namespace drevolk
