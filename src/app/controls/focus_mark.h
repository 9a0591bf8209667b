// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPainter;
class QRectF;

namespace drevolk {

enum class FocusMarkShape {
    // Around the skin's oval buttons and round symbols.
    Oval,
    // Under a link's text, along the bottom of the area.
    Underline,
};

// The mark of the control that holds the keyboard focus: a dotted ring in the skin's lime over a
// dark edge, so it reads on the blue face and on the pale buttons alike.
void paintFocusMark(QPainter& painter, const QRectF& area, FocusMarkShape shape);

} // namespace drevolk
