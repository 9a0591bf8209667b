// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/kept_download.h"

#include "common/umask.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace drevolk {

// The note is a small file beside the bytes, not an extended attribute of theirs: every file
// system the download folder may sit on (a memory stick's, a network share's) takes a file, and a
// file can be replaced in one step by a rename. It is written once per version of the file, and
// flushed only when the bytes are kept on purpose: a flush while the bytes stream in would wait
// for them all. A note torn by a power cut is refused, and the download starts over.

namespace {

constexpr std::string_view Prefix = ".~";
constexpr std::string_view BytesSuffix = ".part";
constexpr std::string_view NoteSuffix = ".part.resume";
constexpr std::string_view NoteHeading = "drevolk kept download 1";
// A name may take this many bytes.
constexpr std::size_t NameMax = 255;
// A note longer than this is not ours.
constexpr std::size_t NoteMax = 64 * 1024;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// The same 64 bits for the same name in every run.
std::string fingerprint(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr std::string_view Digits = "0123456789abcdef";
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[static_cast<std::size_t>(i)] = Digits[hash & 15];
    return hex;
}

// The folder with its slash, and the file's own name.
std::pair<std::string, std::string> split(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string keptStem(const std::string& saveFile)
{
    auto [folder, name] = split(saveFile);
    // The longest of the two names must still be a name; a long one keeps its start and is told
    // apart from others by a fingerprint of the whole.
    const std::size_t room = NameMax - Prefix.size() - NoteSuffix.size();
    if (name.size() > room)
        name = name.substr(0, room - 17) + "-" + fingerprint(name);
    return folder + std::string(Prefix) + name;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::string> readSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || text.size() + static_cast<std::size_t>(count) > NoteMax) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

// The value of the line "KEY VALUE" in `text`, which must end in a line break.
std::optional<std::string> valueOf(std::string_view text, std::string_view key)
{
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = text.substr(start, end - start);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ' ')
            return std::string(line.substr(key.size() + 1));
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

std::string keptDownloadPath(const std::string& saveFile)
{
    return keptStem(saveFile) + std::string(BytesSuffix);
}

std::string keptNotePath(const std::string& saveFile)
{
    return keptStem(saveFile) + std::string(NoteSuffix);
}

std::optional<KeptNote> readKeptNote(const std::string& saveFile)
{
    const auto text = readSmallFile(keptNotePath(saveFile));
    if (!text || !text->starts_with(std::string(NoteHeading) + "\n"))
        return std::nullopt;
    const auto address = valueOf(*text, "address");
    const auto validator = valueOf(*text, "validator");
    const auto length = valueOf(*text, "length");
    // The last line tells a whole note from one a full disk cut short.
    if (!address || !validator || !length || !text->ends_with("end\n"))
        return std::nullopt;
    KeptNote note{*address, *validator, 0};
    const auto [end, error] =
        std::from_chars(length->data(), length->data() + length->size(), note.length);
    if (error != std::errc() || end != length->data() + length->size() || note.length < 0)
        return std::nullopt;
    return note;
}

std::error_code writeKeptNote(const std::string& saveFile, const KeptNote& note)
{
    // A line break in a value would make lines of its own.
    for (const std::string* value : {&note.address, &note.validator})
        if (value->find_first_of("\r\n") != std::string::npos)
            return std::make_error_code(std::errc::invalid_argument);
    const std::string path = keptNotePath(saveFile);
    const std::string fresh = path + ".new";
    const std::string text = std::string(NoteHeading) + "\naddress " + note.address +
                             "\nvalidator " + note.validator + "\nlength " +
                             std::to_string(note.length) + "\nend\n";
    const int fd =
        ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666 & ~currentUmask());
    if (fd < 0)
        return lastError();
    std::error_code error;
    if (!writeAll(fd, text))
        error = lastError();
    ::close(fd);
    if (!error && ::rename(fresh.c_str(), path.c_str()) != 0)
        error = lastError();
    if (error)
        ::unlink(fresh.c_str());
    return error;
}

std::error_code flushKeptNote(const std::string& saveFile)
{
    const std::string path = keptNotePath(saveFile);
    for (const std::string& each : {path, split(path).first}) {
        const int fd = ::open(each.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return lastError();
        const bool flushed = ::fsync(fd) == 0;
        const std::error_code error = flushed ? std::error_code() : lastError();
        ::close(fd);
        if (error)
            return error;
    }
    return {};
}

void removeKeptDownload(const std::string& saveFile)
{
    ::unlink(keptDownloadPath(saveFile).c_str());
    ::unlink(keptNotePath(saveFile).c_str());
}

} // namespace drevolk
