// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace drevolk::test {

// Takes what the desktop's opener would be given, so no program starts.
class RecordingOpener : public QObject {
    Q_OBJECT
public:
    RecordingOpener()
    {
        for (const auto& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~RecordingOpener() override
    {
        for (const auto& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }

private:
    static QStringList schemes()
    {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }
};

} // namespace drevolk::test
