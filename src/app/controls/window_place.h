// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>

namespace drevolk {

// Where this user left the window: drevolk/window.conf in $XDG_CONFIG_HOME, or in ~/.config when
// that is unset or not an absolute path.
std::string windowPlaceFile();

// Keeps the window's place in `path`. A place that cannot be read is no place; one that cannot be
// written is lost, and the window opens centred next time.
class WindowPlaceStore {
public:
    explicit WindowPlaceStore(std::string path) : path_(std::move(path)) {}

    std::optional<QPoint> read() const;
    void write(QPoint place) const;

private:
    std::string path_;
};

// Where a window of `size` opens: at `saved` when it lies there wholly on the `screens`, else
// centred in `fallback`.
QPoint openingPlace(const std::optional<QPoint>& saved, QSize size, const QList<QRect>& screens,
                    const QRect& fallback);

} // namespace drevolk
