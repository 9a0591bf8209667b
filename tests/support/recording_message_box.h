// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/message_box.h"

#include <functional>
#include <string>
#include <vector>

namespace drevolk::test {

// Records each box instead of showing it; `whileShown` runs as if during the box's modal loop.
class RecordingMessageBox : public MessageBox {
public:
    struct Shown {
        std::string text;
        MessageStyle style;
        std::string title;
    };

    void show(const std::string& text, MessageStyle style, const std::string& title) override
    {
        shown.push_back({text, style, title});
        if (whileShown)
            whileShown(shown.back());
    }

    std::vector<Shown> shown;
    std::function<void(const Shown&)> whileShown;
};

} // namespace drevolk::test
