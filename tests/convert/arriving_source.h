// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exec/converter_environment.h"

#include <QProcess>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace drevolk::test {

// Hands a converter fed on its standard input the source's file, as the window does: read-only,
// as its descriptor ArrivingSourceFd.
class ArrivingSource {
public:
    explicit ArrivingSource(const std::string& path) : fd_(openAbove(path)) {}
    ~ArrivingSource()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ArrivingSource(const ArrivingSource&) = delete;
    ArrivingSource& operator=(const ArrivingSource&) = delete;

    void giveTo(QProcess& process) const
    {
        const int fd = fd_;
        process.setChildProcessModifier([fd] { ::dup2(fd, ArrivingSourceFd); });
    }

private:
    // Above the descriptor it becomes, so that the child's copy loses close-on-exec.
    static int openAbove(const std::string& path)
    {
        const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (opened < 0)
            return -1;
        const int above = ::fcntl(opened, F_DUPFD_CLOEXEC, ArrivingSourceFd + 1);
        ::close(opened);
        return above;
    }

    const int fd_;
};

} // namespace drevolk::test
