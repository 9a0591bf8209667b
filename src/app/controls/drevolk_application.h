#pragma once

#include "app/controls/main_window.h"
#include "app/controls/qt_services.h"
#include "app/real_components.h"
#include "common/app_folder.h"
#include "common/job_log.h"

#include <string>

namespace drevolk {

// The program put together: the components on their real facilities, the user's folder and job
// log, handed to the window.
class DrevolkApplication {
public:
    explicit DrevolkApplication(const std::string& appFolder)
        : jobLog_(JobLog::defaultPath()), components_(messageBox_),
          window_(appFolder, components_.lend(), messageBox_)
    {
        window_.form().setUserDownloadFolder(userDownloadFolder());
        window_.form().setJobLog(&jobLog_);
    }

    MainWindow& window() { return window_; }

private:
    JobLog jobLog_;
    QtMessageBox messageBox_;
    RealComponents components_;
    MainWindow window_;
};

} // namespace drevolk
