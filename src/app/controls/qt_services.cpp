// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/qt_services.h"

#include "common/text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

namespace drevolk {
namespace {

QMessageBox::Icon iconOf(MessageStyle style)
{
    switch (style) {
    case MessageStyle::Critical:
        return QMessageBox::Critical;
    case MessageStyle::Warning:
        return QMessageBox::Warning;
    case MessageStyle::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Server text reaches these boxes, so it shows as it is, never as markup or links; the line breaks
// the program writes (CR LF, and the lone CR that ends a header block) stay line breaks.
QString boxText(const std::string& text)
{
    QString shown = toDisplayText(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace

void QtMessageBox::show(const std::string& text, MessageStyle style, const std::string& title)
{
    QMessageBox box(iconOf(style), toDisplayText(title), QString(), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setText(boxText(text));
    box.exec();
}

void QtEventPump::processEvents()
{
    QCoreApplication::processEvents();
}

bool QtDesktopOpener::openFolder(const std::string& folder)
{
    const QByteArray path(folder.data(), static_cast<qsizetype>(folder.size()));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path)));
}

bool QtDesktopOpener::openUrl(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

} // namespace drevolk
