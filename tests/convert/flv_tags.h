// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drevolk::test {

// An FLV cut into its tags, to be edited by a test and written again.
struct FlvTag {
    static constexpr std::uint8_t Sound = 8;
    static constexpr std::uint8_t Picture = 9;
    static constexpr std::uint8_t Script = 18;

    std::uint8_t type = 0;
    // Milliseconds.
    std::uint32_t stamp = 0;
    std::string body;
    // Bytes that belong to no tag, written before this one.
    std::string strayBefore;
    // The trailer written after it, when not its size.
    std::optional<std::uint32_t> trailer;
};

struct Flv {
    // The file's header and the first "previous tag size".
    std::string opening;
    std::vector<FlvTag> tags;
};

Flv readFlv(const std::string& bytes);
std::string writeFlv(const Flv& flv);

} // namespace drevolk::test
