// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace drevolk::test {

// Answers every box of the real window with OK as soon as it is up, and keeps what each said.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&look_, &QTimer::timeout, &look_, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.append(box->text());
                titles.append(box->windowTitle());
                box->done(QMessageBox::Ok);
            }
        });
        look_.start(20);
    }

    QStringList texts;
    QStringList titles;

private:
    QTimer look_;
};

} // namespace drevolk::test
