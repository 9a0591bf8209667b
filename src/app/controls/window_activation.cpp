// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/window_activation.h"

#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace drevolk {
namespace {

// Where the window manager reads what concerns windows: root-window properties and messages.
constexpr std::uint32_t RootEvents =
    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
// An application, not a pager or the user, asks for the window.
constexpr std::uint32_t FromApplication = 1;
// Startup notification messages go in pieces of this many bytes.
constexpr std::size_t StartupPiece = 20;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_client_message_event_t message(xcb_window_t window, xcb_atom_t type, std::uint8_t format)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = format;
    event.window = window;
    event.type = type;
    return event;
}

// A value of a startup notification message, quoted, with its quotes and backslashes escaped.
std::string quoted(std::string_view value)
{
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + '"';
}

// Tells the desktop that the start with `startupId` has its window: its launch feedback ends.
void endStartup(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                const std::string& startupId)
{
    const std::string text = "remove: ID=" + quoted(startupId);
    // Sent with its terminating NUL.
    const std::size_t length = text.size() + 1;
    xcb_atom_t type = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t following = atom(connection, "_NET_STARTUP_INFO");
    for (std::size_t at = 0; at < length; at += StartupPiece) {
        xcb_client_message_event_t event = message(window, type, 8);
        std::memcpy(event.data.data8, text.c_str() + at, std::min(StartupPiece, length - at));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        type = following;
    }
}

void activateOnX11(QWindow& window, const std::string& startupId)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        window.requestActivate();
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The manager reads the start's time from the id the window carries, and from the request.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_STARTUP_ID"),
                        atom(connection, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(startupId.size()), startupId.data());
    xcb_client_message_event_t request = message(id, atom(connection, "_NET_ACTIVE_WINDOW"), 32);
    request.data.data32[0] = FromApplication;
    request.data.data32[1] = startupTime(startupId);
    xcb_send_event(connection, 0, root, RootEvents, reinterpret_cast<const char*>(&request));
    endStartup(connection, root, id, startupId);
    xcb_flush(connection);
}

} // namespace

std::uint32_t startupTime(std::string_view startupId)
{
    const auto mark = startupId.rfind("_TIME");
    if (mark == std::string_view::npos)
        return 0;
    const std::string_view digits = startupId.substr(mark + 5);
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    return error == std::errc() && end != digits.data() ? time : 0;
}

void requestActivation(QWindow& window, const Activation& activation)
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QStringLiteral("wayland"))) {
        // Qt's Wayland window hands the compositor the token it finds here, once.
        if (!activation.xdgActivationToken.empty())
            qputenv("XDG_ACTIVATION_TOKEN",
                    QByteArray::fromStdString(activation.xdgActivationToken));
        window.requestActivate();
        return;
    }
    if (platform == QStringLiteral("xcb") && !activation.startupId.empty()) {
        activateOnX11(window, activation.startupId);
        return;
    }
    window.requestActivate();
}

} // namespace drevolk
