// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <string>

namespace drevolk::test {

// Every entry of `folder`, hidden ones included, sorted by name.
QStringList entriesOf(const std::string& folder);
// The bytes of the file at `path`, or "(missing)".
std::string contentOf(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

} // namespace drevolk::test
