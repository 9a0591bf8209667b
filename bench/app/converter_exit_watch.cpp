// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter_exit_watch.h"

#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace drevolk::bench {

ConverterExitWatch::~ConverterExitWatch()
{
    notifier_.reset();
    if (pidFd_ >= 0)
        ::close(pidFd_);
}

bool ConverterExitWatch::watchNewestChild()
{
    // The converter is started from the main thread, whose id is the program's.
    const std::string self = std::to_string(::getpid());
    std::ifstream children("/proc/" + self + "/task/" + self + "/children");
    pid_t newest = 0;
    for (pid_t pid = 0; children >> pid;)
        newest = pid;
    if (newest <= 0)
        return false;
    // Called directly: this C library's header declares the wrapper without C linkage.
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, newest, 0));
    if (pidFd_ < 0)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(pidFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        endedAtMs_ = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        notifier_->setEnabled(false);
    });
    return true;
}

} // namespace drevolk::bench
