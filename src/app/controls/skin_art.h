// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"

#include <QString>

class QPainter;
class QRectF;

namespace drevolk {

// The skin's pictures, compiled in as SVG and drawn at whatever scale the screen asks for.
QString skinResource(Picture picture);
void paintSkin(QPainter& painter, const QString& resource, const QRectF& target);

} // namespace drevolk
