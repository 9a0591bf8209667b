// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/window_place.h"

#include <QFile>
#include <QRegion>
#include <QSettings>
#include <cstdlib>

namespace drevolk {
namespace {

// Stored through QSettings, which keeps this key as "position" under the INI group "window".
const QString PlaceKey = QStringLiteral("window/position");

std::string environment(const char* name)
{
    // An unset variable comes back as an empty string, the same as one set to nothing.
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

std::string windowPlaceFile()
{
    std::string config = environment("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is passed over, so with HOME=/home/u the file is
    // /home/u/.config/drevolk/window.conf.
    if (config.empty() || config.front() != '/')
        config = environment("HOME") + "/.config";
    return config + "/drevolk/window.conf";
}

std::optional<QPoint> WindowPlaceStore::read() const
{
    // An absent key gives a value that cannot become a point, so a missing or unreadable file
    // reads as no place.
    const QSettings settings(QFile::decodeName(path_.c_str()), QSettings::IniFormat);
    const QVariant place = settings.value(PlaceKey);
    if (!place.canConvert<QPoint>())
        return std::nullopt;
    return place.toPoint();
}

void WindowPlaceStore::write(QPoint place) const
{
    QSettings settings(QFile::decodeName(path_.c_str()), QSettings::IniFormat);
    settings.setValue(PlaceKey, place);
    // Writes now rather than when settings goes out of scope; its status is not read.
    settings.sync();
}

QPoint openingPlace(const std::optional<QPoint>& saved, QSize size, const QList<QRect>& screens,
                    const QRect& fallback)
{
    if (saved) {
        QRegion shown;
        for (const QRect& screen : screens)
            shown += screen;
        // Wholly on the screens, though it may straddle two of them.
        if (QRegion(QRect(*saved, size)).subtracted(shown).isEmpty())
            return *saved;
    }
    // For a fallback of 0,0 1920x1080 and a size of 800x600, the centres are (959,539) and
    // (399,299), so the window opens at (560,240).
    return fallback.center() - QRect(QPoint(0, 0), size).center();
}

} // namespace drevolk
