// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"
#include "app/controls/dbus_notifier.h"
#include "app/controls/qt_control_adapters.h"
#include "app/controls/qt_picture.h"
#include "app/controls/qt_services.h"
#include "app/controls/qt_timer.h"
#include "app/controls/qt_widgets.h"
#include "app/controls/waiting_list.h"
#include "app/controls/window_manager_close.h"
#include "app/controls/window_place.h"
#include "app/form1.h"
#include "instance/hand_over_message.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

namespace drevolk {

class MainWindow;

// The window as its logic sees it.
class QtFormWindowControl : public FormWindow {
public:
    explicit QtFormWindowControl(MainWindow& window) : window_(window) {}
    void show() override;
    void setBackColor(std::int32_t color) override;
    void minimize() override;
    bool isActive() const override;
    void Refresh() override;
    void startDrag() override;
    void End() override;

private:
    MainWindow& window_;
};

// The borderless, picture-skinned window: it places the controls and hands every event to Form1,
// which drives the components it is given.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // `messageBox` is the one the components were given; its boxes are placed over this window.
    MainWindow(const Form1Components& components, Form1Files files, QtMessageBox& messageBox);
    ~MainWindow() override;

    Form1& form() { return *form_; }

    // Shown where this user left it when that is on a screen, else in the middle of the screen
    // under the mouse; where the platform places windows itself, shown where it puts it.
    void showAtPlace();
    // Keeps the place of a window that has just moved, rather than once it rests.
    void keepPlace();
    // Shown, raised and given the keyboard, with the tokens that let the desktop allow it.
    void comeForward(const Activation& activation);
    // A colour number: red + 256 x green + 65536 x blue.
    void setBackColor(std::int32_t color);
    // Moves with the mouse until the button is released, once for each press on the face.
    void startDrag();

    // The controls, for tests that look at the real window.
    QtTextBox& txturl() { return txturl_; }
    QtPicture& command1() { return command1_; }
    QtPicture& cmdCancel() { return cmdCancel_; }
    QtPicture& Command5() { return Command5_; }
    QtPicture& Image1() { return Image1_; }
    QtPicture& Image2() { return Image2_; }
    QtPicture& Image3() { return Image3_; }
    QtProgressBar& pb1() { return pb1_; }
    QtStatusBar& SB1() { return SB1_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void placeControls();
    void connectEvents();
    void connectKeys();
    void keepPlaceWhenMoved();
    void fitFaceToScreen();
    // One list of the waiting jobs, brought forward when it is open already.
    void showWaitingList();

    QtTextBox txturl_;
    QtPicture command1_;
    QtPicture cmdCancel_;
    QtPicture Command5_;
    QtPicture Image1_;
    QtPicture Image2_;
    QtPicture Image3_;
    QtPicture Image4_;
    QtPicture Image5_;
    QtProgressBar pb1_;
    QtStatusBar SB1_;
    QtHiddenLabel lblTitle_;
    QtHiddenLabel SB2_;
    QtTimer time1_;
    QtTimer Timer1_;
    QtEventPump eventPump_;
    QtDesktopOpener desktop_;
    DBusNotifier notifier_{[] { return QDBusConnection::sessionBus(); }, desktop_};

    QtFormWindowControl windowControl_{*this};
    QtTextBoxControl txturlControl_{txturl_};
    QtImageControl command1Control_{command1_};
    QtImageControl cmdCancelControl_{cmdCancel_};
    QtImageControl Command5Control_{Command5_};
    QtImageControl Image1Control_{Image1_};
    QtImageControl Image2Control_{Image2_};

    std::unique_ptr<Form1> form_;
    std::unique_ptr<WindowManagerClose> managerClose_;
    QPointer<WaitingList> waitingList_;

    WindowPlaceStore placeStore_;
    // Runs from the last move until the window has rested long enough for its place to be kept.
    QTimer placeResting_;

    // Set by a press of the left button alone on the face, spent by the move it starts.
    bool dragArmed_ = false;
    // Where the left button went down, for moving the window by hand where the system will not.
    bool movingByHand_ = false;
    QPoint grabOffset_;
};

} // namespace drevolk
