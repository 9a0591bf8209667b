// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/qt_services.h"

#include "common/text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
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
    // CR LF is replaced before the lone CR, so "a\r\nb" shows as "a\nb" and not as "a\n\nb".
    QString shown = toDisplayText(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// What xdg-open's exit status means, as its manual gives it.
std::string whyFolderOpenerFailed(int status)
{
    switch (status) {
    case 2:
        return "the folder is not there";
    case 3:
        return "no program to show folders was found";
    default:
        return "the program that shows folders failed (xdg-open ended with status " +
               std::to_string(status) + ")";
    }
}

} // namespace

void QtMessageBox::show(const std::string& text, MessageStyle style, const std::string& title)
{
    // The title is made display text here; the body is set only after plain-text format is chosen,
    // so it is never read as markup. If no parent window has been given yet, the box is a window
    // of its own.
    QMessageBox box(iconOf(style), toDisplayText(title), QString(), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setText(boxText(text));
    // Blocks in the box's own event loop until OK is pressed.
    box.exec();
}

void QtEventPump::processEvents()
{
    QCoreApplication::processEvents();
}

QtDesktopOpener::~QtDesktopOpener()
{
    // With each opener's signals cut, neither handler below can call `failed` while `running_` is
    // being destroyed.
    for (QProcess* opener : running_.findChildren<QProcess*>())
        opener->disconnect();
}

void QtDesktopOpener::openFolder(const std::string& folder,
                                 std::function<void(const std::string& why)> failed)
{
    const QByteArray path(folder.data(), static_cast<qsizetype>(folder.size()));
    // Parented to `running_` so the destructor can find every opener still alive; each one deletes
    // itself once it finishes or fails to start.
    auto* opener = new QProcess(&running_);
    opener->setProgram(QStringLiteral("xdg-open"));
    // As a file address, which xdg-open takes whatever the bytes of the name.
    opener->setArguments(
        {QString::fromLatin1(QUrl::fromLocalFile(QFile::decodeName(path)).toEncoded())});
    // With input from the null device, xdg-open can never wait on the program's input.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int status, QProcess::ExitStatus how) {
                         // Deferred deletion, because this runs inside the opener's own signal.
                         opener->deleteLater();
                         if (how == QProcess::CrashExit)
                             failed("xdg-open, which shows folders, ended abnormally");
                         else if (status != 0)
                             failed(whyFolderOpenerFailed(status));
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         // Only a failed start ends without `finished`; any other error is
                         // followed by `finished`, which reports a crash or a nonzero status.
                         if (error != QProcess::FailedToStart)
                             return;
                         opener->deleteLater();
                         failed("xdg-open, which shows folders, could not be started");
                     });
    opener->start();
}

bool QtDesktopOpener::openUrl(const std::string& url)
{
    // The text is read as UTF-8; the result says only whether the desktop accepted the address.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

} // namespace drevolk
