// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/drevolk_application.h"
#include "app/controls/qt_services.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// What the modal box showed, read while it is open, before it is closed.
struct ShownBox {
    // The defaults are AutoText, so if no box is ever found, the PlainText expectations fail
    // instead of passing.
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString text;
    QString title;
};

// show blocks in a modal loop, so a 10 ms timer polls the top-level widgets from inside that loop,
// reads the visible box and closes it with Ok, which lets show return.
ShownBox showAndRead(const std::string& text)
{
    ShownBox shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
            shown.boxFormat = box->textFormat();
            // The label is looked up by object name; when it is not found, text and labelFormat
            // keep their defaults.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label != nullptr) {
                shown.labelFormat = label->textFormat();
                shown.text = label->text();
            }
            shown.title = box->windowTitle();
            box->done(QMessageBox::Ok);
        }
    });
    poll.start(10);
    QtMessageBox().show(text, MessageStyle::Warning, "Error");
    return shown;
}

TEST(MessageBoxText, ServerTextShowsLiterallyWithItsLineBreaks)
{
    // The input has markup and CRLF endings; the expected text keeps the tags literal, turns each
    // \r\n into \n, and turns the lone final \r into \n.
    const ShownBox shown = showAndRead("404 <b>Not</b> <a href=\"http://x/\">Found</a>\r\n"
                                       "HTTP/1.1 404 <b>Not</b> Found\r\nA: <i>b</i>\r\n\r");
    EXPECT_EQ(shown.boxFormat, Qt::PlainText);
    EXPECT_EQ(shown.labelFormat, Qt::PlainText);
    EXPECT_EQ(shown.title, QStringLiteral("Error"));
    EXPECT_EQ(shown.text, QStringLiteral("404 <b>Not</b> <a href=\"http://x/\">Found</a>\n"
                                         "HTTP/1.1 404 <b>Not</b> Found\nA: <i>b</i>\n\n"));
}

TEST(MessageBoxText, EveryLabelOfTheWindowIsPlainText)
{
    TempFolder appFolder;
    // Builds the whole application window in a temporary folder so that every QLabel in it can be
    // checked.
    DrevolkApplication program(appFolder.path());
    const QList<QLabel*> labels = program.window().findChildren<QLabel*>();
    // At least three labels must exist, so the loop cannot pass vacuously on an empty list.
    ASSERT_GE(labels.size(), 3) << "the status bar, the title and the second status";
    for (const QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->metaObject()->className();
}

} // namespace
} // namespace drevolk::test
