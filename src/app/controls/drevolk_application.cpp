// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/drevolk_application.h"

#include "common/download_folders.h"

#include <QCoreApplication>
#include <QTimer>

namespace drevolk {

DrevolkApplication::DrevolkApplication(const std::string& appFolder, int listeningSocket)
    : jobLog_(JobLog::defaultPath()), lineStore_(LineStore::defaultPath(), jobLog_),
      components_(messageBox_),
      window_(components_.lend(),
              {appFolder, DownloadFolders::forProgram(appFolder), jobLog_, lineStore_},
              messageBox_),
      inbox_(window_, listeningSocket)
{
    // However the program is made to quit (the session's end, say), it leaves by the one road out,
    // which keeps its jobs; a window already closed has taken it, and it is taken once.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window_, [this] {
        window_.form().Form_QueryUnload();
        window_.form().Form_Unload();
    });
}

void DrevolkApplication::start(const std::optional<std::string>& address)
{
    window_.form().Form_Load();
    // The program's own address has no one else to hear why it was refused.
    if (const std::optional<std::string> refusal = inbox_.take(address))
        QTimer::singleShot(0, &window_, [this, text = *refusal] {
            messageBox_.show(text, MessageStyle::Critical, "Error");
        });
}

} // namespace drevolk
