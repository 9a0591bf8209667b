// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

namespace drevolk {

class Form1;

// The jobs that wait their turn, in order, each by its address; the user removes one, several or
// all, and each removed job ends cancelled. Not modal: the line moves on beneath it, and the list
// follows each change.
class WaitingList : public QDialog {
    Q_OBJECT
public:
    WaitingList(Form1& form, QWidget* parent);

    QListWidget& jobs() { return jobs_; }
    QPushButton& removeButton() { return remove_; }
    QPushButton& removeAllButton() { return removeAll_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    void removeSelected();

    Form1& form_;
    QListWidget jobs_{this};
    QPushButton remove_{tr("&Remove"), this};
    QPushButton removeAll_{tr("Remove &all"), this};
    QPushButton close_{tr("&Close"), this};
};

} // namespace drevolk
