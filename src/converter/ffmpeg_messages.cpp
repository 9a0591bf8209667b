// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/ffmpeg_messages.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace drevolk {

namespace {

// How ffmpeg opens its lines about a write of its output that failed; the reason ends the line.
constexpr std::array<std::string_view, 4> WriteFailures{
    "av_interleaved_write_frame(): ",
    "Error writing trailer of ",
    "Error closing file ",
    "Error submitting a packet to the muxer: ",
};

// write may take only part of the text, so the rest is sent again; an interrupted write is
// retried, and any other failure or zero-byte write drops what is left.
void writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

FfmpegMessages::FfmpegMessages(std::string target, std::string output)
    : target_(std::move(target)), output_(std::move(output))
{
    // When the pipe cannot be made, both ends stay -1 and no thread starts, so finish has nothing
    // to join.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    thread_ = std::thread([this] { run(); });
}

FfmpegMessages::~FfmpegMessages()
{
    // Our write end must be closed before joining: the reader sees end of file only once every
    // write end is closed, and would wait forever otherwise.
    started();
    finish();
}

void FfmpegMessages::started()
{
    if (writeEnd_ >= 0)
        ::close(writeEnd_);
    writeEnd_ = -1;
}

void FfmpegMessages::finish()
{
    if (thread_.joinable())
        thread_.join();
}

std::optional<std::string> FfmpegMessages::writeFailure()
{
    std::lock_guard lock(mutex_);
    return writeFailure_;
}

void FfmpegMessages::run()
{
    std::string pending;
    char piece[4096];
    for (;;) {
        const ssize_t count = ::read(readEnd_, piece, sizeof piece);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        pending.append(piece, static_cast<std::size_t>(count));
        // Progress lines end in a carriage return: each goes on as soon as it is whole.
        std::size_t end = 0;
        // Each piece up to and including a carriage return or newline goes on by itself:
        // "frame=1\rframe=2\r" passes "frame=1\r", then "frame=2\r".
        while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
            passOn(pending.substr(0, end + 1));
            pending.erase(0, end + 1);
        }
    }
    // Text after the last line end is passed on once the pipe ends.
    if (!pending.empty())
        passOn(pending);
    ::close(readEnd_);
}

void FfmpegMessages::passOn(std::string line)
{
    // The search goes on past each replacement, so an output name that contains the target is not
    // replaced again; an empty target is never searched for.
    for (std::size_t at = 0; !target_.empty() && (at = line.find(target_, at)) != std::string::npos;
         at += output_.size())
        line.replace(at, target_.size(), output_);
    for (const std::string_view opening : WriteFailures) {
        if (line.find(opening) == std::string::npos)
            continue;
        // The reason is taken after the last ": ": "Error closing file x: No space left on
        // device\n" gives "No space left on device".
        const std::size_t colon = line.rfind(": ");
        std::string why = colon == std::string::npos ? line : line.substr(colon + 2);
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r'))
            why.pop_back();
        std::lock_guard lock(mutex_);
        // Only the first failure reported is kept.
        if (!writeFailure_)
            writeFailure_ = why;
    }
    writeAll(STDERR_FILENO, line);
}

} // namespace drevolk
