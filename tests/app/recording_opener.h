// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/temp_folder.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace drevolk::test {

// Takes what the desktop's opener would be given, so no program of the desktop starts: addresses
// through the toolkit's handlers, folders through an xdg-open of ours first on the PATH, which
// ends with `folderStatus` (without one, there is no xdg-open at all).
class RecordingOpener : public QObject {
    Q_OBJECT
public:
    explicit RecordingOpener(std::optional<int> folderStatus = 0)
        : savedPath_(qgetenv("PATH")), record_(bin_.file("folders"))
    {
        for (const auto& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
        if (folderStatus) {
            const std::string opener = bin_.file("xdg-open");
            std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_
                                  << "'\nexit " << *folderStatus << "\n";
            std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
            qputenv("PATH", QByteArray::fromStdString(bin_.path()) + ':' + savedPath_);
        }
        else {
            qputenv("PATH", QByteArray::fromStdString(bin_.path()));
        }
    }
    ~RecordingOpener() override
    {
        qputenv("PATH", savedPath_);
        for (const auto& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // The folders xdg-open was given as file addresses, once `count` of them have come or `waitMs`
    // is over.
    QStringList folders(qsizetype count, int waitMs = 10000)
    {
        QStringList lines;
        // Fewer than `count` is an answer too: the caller compares.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                QFile file(QString::fromStdString(record_));
                lines = file.open(QIODevice::ReadOnly)
                            ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                            : QStringList();
                for (QString& line : lines)
                    line = QUrl::fromEncoded(line.toUtf8()).toLocalFile();
                return lines.size() >= count;
            },
            waitMs));
        return lines;
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }

private:
    static QStringList schemes()
    {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }

    TempFolder bin_;
    QByteArray savedPath_;
    std::string record_;
};

} // namespace drevolk::test
