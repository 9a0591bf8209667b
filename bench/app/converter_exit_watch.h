// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <memory>

namespace drevolk::bench {

// Sees the moment the newest child of this program ends, without reaping it, so the one who
// started it still finds its status: tells a converter's own run from the time until its end is
// noticed.
class ConverterExitWatch {
public:
    explicit ConverterExitWatch(const QElapsedTimer& clock) : clock_(clock) {}
    ~ConverterExitWatch();

    // Watches the child started last; false when there is none, or it cannot be watched.
    bool watchNewestChild();
    // Milliseconds on the clock when the child ended; negative until then.
    double endedAtMs() const { return endedAtMs_; }

private:
    const QElapsedTimer& clock_;
    int pidFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    double endedAtMs_ = -1;
};

} // namespace drevolk::bench
