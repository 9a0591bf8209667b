// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace drevolk {

// The private folder of this user where the running window's socket and lock live.
struct InstanceFolder {
    // Empty when there is none that is safe to use; `problem` then says why.
    std::string path;
    std::string problem;
};

// $XDG_RUNTIME_DIR when it is set to an absolute path of a folder of this user that no one else may
// write to. Otherwise "drevolk-UID" in $TMPDIR (else /tmp), made for this user alone and used only
// while it stays a folder of this user that no one else may enter.
InstanceFolder instanceFolder();

} // namespace drevolk
