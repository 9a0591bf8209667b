// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"
#include "common/message_box.h"

#include <QObject>

class QWidget;

// The desktop services the window's logic uses: modal boxes, the event pump, the desktop's opener.
namespace drevolk {

class QtMessageBox : public MessageBox {
public:
    // The boxes are placed over `parent` once it is given.
    void setParentWindow(QWidget* parent) { parent_ = parent; }
    void show(const std::string& text, MessageStyle style, const std::string& title) override;

private:
    QWidget* parent_ = nullptr;
};

class QtEventPump : public EventPump {
public:
    void processEvents() override;
};

// The folder or address goes to the opener as one argument; no shell ever sees it. A folder goes
// to xdg-open, whose status says whether it could be shown; its console output is not ours to show.
class QtDesktopOpener : public DesktopOpener {
public:
    QtDesktopOpener() = default;
    QtDesktopOpener(const QtDesktopOpener&) = delete;
    QtDesktopOpener& operator=(const QtDesktopOpener&) = delete;
    // An opener still running is stopped, and its end told to no one.
    ~QtDesktopOpener() override;

    void openFolder(const std::string& folder,
                    std::function<void(const std::string& why)> failed) override;
    bool openUrl(const std::string& url) override;

private:
    // Parent of the openers that run.
    QObject running_;
};

} // namespace drevolk
