// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/toolkit_messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace drevolk {
namespace {

// A message held back during start, kept with its category so windowToolkitStarted can pass it on
// later.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The handler's state; it lives behind a file-level pointer because qInstallMessageHandler takes a
// plain function.
struct Filter {
    // The handler installed before this one, which gets every message that is neither dropped nor
    // held.
    QtMessageHandler previous = nullptr;
    std::function<void()> beforeExit;
    bool starting = true;
    // The platform's own words while the window's application is made: told only if it starts.
    std::vector<HeldMessage> held;
};

// Set by the constructor and cleared by the destructor; handle reads it unchecked, so handle must
// only run while a ToolkitMessages exists.
Filter* filter = nullptr;

// WAYLAND_DISPLAY is tried before DISPLAY, and a variable that is set but empty counts as unset.
std::string displayName()
{
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

// Ends the process with status 1. Because _exit skips atexit handlers and static destructors,
// beforeExit and the stderr flush run by hand first.
[[noreturn]] void endForWantOfDisplay()
{
    const std::string display = displayName();
    if (display.empty()) {
        std::fputs("drevolk: there is no display to open the window on (DISPLAY is not set)\n",
                   stderr);
    }
    else {
        // The platform's first word is the one about the display; later ones are about plugins.
        std::string why;
        for (const HeldMessage& message : filter->held) {
            // The first held message from a qt.qpa category is given as the reason.
            if (message.category.startsWith("qt.qpa")) {
                why = message.text.toStdString();
                break;
            }
        }
        // With display :0 and a reason, the line ends "on display :0 (" plus the reason and ")";
        // without a reason, it ends at the display name.
        std::fprintf(stderr, "drevolk: the window cannot be opened on display %s%s\n",
                     display.c_str(), why.empty() ? "" : (" (" + why + ")").c_str());
    }
    if (filter->beforeExit)
        filter->beforeExit();
    std::fflush(stderr);
    _exit(1);
}

// Runs for every toolkit message. The XDG_RUNTIME_DIR warning is always dropped. During start, a
// fatal message ends the program and qt.qpa messages are held; everything else goes to the
// previous handler.
void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (filter->starting) {
        // During start, any fatal message is taken as the display failure, whatever its text.
        if (type == QtFatalMsg)
            endForWantOfDisplay();
        if (context.category && QByteArray(context.category).startsWith("qt.qpa")) {
            filter->held.push_back({type, context.category, text});
            return;
        }
    }
    filter->previous(type, context, text);
}

} // namespace

ToolkitMessages::ToolkitMessages(std::function<void()> beforeExit)
{
    filter = new Filter{nullptr, std::move(beforeExit), true, {}};
    // Installed only after the filter exists, since handle reads it for any message.
    filter->previous = qInstallMessageHandler(handle);
}

ToolkitMessages::~ToolkitMessages()
{
    // The previous handler is restored before the filter is freed, so handle is never reached with
    // a null filter.
    qInstallMessageHandler(filter->previous);
    delete std::exchange(filter, nullptr);
}

void ToolkitMessages::windowToolkitStarted()
{
    // From here on, fatal and qt.qpa messages go straight to the previous handler.
    filter->starting = false;
    // exchange empties the held list, so a second call passes nothing on.
    for (const HeldMessage& message : std::exchange(filter->held, {})) {
        // Only the category survives the holding; file, line and function are lost.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        filter->previous(message.type, context, message.text);
    }
}

} // namespace drevolk
