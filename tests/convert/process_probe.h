// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace drevolk::test {

// Writes an executable "/bin/sh" script `name` (avf.dll unless told) into `folder`. In the body,
// $here is the script's folder.
void writeShellScript(const std::string& folder, const std::string& body,
                      const std::string& name = "avf.dll");
// A line for a script body: records a pid ($$, $!) in the file `name` of $here, all at once.
std::string recordPid(const std::string& pid, const std::string& name);
// A line for a script body: waits until the file `name` exists in $here.
std::string waitForFile(const std::string& name);
void touchFile(const std::string& path);

// Runs the event loop until `condition` holds; false after `timeoutMs`.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);
// The pid a script recorded in `file`, once it is there.
std::optional<pid_t> waitForPid(const std::string& file);
// Ended: gone, or a zombie (its descriptors are closed, it is only waiting to be collected).
bool processEnded(pid_t pid);
bool processGone(pid_t pid);
int openDescriptorCount();
// The names of this process's descendants, zombies included.
std::multiset<std::string> descendantNames();
std::vector<pid_t> descendantsNamed(const std::string& name);

} // namespace drevolk::test
