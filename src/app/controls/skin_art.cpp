// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/skin_art.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace drevolk {

// Maps each picture to the path of its SVG among the compiled-in resources. None gives an empty
// string, which paintSkin takes as nothing to draw.
QString skinResource(Picture picture)
{
    switch (picture) {
    case Picture::None:
        return {};
    case Picture::command1on:
        return QStringLiteral(":/skin/command1_on.svg");
    case Picture::Command1off:
        return QStringLiteral(":/skin/command1_off.svg");
    case Picture::cmdcancelon:
        return QStringLiteral(":/skin/cmdcancel_on.svg");
    case Picture::cmdCanceloff:
        return QStringLiteral(":/skin/cmdcancel_off.svg");
    case Picture::command5on:
        return QStringLiteral(":/skin/command5_on.svg");
    case Picture::Command5off:
        return QStringLiteral(":/skin/command5_off.svg");
    case Picture::imxon:
        return QStringLiteral(":/skin/imx_on.svg");
    case Picture::imxoff:
        return QStringLiteral(":/skin/imx_off.svg");
    case Picture::imdashon:
        return QStringLiteral(":/skin/imdash_on.svg");
    case Picture::imdashoff:
        return QStringLiteral(":/skin/imdash_off.svg");
    case Picture::barLeft:
        return QStringLiteral(":/skin/bar_left.svg");
    case Picture::barRight:
        return QStringLiteral(":/skin/bar_right.svg");
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer; it
    // too draws nothing.
    return {};
}

// Draws the picture with its top-left corner at target's top-left, sized to fill target; an empty
// resource draws nothing.
void paintSkin(QPainter& painter, const QString& resource, const QRectF& target)
{
    if (resource.isEmpty())
        return;
    // Each picture is drawn from its SVG once per size and screen scale, then copied: a pressed
    // button repaints the whole window.
    const qreal scale = painter.device()->devicePixelRatioF();
    // Size in device pixels: a 40x20 target on a screen at scale 1.5 gives a 60x30 pixmap and the
    // key ends "@60x30".
    const QSize pixels = (target.size() * scale).toSize();
    const QString key =
        QStringLiteral("%1@%2x%3").arg(resource).arg(pixels.width()).arg(pixels.height());
    // One pixmap per resource, pixel size and scale met, shared by every caller and kept for the
    // program's life.
    static QHash<QString, QPixmap> drawn;
    // operator[] inserts a null pixmap for a key not yet seen, so isNull marks a picture that
    // still has to be drawn.
    QPixmap& pixmap = drawn[key];
    if (pixmap.isNull()) {
        pixmap = QPixmap(pixels);
        pixmap.fill(Qt::transparent);
        QPainter onPixmap(&pixmap);
        onPixmap.setRenderHint(QPainter::Antialiasing);
        // The renderer scales the SVG to the painter's whole device, here the full pixmap.
        QSvgRenderer(resource).render(&onPixmap);
        // Set after drawing, so drawPixmap lays the pixmap over target's logical size rather than
        // its pixel size.
        pixmap.setDevicePixelRatio(scale);
    }
    painter.drawPixmap(target.topLeft(), pixmap);
}

} // namespace drevolk
