// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTemporaryDir>
#include <string>

namespace drevolk::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();
    std::string path() const;
    std::string file(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

// The folder of the built programs (drevolk, avf.dll, helper programs).
std::string binaryFolder();

// Copies the built converter, avf.dll and the checking module it loads from beside itself, into
// `folder`.
void copyConverterInto(const std::string& folder);

} // namespace drevolk::test
