// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace drevolk {

// Turns SIGTERM, SIGINT and SIGHUP into `received` on the event loop, where ending the program in
// order is safe. The handler only writes the signal's number into a pipe that the loop watches. The
// signal that came has its default action again at once, and the other two once the loop has seen
// it: a second signal ends the program at once, should the orderly end be slow or stuck. A signal
// the program was started to ignore (as under nohup) stays ignored. One at a time; the
// dispositions it found are restored when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void received(int signal);

private:
    void readPipe();

    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The orderly end: every shown window is closed, so its close handlers run, and every running event
// loop is left, a box's included.
void closeWindowsAndQuit();

} // namespace drevolk
