// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/qt_picture.h"

#include "app/controls/skin_art.h"

#include <QMouseEvent>
#include <QPainter>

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

void QtPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSkin(painter, skinResource(picture_), rect());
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

} // namespace drevolk
