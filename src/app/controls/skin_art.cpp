#include "app/controls/skin_art.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace drevolk {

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
    return {};
}

void paintSkin(QPainter& painter, const QString& resource, const QRectF& target)
{
    if (resource.isEmpty())
        return;
    // Parsed once per picture: swapping pictures on every hover must stay cheap.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto& renderer = renderers[resource];
    if (!renderer)
        renderer = std::make_shared<QSvgRenderer>(resource);
    renderer->render(&painter, target);
}

} // namespace drevolk
