// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

namespace drevolk::test {

// The QTemporaryDir member makes the folder when the TempFolder is built.
TempFolder::TempFolder() = default;

std::string TempFolder::path() const
{
    return dir_.path().toStdString();
}

std::string TempFolder::file(const std::string& name) const
{
    // Only joins the strings: subfolders named in `name` are not created here.
    return path() + "/" + name;
}

std::string binaryFolder()
{
    // When the variable is set, even to an empty value, it wins over the test program's own
    // folder.
    if (const char* dir = std::getenv("DREVOLK_BIN_DIR"))
        return dir;
    return QCoreApplication::applicationDirPath().toStdString();
}

void copyConverterInto(const std::string& folder)
{
    // The copy overwrites existing files, so copying twice into one folder works. copy_file throws
    // when a built file is missing.
    for (const char* name : {"avf.dll", "avf-check.so"})
        std::filesystem::copy_file(binaryFolder() + "/" + name, folder + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
}

} // namespace drevolk::test
