#pragma once

#include "app/controls/main_window.h"
#include "app/controls/qt_services.h"
#include "app/real_components.h"

#include <string>

namespace drevolk {

// The program put together: the components on their real facilities, handed to the window.
class DrevolkApplication {
public:
    explicit DrevolkApplication(const std::string& appFolder)
        : components_(messageBox_), window_(appFolder, components_.lend(), messageBox_)
    {
    }

    MainWindow& window() { return window_; }

private:
    QtMessageBox messageBox_;
    RealComponents components_;
    MainWindow window_;
};

} // namespace drevolk
