// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/window_keyboard.h"

#include "app/controls/main_window.h"

#include <QShortcut>

namespace drevolk {

void setUpKeyboard(MainWindow& window)
{
    // Taken by Tab only: a click keeps the focus where it was and draws no mark.
    QWidget* const order[] = {&window.txturl(),   &window.command1(),         &window.cmdCancel(),
                              &window.Command5(), &window.Image3(),           &window.Image2(),
                              &window.Image1(),   &window.SB1().secondPanel()};
    for (QWidget* control : order)
        if (control != &window.txturl())
            control->setFocusPolicy(Qt::TabFocus);
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    auto* escape = new QShortcut(Qt::Key_Escape, &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, [&window] {
        if (window.form().jobRuns() && window.cmdCancel().isEnabled())
            window.cmdCancel().press();
    });
}

} // namespace drevolk
