// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/check_loader.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace drevolk {

std::unique_ptr<SoundFollower> startSoundCheck(const FollowRequest& request, std::string& error)
{
    std::error_code unreadable;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", unreadable);
    if (unreadable) {
        error = "cannot find the checking module: " + unreadable.message();
        return nullptr;
    }
    const std::string path = (program.parent_path() / CheckModuleName).string();
    // Never unloaded: the follower's code lives there.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto follow = module != nullptr
                            ? reinterpret_cast<FollowSound>(::dlsym(module, FollowSoundSymbol))
                            : nullptr;
    if (follow == nullptr) {
        const char* why = ::dlerror();
        error = "cannot load the checking module: " + std::string(why != nullptr ? why : path);
        return nullptr;
    }
    return std::unique_ptr<SoundFollower>(follow(request));
}

} // namespace drevolk
