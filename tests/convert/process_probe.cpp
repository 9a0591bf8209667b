// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/process_probe.h"

#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace drevolk::test {

void writeShellScript(const std::string& folder, const std::string& body, const std::string& name)
{
    const std::string path = folder + "/" + name;
    {
        std::ofstream script(path, std::ios::binary | std::ios::trunc);
        script << "#!/bin/sh\nhere=\"${0%/*}\"\n" << body << "\n";
    }
    ::chmod(path.c_str(), 0755);
}

// Writes to "name.part" and then renames it in the same folder, so a reader sees either no file or
// the whole pid. A half-written file would make waitForPid read 0. For example, recordPid("$$",
// "child") gives: echo $$ > "$here/child.part" && mv "$here/child.part" "$here/child".
std::string recordPid(const std::string& pid, const std::string& name)
{
    return "echo " + pid + " > \"$here/" + name + ".part\" && mv \"$here/" + name +
           ".part\" \"$here/" + name + "\"\n";
}

// Polls every 20 ms with no time limit; the script waits until the test creates the file.
std::string waitForFile(const std::string& name)
{
    return "while [ ! -e \"$here/" + name + "\" ]; do sleep 0.02; done\n";
}

void touchFile(const std::string& path)
{
    // An ofstream opened for output truncates, so an existing file is emptied and a missing one is
    // created.
    std::ofstream file(path);
}

// The condition is checked before any waiting, so one that already holds returns true at once.
// Between checks, qWait runs the event loop for about 10 ms.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

std::optional<pid_t> waitForPid(const std::string& file)
{
    if (!waitUntil([&] { return std::filesystem::exists(file); }))
        return std::nullopt;
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    // A file that is empty or holds no number leaves pid at 0, which is reported as no pid.
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

// /proc/<pid>/stat reads "pid (name) S …". The name may itself contain ')' or spaces, so the last
// ')' is found and the state letter is two characters after it. A missing or unreadable file
// counts as ended.
bool processEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::stringstream text;
    text << stat.rdbuf();
    const std::string line = text.str();
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size())
        return true;
    const char state = line[nameEnd + 2];
    return state == 'Z' || state == 'X';
}

// Unlike processEnded, a zombie still has its /proc entry, so it is not gone until it is
// collected.
bool processGone(pid_t pid)
{
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

int openDescriptorCount()
{
    int count = 0;
    // The iterator's own descriptor for /proc/self/fd is among the entries, so the count is only
    // meaningful when compared with another count.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

namespace {

// The first pass maps every numeric /proc entry to its parent pid and name. The second pass walks
// each process's chain of parents until it meets this process, reaches pid 1, or finds a parent
// that is missing from the map. For example, 500 → 400 → getpid() puts 500 in the result.
std::map<pid_t, std::string> descendants()
{
    std::map<pid_t, std::pair<pid_t, std::string>> processes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Skips entries such as "self" that are not pids.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        // A process that ends between the listing and the read leaves an empty line, which this
        // check skips.
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // close + 2 steps past ") " to the state field, which is followed by the parent pid.
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        processes[std::stoi(name)] = {parent, line.substr(open + 1, close - open - 1)};
    }
    std::map<pid_t, std::string> found;
    for (const auto& [pid, process] : processes) {
        // Stops at pid 1 and at 0, which stands for a parent that was not found.
        for (pid_t up = process.first; up > 1;) {
            if (up == ::getpid()) {
                found[pid] = process.second;
                break;
            }
            const auto parent = processes.find(up);
            up = parent == processes.end() ? 0 : parent->second.first;
        }
    }
    return found;
}

} // namespace

// A multiset, so two children with the same name both count.
std::multiset<std::string> descendantNames()
{
    std::multiset<std::string> names;
    for (const auto& [pid, name] : descendants())
        names.insert(name);
    return names;
}

// The pids of every descendant with exactly this name, zombies included.
std::vector<pid_t> descendantsNamed(const std::string& name)
{
    std::vector<pid_t> pids;
    for (const auto& [pid, each] : descendants())
        if (each == name)
            pids.push_back(pid);
    return pids;
}

} // namespace drevolk::test
