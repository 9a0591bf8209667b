// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"
#include "app/form1.h"

#include <functional>
#include <string>
#include <vector>

// Controls without a screen: they remember what the logic did to them, so tests can read it back.
namespace drevolk {

// Keeps only the last text set; a new box starts empty.
class HeadlessTextBox : public TextBox {
public:
    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

// A new image starts with no picture and enabled; setEnabled only records the flag.
class HeadlessImage : public Image {
public:
    Picture picture() const override { return picture_; }
    void setPicture(Picture picture) override { picture_ = picture; }
    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    // refreshes counts the forced repaints, so a test can check that one happened.
    void Refresh() override { ++refreshes; }

    int refreshes = 0;

private:
    Picture picture_ = Picture::None;
    bool enabled_ = true;
};

// A new bar starts at maximum 100 and value 0, and each setter keeps only the latest value.
class HeadlessProgressBar : public ProgressBar {
public:
    void setMax(std::int64_t newMax) override { max = newMax; }
    void setValue(std::int64_t newValue) override { value = newValue; }
    void setText(const std::string& newText) override { text = newText; }

    std::int64_t max = 100;
    std::int64_t value = 0;
    std::string text;
};

class HeadlessStatusBar : public StatusBar {
public:
    std::string SimpleText() const override { return text_; }
    // history keeps every text set, repeats included and in order, so a test sees messages that
    // were replaced before it read SimpleText.
    void setSimpleText(const std::string& text) override
    {
        text_ = text;
        history.push_back(text);
    }
    void setToolTipText(const std::string& text) override { toolTip = text; }
    void setSecondPanel(const std::string& text, const std::string& panelToolTip) override
    {
        secondPanel = text;
        secondPanelToolTip = panelToolTip;
    }

    std::vector<std::string> history;
    std::string toolTip;
    std::string secondPanel;
    std::string secondPanelToolTip;

private:
    std::string text_;
};

class HeadlessLabel : public Label {
public:
    std::string Caption() const override { return caption_; }
    void setCaption(const std::string& caption) override { caption_ = caption; }
    void setForeColor(int red, int green, int blue) override { foreColor = {red, green, blue}; }

    // Empty until setForeColor is called, then exactly red, green and blue, in that order.
    std::vector<int> foreColor;

private:
    std::string caption_;
};

class HeadlessEventPump : public EventPump {
public:
    // calls counts the pumps; onPump lets a test change state in the middle of a loop that pumps
    // events.
    void processEvents() override
    {
        ++calls;
        if (onPump)
            onPump();
    }

    int calls = 0;
    std::function<void()> onPump;
};

class HeadlessDesktopOpener : public DesktopOpener {
public:
    // Every folder is recorded, but only the latest failure callback is kept, so a test can report
    // a failure later, as the event loop would.
    void openFolder(const std::string& folder,
                    std::function<void(const std::string& why)> failed) override
    {
        folders.push_back(folder);
        whenFolderFails = std::move(failed);
    }
    bool openUrl(const std::string& url) override
    {
        urls.push_back(url);
        // Every address is taken as opened.
        return true;
    }

    std::vector<std::string> folders;
    std::vector<std::string> urls;
    // Called by a test when the desktop's program gives up on the last folder.
    std::function<void(const std::string& why)> whenFolderFails;
};

class HeadlessFormWindow : public FormWindow {
public:
    void show() override { shown = true; }
    void setBackColor(std::int32_t color) override { backColor = color; }
    // Each of these only counts or flags the call; End sets ended and the test runs on.
    void minimize() override { ++minimizes; }
    bool isActive() const override { return active; }
    void Refresh() override { ++refreshes; }
    void startDrag() override { ++drags; }
    void End() override { ended = true; }

    bool shown = false;
    // -1 until setBackColor is called.
    std::int32_t backColor = -1;
    int minimizes = 0;
    int refreshes = 0;
    int drags = 0;
    bool ended = false;
    // True by default, so the logic sees the window as the one in use unless a test clears this.
    bool active = true;
};

class HeadlessNotifier : public DesktopNotifier {
public:
    struct Notification {
        std::string title;
        std::string text;
        std::string folder;
    };
    void notify(const std::string& title, const std::string& text,
                const std::string& folder) override
    {
        // Notifications are kept in the order sent, each with the folder its action would open.
        shown.push_back({title, text, folder});
    }

    std::vector<Notification> shown;
};

// Every control a window lends its logic, headless; the timers, the message box and the event pump
// are the caller's, since tests and benchmarks want different ones.
struct HeadlessControlSet {
    // The controls are handed over by position, so the list must keep the order in which
    // Form1Controls takes them.
    Form1Controls lend(Timer& time1, Timer& Timer1, MessageBox& messageBox, EventPump& eventPump)
    {
        return {window,   txturl, command1, cmdCancel, Command5,   Image1,    Image2,  pb1,     SB1,
                lblTitle, SB2,    time1,    Timer1,    messageBox, eventPump, desktop, notifier};
    }

    // Public members, so a test reads each control straight after the logic has acted on it.
    HeadlessFormWindow window;
    HeadlessTextBox txturl;
    HeadlessImage command1;
    HeadlessImage cmdCancel;
    HeadlessImage Command5;
    HeadlessImage Image1;
    HeadlessImage Image2;
    HeadlessProgressBar pb1;
    HeadlessStatusBar SB1;
    HeadlessLabel lblTitle;
    HeadlessLabel SB2;
    HeadlessDesktopOpener desktop;
    HeadlessNotifier notifier;
};

} // namespace drevolk
