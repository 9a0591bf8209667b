// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/focus_mark.h"

#include <QPainter>
#include <QPen>

namespace drevolk {

void paintFocusMark(QPainter& painter, const QRectF& area, FocusMarkShape shape)
{
    // Inset by 2 so that the 3-pixel pen, centred on the path, stays inside the area.
    const QRectF ring = area.adjusted(2, 2, -2, -2);
    const auto trace = [&](const QPen& pen) {
        painter.setPen(pen);
        if (shape == FocusMarkShape::Oval)
            painter.drawEllipse(ring);
        else
            painter.drawLine(ring.bottomLeft(), ring.bottomRight());
    };
    // save and restore leave the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The dark solid stroke goes first and the lime dots over it, so the gaps between the dots
    // show the dark edge.
    trace(QPen(QColor(10, 15, 110), 3));
    QPen dots(QColor(212, 242, 90), 2, Qt::DotLine);
    dots.setCapStyle(Qt::RoundCap);
    trace(dots);
    painter.restore();
}

} // namespace drevolk
