// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace drevolk {

class Form1;
class QtTextBox;

// Text pasted or dropped into the address box that holds several addresses goes to the line, one
// job each, rather than into the box, which holds one address at most. One address lands in the
// box as typed, without the line ends around it.
class AddressBoxPaste : public QObject {
    Q_OBJECT
public:
    AddressBoxPaste(QtTextBox& box, Form1& form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the text was taken here, and the box must not take it itself.
    bool take(const QString& text);
    // Whatever way a line end still reached the box (its own menu, say), it does not stay there.
    void splitEdited(const QString& text);

    QtTextBox& box_;
    Form1& form_;
};

} // namespace drevolk
