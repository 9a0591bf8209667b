// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace drevolk {

class MainWindow;

// Lets assistive technology see the skinned window as controls: the pictures as buttons and a
// link that can be pressed, the drawn progress bar with its value, the status line as a status
// bar. Installed once for the whole program.
void installAccessibleControls();

// The roles and the names a screen reader says for the window's controls.
void describeControls(MainWindow& window);

} // namespace drevolk
