// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/check_loader.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace drevolk {

namespace {

// Builds the module's path from the link /proc/self/exe, so the module is looked for beside the
// running program wherever it was started from: a program at /a/b/prog gives /a/b/avf-check.so. On
// failure `error` gets the reason and nothing is returned.
std::optional<std::string> modulePath(std::string& error)
{
    std::error_code unreadable;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", unreadable);
    if (unreadable) {
        error = "cannot find the checking module: " + unreadable.message();
        return std::nullopt;
    }
    return (program.parent_path() / CheckModuleName).string();
}

// The module's entry called `name`; null with `error` set when the module cannot be loaded.
void* moduleEntry(const char* name, std::string& error)
{
    const auto path = modulePath(error);
    if (!path)
        return nullptr;
    // Never unloaded: the follower's code lives there.
    void* module = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlsym is asked only when dlopen succeeded; dlerror then gives whichever of the two failed,
    // and the path stands in when it has no message.
    void* entry = module != nullptr ? ::dlsym(module, name) : nullptr;
    if (entry == nullptr) {
        const char* why = ::dlerror();
        error = "cannot load the checking module: " + std::string(why != nullptr ? why : *path);
    }
    return entry;
}

} // namespace

// Only asks whether the file can be read, without loading it.
std::optional<std::string> findCheckModule()
{
    std::string error;
    const auto path = modulePath(error);
    if (!path)
        return error;
    if (::access(path->c_str(), R_OK) != 0)
        return "cannot load the checking module: " + *path + ": " + std::strerror(errno);
    return std::nullopt;
}

MeasureSource moduleSourceMeasure(std::string& error)
{
    // The entry's address is used as a MeasureSource; a null entry gives a null function.
    return reinterpret_cast<MeasureSource>(moduleEntry(MeasureSourceSymbol, error));
}

std::unique_ptr<SoundFollower> startSoundCheck(const FollowRequest& request, std::string& error)
{
    const auto follow = reinterpret_cast<FollowSound>(moduleEntry(FollowSoundSymbol, error));
    if (follow == nullptr)
        return nullptr;
    // The follower the module returns is owned from here on; the module stays loaded, so its code
    // remains callable.
    return std::unique_ptr<SoundFollower>(follow(request));
}

} // namespace drevolk
