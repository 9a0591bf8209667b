// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/hand_over_message.h"

#include "common/text.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace drevolk {
namespace {

// Every message line starts with this verb; finish() accepts it either alone or followed by a
// blank and the escaped address.
constexpr std::string_view Verb = "open";
// Taken is a whole answer line, line end included, but Refused is only the prefix before the
// reason, so readHandOverAnswer compares the first whole and the second by its start.
constexpr std::string_view Taken = "ok\n";
constexpr std::string_view Refused = "no ";
constexpr std::string_view XdgActivationTokenName = "XDG_ACTIVATION_TOKEN";
constexpr std::string_view StartupIdName = "DESKTOP_STARTUP_ID";
// The escape byte escapes itself too, so an address such as "a%b" travels as "a%25b" and cannot be
// read back two ways.
constexpr char Escape = '%';
// The verb, a blank, the longest address with each byte escaped, then both tokens, each after a tab
// and its name.
constexpr std::size_t MaxLineBytes = Verb.size() + 1 + 3 * MaxAddressBytes +
                                     (1 + XdgActivationTokenName.size() + 1 + MaxTokenBytes) +
                                     (1 + StartupIdName.size() + 1 + MaxTokenBytes);

bool fitsToken(std::string_view token)
{
    // An empty token is refused because Activation uses empty to mean "none given": addToken skips
    // it, and takeToken relies on emptiness to notice a name that comes twice.
    return !token.empty() && token.size() <= MaxTokenBytes && !holdsControlCharacter(token);
}

std::string tokenOfThisStart(std::string_view name)
{
    // getenv needs a NUL-terminated name, which a string_view need not be, so a std::string is
    // made for the call.
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr && fitsToken(value) ? std::string(value) : std::string();
}

void addToken(std::string& line, std::string_view name, const std::string& token)
{
    if (token.empty())
        return;
    line += '\t';
    line += name;
    line += '=';
    line += token;
}

bool needsEscape(char c)
{
    return c == Escape || isControlCharacter(c);
}

std::string escaped(std::string_view address)
{
    // Only upper-case digits are written, matching hexDigit, which accepts nothing else.
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string line;
    for (const char c : address) {
        if (!needsEscape(c)) {
            line += c;
            continue;
        }
        // The cast to unsigned char keeps bytes above 0x7F from turning negative before the shift;
        // a newline (0x0A), for example, becomes "%0A".
        const auto byte = static_cast<unsigned char>(c);
        line += Escape;
        line += Digits[byte >> 4];
        line += Digits[byte & 0xF];
    }
    return line;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lower-case hex is refused, so each escaped byte has exactly one spelling.
    return -1;
}

// The address `field` stands for; nothing when it is not what escaped() writes.
std::optional<std::string> unescaped(std::string_view field)
{
    std::string address;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A raw control character cannot come from escaped(), so it marks a line from some other
        // writer.
        if (isControlCharacter(field[i]))
            return std::nullopt;
        if (field[i] != Escape) {
            address += field[i];
            continue;
        }
        // Two hex digits must follow: for the field "%4", size is 2 and i + 2 is 2, so it is
        // refused.
        if (i + 2 >= field.size())
            return std::nullopt;
        const int high = hexDigit(field[i + 1]);
        const int low = hexDigit(field[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const char c = static_cast<char>(high << 4 | low);
        // A byte that escaped() leaves plain, such as "%41" for 'A', is refused, which keeps the
        // decoding one-to-one.
        if (!needsEscape(c))
            return std::nullopt;
        address += c;
        // This skips the two hex digits; the loop's ++i then steps past the second one.
        i += 2;
    }
    return address;
}

} // namespace

bool fitsHandOver(std::string_view address)
{
    // The limit applies to the unescaped address; its escaped form may be up to three times
    // longer, which MaxLineBytes allows for.
    return address.size() <= MaxAddressBytes;
}

Activation activationOfThisStart()
{
    return {tokenOfThisStart(XdgActivationTokenName), tokenOfThisStart(StartupIdName)};
}

std::string handOverMessage(const std::optional<std::string>& address, const Activation& activation)
{
    std::string line(Verb);
    if (address)
        line += ' ' + escaped(*address);
    addToken(line, XdgActivationTokenName, activation.xdgActivationToken);
    addToken(line, StartupIdName, activation.startupId);
    return line + '\n';
}

std::string handOverAnswer(const std::optional<std::string>& refusal)
{
    if (!refusal)
        return std::string(Taken);
    // The reason is cut so that prefix, reason and line end fit MaxAnswerBytes: at most 256 - 3 -
    // 1 = 252 bytes. Control characters are blanked so that no newline inside it can end the line
    // early.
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
    // Once the state is decided, later bytes are ignored and the same state is returned.
    if (state_ != State::Incomplete)
        return state_;
    const auto end = bytes.find('\n');
    if (end == std::string_view::npos) {
        // Bytes without a line end are buffered only while the total stays within MaxLineBytes.
        if (line_.size() + bytes.size() > MaxLineBytes)
            return state_ = State::Invalid;
        line_.append(bytes);
        return state_;
    }
    // A peer that says more than one line is not one of ours.
    if (end + 1 != bytes.size() || line_.size() + end > MaxLineBytes)
        return state_ = State::Invalid;
    // The newline itself is not stored, so finish() sees the bare line.
    line_.append(bytes.substr(0, end));
    return finish();
}

HandOverReader::State HandOverReader::finish()
{
    std::string_view line = line_;
    const auto tokens = line.find('\t');
    if (tokens != std::string_view::npos) {
        std::string_view fields = line.substr(tokens + 1);
        line = line.substr(0, tokens);
        for (;;) {
            const auto end = fields.find('\t');
            // substr(0, npos) yields the rest, so the last field is checked before the break. An
            // empty field, from two tabs in a row or a trailing tab, has no '=' and invalidates
            // the message.
            if (!takeToken(fields.substr(0, end)))
                return state_ = State::Invalid;
            if (end == std::string_view::npos)
                break;
            fields.remove_prefix(end + 1);
        }
    }
    if (line == Verb)
        return state_ = State::Complete;
    // This rejects, for example, "opener", which starts with the verb but has no blank after it.
    // "open " decodes to an empty address, which is distinct from none.
    if (!line.starts_with(Verb) || line.size() == Verb.size() || line[Verb.size()] != ' ')
        return state_ = State::Invalid;
    std::optional<std::string> address = unescaped(line.substr(Verb.size() + 1));
    if (!address || !fitsHandOver(*address))
        return state_ = State::Invalid;
    address_ = std::move(address);
    return state_ = State::Complete;
}

// NAME=TOKEN, each name at most once.
bool HandOverReader::takeToken(std::string_view field)
{
    const auto equals = field.find('=');
    if (equals == std::string_view::npos)
        return false;
    const std::string_view name = field.substr(0, equals);
    const std::string_view token = field.substr(equals + 1);
    // Only the two known names are kept; any other name invalidates the whole message.
    std::string* kept = name == XdgActivationTokenName ? &activation_.xdgActivationToken
                        : name == StartupIdName        ? &activation_.startupId
                                                       : nullptr;
    // A slot that is already filled means this name came a second time.
    if (kept == nullptr || !kept->empty() || !fitsToken(token))
        return false;
    *kept = std::string(token);
    return true;
}

} // namespace drevolk
