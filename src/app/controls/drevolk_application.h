// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/address_inbox.h"
#include "app/controls/main_window.h"
#include "app/controls/qt_services.h"
#include "app/real_components.h"
#include "common/job_log.h"
#include "store/line_store.h"

#include <optional>
#include <string>

namespace drevolk {

// The program put together: the components on their real facilities, and the window given the
// program's folder, where jobs' files go, the user's job log and the line of jobs kept beside it.
class DrevolkApplication {
public:
    // `appFolder`: the folder of the program, where its converter lies. `listeningSocket`: where
    // later starts hand over their addresses, -1 for none.
    explicit DrevolkApplication(const std::string& appFolder, int listeningSocket = -1);

    // Shows the window, ready for an address; with `address`, starts it as DOWNLOAD would.
    void start(const std::optional<std::string>& address = std::nullopt);

    MainWindow& window() { return window_; }

private:
    JobLog jobLog_;
    LineStore lineStore_;
    QtMessageBox messageBox_;
    RealComponents components_;
    MainWindow window_;
    AddressInbox inbox_;
};

} // namespace drevolk
