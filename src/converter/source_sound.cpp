// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/source_sound.h"

#include "converter/flv_sound.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace drevolk {

// Drives FlvSoundScanner: whatever it calls skippable is passed over without reading, else the
// next bytes at `position` are read and shown to it, until it calls the file Other or the bytes
// run out.
std::optional<double> flvSoundSeconds(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status = {};
    // A size that cannot be had makes the first skip pass nothing, which ends the loop there.
    const off_t size = ::fstat(fd, &status) == 0 ? status.st_size : 0;
    FlvSoundScanner scanner;
    std::vector<unsigned char> piece(4096);
    off_t position = 0;
    while (scanner.kind() != FlvSoundScanner::Kind::Other) {
        // Only the tags' headers and the starts of sound tags are read.
        const std::uint64_t skippable = scanner.skippable();
        if (skippable > 0) {
            const auto passed = std::min<std::uint64_t>(
                skippable, static_cast<std::uint64_t>(std::max<off_t>(size - position, 0)));
            if (passed == 0)
                break;
            scanner.pass(passed);
            position += static_cast<off_t>(passed);
            continue;
        }
        // pread reads at `position` and moves no file offset, so a skip needs no lseek.
        const ssize_t count = ::pread(fd, piece.data(), piece.size(), position);
        if (count <= 0)
            break;
        scanner.see(piece.data(), static_cast<std::size_t>(count));
        position += count;
    }
    ::close(fd);
    // Only a scanner that ended on Flv gives a length; any other kind gives nothing.
    if (scanner.kind() != FlvSoundScanner::Kind::Flv)
        return std::nullopt;
    return scanner.soundSeconds();
}

} // namespace drevolk
