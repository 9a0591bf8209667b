// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"

#include <QAccessible>
#include <QWidget>

namespace drevolk {

// A picture control: shows one skin picture and reports the mouse. Presses are taken here, so a
// press on a picture never starts a window drag. One that takes the keyboard focus is pressed
// with Space or Enter and wears a focus mark meanwhile.
class QtPicture : public QWidget {
    Q_OBJECT
public:
    explicit QtPicture(QWidget* parent = nullptr);

    Picture picture() const { return picture_; }
    void setPicture(Picture picture);

    // What the picture is to a screen reader and to the keyboard: a button or a link is pressed,
    // a mere graphic is not.
    QAccessible::Role role() const { return role_; }
    void setRole(QAccessible::Role role) { role_ = role; }
    bool isPressable() const;

    // Raises what a left click on it would: down, up, click.
    void press();

signals:
    void MouseDown();
    void MouseUp();
    void MouseMove();
    // The left button released over the picture it was pressed on, once per double click.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Picture picture_ = Picture::None;
    QAccessible::Role role_ = QAccessible::Graphic;
    // The second press of a double click ends in no click, so OPEN opens one folder window.
    bool secondOfDoubleClick_ = false;
    // Space went down here: its release is the click, as a mouse button's would be.
    bool spaceDown_ = false;
};

} // namespace drevolk
