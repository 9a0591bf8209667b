// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/window_manager_close.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace drevolk {
namespace {

// Looks up an X11 atom by name, creating it when absent; a failed request gives XCB_ATOM_NONE.
std::uint32_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

} // namespace

// Off X11, no filter is installed and protocols_ is left unset, which the destructor checks before
// removing the filter.
WindowManagerClose::WindowManagerClose(QWidget& window, std::function<void()> leave)
    : window_(window), leave_(std::move(leave))
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    protocols_ = atom(x11->connection(), "WM_PROTOCOLS");
    deleteWindow_ = atom(x11->connection(), "WM_DELETE_WINDOW");
    qApp->installNativeEventFilter(this);
}

WindowManagerClose::~WindowManagerClose()
{
    if (protocols_ != XCB_ATOM_NONE)
        qApp->removeNativeEventFilter(this);
}

// Takes the window manager's close request for window_ only while a modal box runs, and turns it
// into leave_; at any other time, Qt handles the request as usual.
bool WindowManagerClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || QApplication::activeModalWidget() == nullptr)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as a window manager's close request is,
    // so it is masked off before the type is compared.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    // A WM_PROTOCOLS message names its protocol in the first data word; only WM_DELETE_WINDOW
    // aimed at window_ is taken.
    if (request->type != protocols_ || request->data.data32[0] != deleteWindow_ ||
        request->window != static_cast<xcb_window_t>(window_.effectiveWinId()))
        return false;
    // Left from the event loop, the box's own, once this event's handling is over.
    QTimer::singleShot(0, &window_, leave_);
    // Returning true consumes the event, so Qt does not also turn it into a close event for the
    // window.
    return true;
}

} // namespace drevolk
