// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/hand_over_message.h"

#include "common/text.h"

#include <algorithm>

namespace drevolk {
namespace {

constexpr std::string_view Verb = "open";
constexpr std::string_view Taken = "ok\n";
constexpr std::string_view Refused = "no ";
// The verb, a blank, the longest address.
constexpr std::size_t MaxLineBytes = Verb.size() + 1 + MaxAddressBytes;

} // namespace

bool fitsHandOver(std::string_view address)
{
    return address.size() <= MaxAddressBytes &&
           std::none_of(address.begin(), address.end(), isControlCharacter);
}

std::string handOverMessage(const std::optional<std::string>& address)
{
    std::string line(Verb);
    if (address)
        line += ' ' + *address;
    return line + '\n';
}

std::string handOverAnswer(const std::optional<std::string>& refusal)
{
    if (!refusal)
        return std::string(Taken);
    std::string reason = refusal->substr(0, MaxAnswerBytes - Refused.size() - 1);
    std::replace_if(reason.begin(), reason.end(), isControlCharacter, ' ');
    return std::string(Refused) + reason + '\n';
}

HandOverReply readHandOverAnswer(std::string_view line)
{
    if (line == Taken)
        return {HandOverReply::Kind::Taken, {}};
    if (line.size() <= MaxAnswerBytes && line.starts_with(Refused) && line.ends_with('\n')) {
        const std::string_view reason =
            line.substr(Refused.size(), line.size() - Refused.size() - 1);
        if (!reason.empty() && std::none_of(reason.begin(), reason.end(), isControlCharacter))
            return {HandOverReply::Kind::Refused, std::string(reason)};
    }
    return {};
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
