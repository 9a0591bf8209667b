// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

class QWidget;

namespace drevolk {

// The window manager's close while a box of the window is up. The toolkit drops a close sent to a
// window that a modal box blocks, yet a close is never refused: on X11 the manager's request is
// taken from the connection before the toolkit sees it, and the program leaves by `leave`.
// Installed for as long as it lives; without a box up the toolkit's own close runs.
class WindowManagerClose : public QAbstractNativeEventFilter {
public:
    WindowManagerClose(QWidget& window, std::function<void()> leave);
    WindowManagerClose(const WindowManagerClose&) = delete;
    WindowManagerClose& operator=(const WindowManagerClose&) = delete;
    ~WindowManagerClose() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& window_;
    std::function<void()> leave_;
    // The X11 names of the manager's request; 0 where there is no X11 connection.
    std::uint32_t protocols_ = 0;
    std::uint32_t deleteWindow_ = 0;
};

} // namespace drevolk
