// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a later start says to the running window: one line, "open" alone or "open ADDRESS". The
// window answers with one line too: "ok" once the address is in its line (or, without one, once it
// has come up), or "no " and why it refused the address.
namespace drevolk {

// Longer than any address a web server takes on its request line.
inline constexpr std::size_t MaxAddressBytes = 8192;
// The longest answer line, its line end included.
inline constexpr std::size_t MaxAnswerBytes = 256;

// What a later start hands over.
struct HandOver {
    // Empty when the window is only to come up.
    std::optional<std::string> address;
};

// The window's answer line: taken when `refusal` is empty, else refused with that reason, made to
// fit one bounded line.
std::string handOverAnswer(const std::optional<std::string>& refusal);

// What an answer line (its line end included) says.
struct HandOverReply {
    enum class Kind { Taken, Refused, Garbled };
    Kind kind = Kind::Garbled;
    // Why the address was refused.
    std::string reason;
};
HandOverReply readHandOverAnswer(std::string_view line);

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
