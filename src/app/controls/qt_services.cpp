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

} // namespace

void QtMessageBox::show(const std::string& text, MessageStyle style, const std::string& title)
{
    QMessageBox box(iconOf(style), toDisplayText(title), toDisplayText(text), QMessageBox::Ok,
                    parent_);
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
