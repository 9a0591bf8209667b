// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"

#include <QWidget>

namespace drevolk {

// A picture control: shows one skin picture and reports the mouse. Presses are taken here, so a
// press on a picture never starts a window drag.
class QtPicture : public QWidget {
    Q_OBJECT
public:
    explicit QtPicture(QWidget* parent = nullptr);

    Picture picture() const { return picture_; }
    void setPicture(Picture picture);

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

private:
    Picture picture_ = Picture::None;
    // The second press of a double click ends in no click, so OPEN opens one folder window.
    bool secondOfDoubleClick_ = false;
};

} // namespace drevolk
