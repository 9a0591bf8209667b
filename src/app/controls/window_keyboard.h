// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace drevolk {

class MainWindow;

// Tab and Shift+Tab go through the address box, DOWNLOAD, CANCEL, OPEN, the home-page link,
// minimise and quit; Escape presses CANCEL while a job runs. Each key reaches the handler the mouse
// would.
void setUpKeyboard(MainWindow& window);

} // namespace drevolk
