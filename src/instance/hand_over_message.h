// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a later start says to the running window: one line, "open" alone or "open ADDRESS"; the
// window answers "ok" once it has taken it.
namespace drevolk {

// Longer than any address a web server takes on its request line.
inline constexpr std::size_t MaxAddressBytes = 8192;
inline constexpr std::string_view HandOverAnswer = "ok\n";

// An address fits the line when it is short enough and holds no control character.
bool fitsHandOver(std::string_view address);

// The line for `address`, which must fit; for none, the window is only brought up.
std::string handOverMessage(const std::optional<std::string>& address);

// Reads one message from bytes as they arrive, and never holds more than one message's worth.
class HandOverReader {
public:
    enum class State { Incomplete, Complete, Invalid };

    // Takes the next bytes that arrived; once the message is complete or invalid, it takes no more.
    State take(std::string_view bytes);
    State state() const { return state_; }
    // The address the complete message carried, if any.
    const std::optional<std::string>& address() const { return address_; }

private:
    State finish();

    std::string line_;
    State state_ = State::Incomplete;
    std::optional<std::string> address_;
};

} // namespace drevolk
