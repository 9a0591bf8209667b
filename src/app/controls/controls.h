// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the window's logic needs of its controls. The real window implements these with Qt widgets;
// tests use the headless ones, which only remember what was done to them.
namespace drevolk {

// The stored pictures a picture control can be given, named after their hidden holders.
enum class Picture {
    None,
    command1on,
    Command1off,
    cmdcancelon,
    cmdCanceloff,
    command5on,
    Command5off,
    imxon,
    imxoff,
    imdashon,
    imdashoff,
    // The small pictures at the progress bar's two ends.
    barLeft,
    barRight,
};

class TextBox {
public:
    virtual ~TextBox() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
};

class Image {
public:
    virtual ~Image() = default;
    virtual Picture picture() const = 0;
    virtual void setPicture(Picture picture) = 0;
    virtual bool isEnabled() const = 0;
    // A disabled image raises no events.
    virtual void setEnabled(bool enabled) = 0;
    // Repaints now rather than at the next paint.
    virtual void Refresh() = 0;
};

class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void setMax(std::int64_t max) = 0;
    virtual void setValue(std::int64_t value) = 0;
    virtual void setText(const std::string& text) = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual std::string SimpleText() const = 0;
    virtual void setSimpleText(const std::string& text) = 0;
    // What the line's short text leaves out, shown when the mouse rests on the line.
    virtual void setToolTipText(const std::string& text) = 0;
    // The line's second panel, with a tooltip of its own; an empty text leaves it blank.
    virtual void setSecondPanel(const std::string& text, const std::string& toolTip) = 0;
};

class Label {
public:
    virtual ~Label() = default;
    virtual std::string Caption() const = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setForeColor(int red, int green, int blue) = 0;
};

// Handles the window events that are pending now, then returns.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void processEvents() = 0;
};

// Opens folders and web pages with the desktop's own programs.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // A folder that cannot be shown is told to `failed`, with why, once the desktop's program has
    // given up: later, from the event loop.
    virtual void openFolder(const std::string& folder,
                            std::function<void(const std::string& why)> failed) = 0;
    virtual bool openUrl(const std::string& url) = 0;
};

// Tells the desktop, which shows it to the user wherever the window is. Never waits for an answer,
// and shows nothing when the desktop has no one to show it.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Its default action opens `folder`.
    virtual void notify(const std::string& title, const std::string& text,
                        const std::string& folder) = 0;
};

// The window itself, as far as its logic touches it.
class FormWindow {
public:
    virtual ~FormWindow() = default;
    virtual void show() = 0;
    // A colour number: red + 256 x green + 65536 x blue.
    virtual void setBackColor(std::int32_t color) = 0;
    virtual void minimize() = 0;
    // The window the user is working in now.
    virtual bool isActive() const = 0;
    virtual void Refresh() = 0;
    // Lets the user move the window with the mouse until the button is released.
    virtual void startDrag() = 0;
    // Ends the program at once, without any close handling.
    virtual void End() = 0;
};

} // namespace drevolk
