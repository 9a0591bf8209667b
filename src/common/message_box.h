// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace drevolk {

enum class MessageStyle { Critical = 16, Warning = 48, Information = 64 };

// A modal message: show() returns when the user has closed it.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(const std::string& text, MessageStyle style, const std::string& title) = 0;
};

} // namespace drevolk
