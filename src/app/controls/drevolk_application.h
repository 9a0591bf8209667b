#pragma once

#include "app/controls/main_window.h"
#include "app/controls/qt_services.h"
#include "app/real_components.h"
#include "common/job_log.h"

#include <string>

namespace drevolk {

// The program put together: the components on their real facilities, and the window given the
// program's folder, where jobs' files go and the user's job log.
class DrevolkApplication {
public:
    // `appFolder`: the folder of the program, where its converter lies.
    explicit DrevolkApplication(const std::string& appFolder);

    // Shows the window, ready for an address.
    void start();

    MainWindow& window() { return window_; }

private:
    JobLog jobLog_;
    QtMessageBox messageBox_;
    RealComponents components_;
    MainWindow window_;
};

} // namespace drevolk
