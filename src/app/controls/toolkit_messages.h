// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace drevolk {

// What the toolkit says on the console, where the program has an answer of its own. Its warning
// that $XDG_RUNTIME_DIR is unset is dropped: the program finds its own private folder. A toolkit
// that finds no display to open the window on would abort the program (status 134, after a page
// about reinstalling); instead one line says so, `beforeExit` runs and the program ends with
// status 1. One at a time, for the program's life.
class ToolkitMessages {
public:
    explicit ToolkitMessages(std::function<void()> beforeExit);
    ToolkitMessages(const ToolkitMessages&) = delete;
    ToolkitMessages& operator=(const ToolkitMessages&) = delete;
    ~ToolkitMessages();

    // The window's application is made: from now on a fatal message is the toolkit's own, and
    // the display warnings held back while it started are let through had there been any.
    void windowToolkitStarted();
};

} // namespace drevolk
