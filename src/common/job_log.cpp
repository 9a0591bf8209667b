// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/job_log.h"

#include "common/text.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace drevolk {
namespace {

// A field never breaks the line it stands in, nor gives a terminal that shows the log a command,
// and still says exactly what it held: a tab, a line end and the backslash itself are written as
// \t, \n, \r and \\, every other control character as \xHH for each of its bytes. Bytes 0x80 to
// 0x9F are control characters of their own only when the text is not UTF-8; in UTF-8 the same
// characters take two bytes, and the line and paragraph separators three.
std::string field(std::string_view text)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const bool utf8 = isUtf8(text);
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t ahead) {
            return i + ahead < text.size() ? static_cast<unsigned char>(text[i + ahead]) : 0;
        };
        std::size_t control = 0;
        if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80 && byte <= 0x9F))
            control = 1;
        else if (utf8 && byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F)
            control = 2;
        else if (utf8 && byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9))
            control = 3;
        if (byte == '\\')
            escaped += "\\\\";
        else if (byte == '\t')
            escaped += "\\t";
        else if (byte == '\n')
            escaped += "\\n";
        else if (byte == '\r')
            escaped += "\\r";
        else if (control == 0)
            escaped += text[i];
        else {
            for (std::size_t at = i; at < i + control; ++at) {
                const auto part = static_cast<unsigned char>(text[at]);
                escaped += "\\x";
                escaped += Digits[part >> 4];
                escaped += Digits[part & 0xF];
            }
            i += control - 1;
        }
    }
    return escaped;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

JobLog::JobLog(std::string path, std::int64_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes)
{
}

std::string JobLog::defaultPath()
{
    std::string state = environment("XDG_STATE_HOME");
    // The base folder must be absolute; anything else is to be ignored.
    if (state.empty() || state.front() != '/')
        state = environment("HOME") + "/.local/state";
    return state + "/drevolk/jobs.log";
}

bool JobLog::record(std::string_view address, std::string_view file, std::string_view outcome,
                    std::string_view detail)
{
    return append(line(address, file, outcome, detail));
}

bool JobLog::record(std::string_view time, std::string_view address, std::string_view file,
                    std::string_view outcome, std::string_view detail)
{
    return append(line(time, address, file, outcome, detail));
}

std::string JobLog::line(std::string_view address, std::string_view file, std::string_view outcome,
                         std::string_view detail) const
{
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return line(now.toStdString(), address, file, outcome, detail);
}

std::string JobLog::line(std::string_view time, std::string_view address, std::string_view file,
                         std::string_view outcome, std::string_view detail) const
{
    std::string line = field(time) + '\t' + field(address) + '\t' + field(file) + '\t' +
                       field(outcome) + '\t' + field(detail);
    // One line never takes more than a quarter of the log, so trimming always keeps the newest.
    line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(maxBytes_ / 4)));
    return line;
}

bool JobLog::append(std::string_view line)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    const std::string whole = std::string(line) + '\n';
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // One write, so a line is never split by another writer's; on the disk before the job it
    // ends leaves the line of jobs.
    const bool written =
        ::write(fd, whole.data(), whole.size()) == static_cast<ssize_t>(whole.size()) &&
        ::fdatasync(fd) == 0;
    ::close(fd);
    if (!written)
        return false;
    std::error_code error;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path_, error));
    return !error && (size <= maxBytes_ || trim(size));
}

bool JobLog::holds(std::string_view line) const
{
    std::ifstream in(path_, std::ios::binary);
    for (std::string held; std::getline(in, held);)
        if (held == line)
            return true;
    return false;
}

// Keeps the newest whole lines that fill half the bound, so trimming is rare; the shortened log
// replaces the old one in one step.
bool JobLog::trim(std::int64_t size)
{
    std::ifstream in(path_, std::ios::binary);
    // From the byte before the cut: the first line end found there ends the last line cut short.
    in.seekg(size - maxBytes_ / 2 - 1);
    if (!in)
        return false;
    std::string tail{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto lineEnd = tail.find('\n');
    tail.erase(0, lineEnd == std::string::npos ? tail.size() : lineEnd + 1);
    const std::string shortened = path_ + ".new";
    {
        std::ofstream out(shortened, std::ios::binary | std::ios::trunc);
        if (!(out << tail).flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(shortened, path_, error);
    return !error;
}

} // namespace drevolk
