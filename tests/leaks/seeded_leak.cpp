// SPDX-License-Identifier: GPL-3.0-or-later
// seeded_leak: loses a block it made itself and exits 0, so that the sanitized tests can show that
// a leak of ours is caught.
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// Out of line, so that the leak's stack holds a frame of ours by name.
[[gnu::noinline]] void loseABlock()
{
    auto block = std::make_unique<char[]>(96);
    std::snprintf(block.get(), 96, "made by seeded_leak");
    static_cast<void>(block.release());
}

} // namespace

int main()
{
    // On a thread that has ended, whose stack the leak check no longer reads: a stale copy of the
    // pointer on a live stack would keep the block reachable.
    std::thread(loseABlock).join();
    return 0;
}
