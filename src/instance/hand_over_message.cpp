// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/hand_over_message.h"

#include <algorithm>

namespace drevolk {
namespace {

constexpr std::string_view Verb = "open";
// The verb, a blank, the longest address.
constexpr std::size_t MaxLineBytes = Verb.size() + 1 + MaxAddressBytes;

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool fitsHandOver(std::string_view address)
{
    return address.size() <= MaxAddressBytes &&
           std::none_of(address.begin(), address.end(), isControl);
}

std::string handOverMessage(const std::optional<std::string>& address)
{
    std::string line(Verb);
    if (address)
        line += ' ' + *address;
    return line + '\n';
}

HandOverReader::State HandOverReader::take(std::string_view bytes)
{
    if (state_ != State::Incomplete)
        return state_;
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos) {
        if (line_.size() + bytes.size() > MaxLineBytes)
            return state_ = State::Invalid;
        line_.append(bytes);
        return state_;
    }
    // A peer that says more than one line is not one of ours.
    if (end + 1 != bytes.size() || line_.size() + end > MaxLineBytes)
        return state_ = State::Invalid;
    line_.append(bytes.substr(0, end));
    return finish();
}

HandOverReader::State HandOverReader::finish()
{
    const std::string_view line = line_;
    if (line == Verb)
        return state_ = State::Complete;
    if (!line.starts_with(Verb) || line.size() == Verb.size() || line[Verb.size()] != ' ')
        return state_ = State::Invalid;
    const std::string_view address = line.substr(Verb.size() + 1);
    if (!fitsHandOver(address))
        return state_ = State::Invalid;
    address_ = std::string(address);
    return state_ = State::Complete;
}

} // namespace drevolk
