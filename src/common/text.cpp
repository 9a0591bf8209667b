// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text.h"

#include <QStringDecoder>
#include <algorithm>
#include <cctype>

namespace drevolk {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty `from` would match at every position and never advance, so the text comes back
    // unchanged.
    if (from.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    // Each search starts past the previous match, so matches never overlap: replacing "aa" in
    // "aaa" finds only the first pair and gives `to` followed by "a".
    for (auto hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, pos)) {
        result.append(text.substr(pos, hit - pos));
        result.append(to);
        pos = hit + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

std::size_t instr(std::string_view haystack, std::string_view needle, std::size_t start)
{
    // Position 0 is not a position; one past the end is allowed so an empty needle can match there
    // (size + 1), and anything further gives 0.
    if (start == 0 || start > haystack.size() + 1)
        return 0;
    const auto hit = haystack.find(needle, start - 1);
    return hit == std::string_view::npos ? 0 : hit + 1;
}

std::size_t instrNoCase(std::string_view haystack, std::string_view needle, std::size_t start)
{
    if (start == 0 || start > haystack.size() + 1)
        return 0;
    const auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    // The 0-based byte where the search begins.
    const auto from = haystack.begin() + static_cast<std::ptrdiff_t>(start - 1);
    const auto hit = std::search(from, haystack.end(), needle.begin(), needle.end(),
                                 [&](char a, char b) { return lower(a) == lower(b); });
    // std::search returns `from` for an empty needle, which is end() when `start` is one past the
    // end; only a non-empty needle reaching end() means no match.
    if (hit == haystack.end() && !needle.empty())
        return 0;
    return static_cast<std::size_t>(hit - haystack.begin()) + 1;
}

bool isControlCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are not control characters, so UTF-8 text passes.
    return byte < 0x20 || byte == 0x7F;
}

bool holdsControlCharacter(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), isControlCharacter);
}

QString toDisplayText(std::string_view bytes)
{
    // Stateless decoding judges these bytes alone; any invalid sequence sends the whole text to
    // Latin-1, where every byte becomes one character and nothing is dropped.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text = decoder.decode(view);
    if (!decoder.hasError())
        return text;
    return QString::fromLatin1(view);
}

std::string fromDisplayText(const QString& text)
{
    // toStdString gives the text as UTF-8 bytes.
    return text.toStdString();
}

} // namespace drevolk
