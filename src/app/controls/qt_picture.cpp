// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/qt_picture.h"

#include "app/controls/focus_mark.h"
#include "app/controls/skin_art.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace drevolk {

QtPicture::QtPicture(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // A press on a disabled picture must not fall through to the window and drag it.
    setAttribute(Qt::WA_NoMousePropagation);
}

void QtPicture::setPicture(Picture picture)
{
    if (picture == picture_)
        return;
    picture_ = picture;
    update();
}

bool QtPicture::isPressable() const
{
    return role_ == QAccessible::Button || role_ == QAccessible::Link;
}

void QtPicture::press()
{
    emit MouseDown();
    emit MouseUp();
    emit Click();
}

void QtPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSkin(painter, skinResource(picture_), rect());
    if (!hasFocus())
        return;
    // The status line lies over the lower part of the link: its mark goes under what shows.
    if (role_ == QAccessible::Link)
        paintFocusMark(painter, visibleRegion().boundingRect(), FocusMarkShape::Underline);
    else
        paintFocusMark(painter, rect(), FocusMarkShape::Oval);
}

void QtPicture::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseDown();
}

void QtPicture::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseUp();
    if (event->button() != Qt::LeftButton)
        return;
    const bool clicked = !secondOfDoubleClick_ && rect().contains(event->position().toPoint());
    secondOfDoubleClick_ = false;
    if (clicked)
        emit Click();
}

// The second press of a double click arrives as this event alone.
void QtPicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseDown();
    if (event->button() == Qt::LeftButton)
        secondOfDoubleClick_ = true;
}

void QtPicture::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseMove();
}

// Space holds the picture down until it is let go, as a button of the desktop does; Enter presses
// at once.
void QtPicture::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (!isPressable() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    if (key == Qt::Key_Space) {
        spaceDown_ = true;
        emit MouseDown();
    }
    else {
        press();
    }
}

void QtPicture::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Space || event->isAutoRepeat() || !spaceDown_) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    spaceDown_ = false;
    emit MouseUp();
    emit Click();
}

void QtPicture::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

// Space held while the focus leaves lets the picture up without a click, as a mouse let go
// elsewhere would.
void QtPicture::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (std::exchange(spaceDown_, false) && isEnabled())
        emit MouseUp();
    update();
}

} // namespace drevolk
