// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "instance/hand_over_message.h"

#include <QWindow>
#include <cstdint>
#include <string_view>

namespace drevolk {

// Asks the desktop to give `window` the keyboard for a later start, with that start's token where
// the desktop's focus-stealing prevention wants one: on Wayland its xdg-activation token, on X11
// its startup id, which also ends the launch feedback the desktop shows for that start.
void requestActivation(QWindow& window, const Activation& activation);

// The X server time of the user's action that launched a start, which a startup id carries after
// "_TIME"; 0, the X server's "now", when it carries none.
std::uint32_t startupTime(std::string_view startupId);

} // namespace drevolk
