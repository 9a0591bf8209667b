// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a later start says to the running window: one line, "open" alone or "open ADDRESS", then
// for each token the desktop gave that start a tab and NAME=TOKEN. In the address, "%" and each
// control character are written as "%" and two hex digits, so any address fits on the line and the
// window judges it as it judges one typed in. The window answers with one line too: "ok" once the
// address is in its line (or, without one, once it has come up), or "no " and why it refused the
// address.
namespace drevolk {

// Longer than any address a web server takes on its request line.
inline constexpr std::size_t MaxAddressBytes = 8192;
// Far longer than the tokens desktops make.
inline constexpr std::size_t MaxTokenBytes = 1024;
// The longest answer line, its line end included.
inline constexpr std::size_t MaxAnswerBytes = 256;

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

// What lets the running window come forward for a later start, which the desktop gave that start
// when it launched it: the xdg-activation token (Wayland) and the startup id (X11); empty when
// it gave none.
struct Activation {
    std::string xdgActivationToken;
    std::string startupId;
    bool operator==(const Activation&) const = default;
};

// What a later start hands over.
struct HandOver {
    // Empty when the window is only to come up.
    std::optional<std::string> address;
    Activation activation;
};

// An address fits the line when it is short enough.
bool fitsHandOver(std::string_view address);

// This start's tokens, from XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID; a token that does not
// fit the line (too long, or a control character in it) is left out.
Activation activationOfThisStart();

// The line for `address`, which must fit; for none, the window is only brought up.
std::string handOverMessage(const std::optional<std::string>& address,
                            const Activation& activation = {});

// Reads one message from bytes as they arrive, and never holds more than one message's worth.
class HandOverReader {
public:
    enum class State { Incomplete, Complete, Invalid };

    // Takes the next bytes that arrived; once the message is complete or invalid, it takes no more.
    State take(std::string_view bytes);
    State state() const { return state_; }
    // The address the complete message carried, if any.
    const std::optional<std::string>& address() const { return address_; }
    // The tokens the complete message carried.
    const Activation& activation() const { return activation_; }

private:
    State finish();
    bool takeToken(std::string_view field);

    std::string line_;
    State state_ = State::Incomplete;
    std::optional<std::string> address_;
    Activation activation_;
};

} // namespace drevolk
