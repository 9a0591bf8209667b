// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/file_view.h"

#include <QDir>
#include <QFile>

namespace drevolk::test {

QStringList entriesOf(const std::string& folder)
{
    // Hidden and System make dot-files such as ".~a.flv.part" appear, while NoDotAndDotDot leaves
    // out "." and "..".
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

std::string contentOf(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // A missing or unreadable file gives "(missing)", which keeps it apart from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
}

void writeFile(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    // If the file cannot be opened, nothing is written and no error is reported.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

} // namespace drevolk::test
