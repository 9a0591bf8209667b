// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <cstdlib>

namespace drevolk::test {

TempFolder::TempFolder() = default;

std::string TempFolder::path() const
{
    return dir_.path().toStdString();
}

std::string TempFolder::file(const std::string& name) const
{
    return path() + "/" + name;
}

std::string binaryFolder()
{
    if (const char* dir = std::getenv("DREVOLK_BIN_DIR"))
        return dir;
    return QCoreApplication::applicationDirPath().toStdString();
}

} // namespace drevolk::test
