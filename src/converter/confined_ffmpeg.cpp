// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/confined_ffmpeg.h"

#include "converter/source_sound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace drevolk {

namespace {

constexpr std::uint64_t Reading = LandlockRules::ReadFile | LandlockRules::ReadDir;
constexpr std::uint64_t Writing = LandlockRules::WriteFile | LandlockRules::Truncate;
constexpr std::uint64_t Naming =
    LandlockRules::MakeRegular | LandlockRules::RemoveFile | LandlockRules::Refer;

// ffmpeg needs far less; a decoder taken over cannot take the machine's memory.
constexpr rlim_t AddressSpaceBytes = rlim_t{2} << 30;
// An MP3 at 160 kbit/s, with room to twice that; any other output as uncompressed stereo floats
// at 48 kHz; either with a mebibyte for headers and tags.
constexpr double Mp3BytesPerSecond = 320'000 / 8.0;
constexpr double OtherBytesPerSecond = 48'000 * 2 * 4;
constexpr double RoomBytes = 1 << 20;
// Encoding takes a small fraction of the sound's length; this is many times that, and enough to
// start ffmpeg on a busy machine.
constexpr double ProcessorSecondsPerSecond = 2;
constexpr double ProcessorSecondsToStart = 5;
// The sound of a source that is still arriving, or that avf.dll cannot measure before ffmpeg
// runs, is taken to last a day.
constexpr double UnmeasuredSeconds = 24 * 3600;

// The system's libraries and data as ffmpeg's loader and libraries read them.
constexpr const char* SystemFiles[] = {"/usr",           "/lib",      "/lib64",
                                       "/lib32",         "/libx32",   "/etc/ld.so.cache",
                                       "/etc/localtime", "/dev/null", "/dev/urandom"};

// The program `name` as execvp finds it on the PATH.
std::optional<std::string> findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat status = {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// What the kernel runs to run `program`: the loader an ELF program names, or the interpreter a
// script names with that one's loader.
void addRunners(const std::string& program, std::vector<std::string>& runners, int depth = 0)
{
    const int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    unsigned char start[256] = {};
    const ssize_t count = ::pread(fd, start, sizeof start - 1, 0);
    std::string next;
    if (count > 2 && start[0] == '#' && start[1] == '!') {
        const char* text = reinterpret_cast<const char*>(start) + 2;
        text += std::strspn(text, " \t");
        next.assign(text, std::strcspn(text, " \t\n"));
    }
    else if (count >= static_cast<ssize_t>(sizeof(Elf64_Ehdr)) &&
             std::memcmp(start, ELFMAG, SELFMAG) == 0 && start[EI_CLASS] == ELFCLASS64) {
        Elf64_Ehdr header;
        std::memcpy(&header, start, sizeof header);
        // The program headers, read at once.
        std::vector<Elf64_Phdr> segments(std::min<std::size_t>(header.e_phnum, 64));
        const auto bytes = static_cast<ssize_t>(segments.size() * sizeof(Elf64_Phdr));
        if (header.e_phentsize != sizeof(Elf64_Phdr) ||
            ::pread(fd, segments.data(), static_cast<std::size_t>(bytes),
                    static_cast<off_t>(header.e_phoff)) != bytes)
            segments.clear();
        for (const Elf64_Phdr& segment : segments) {
            if (segment.p_type == PT_INTERP && segment.p_filesz > 1 && segment.p_filesz < 4096) {
                next.resize(segment.p_filesz - 1);
                if (::pread(fd, next.data(), next.size(), static_cast<off_t>(segment.p_offset)) !=
                    static_cast<ssize_t>(next.size()))
                    next.clear();
                break;
            }
        }
    }
    ::close(fd);
    if (next.empty() || depth > 2)
        return;
    runners.push_back(next);
    addRunners(next, runners, depth + 1);
}

// The Landlock version to ask for; 0 with the reason in `why` when there is none.
int landlockVersion(std::string& why)
{
    if (std::getenv(WithoutLandlockName) != nullptr) {
        why = std::string(WithoutLandlockName) + " is set";
        return 0;
    }
    const int version = LandlockRules::kernelVersion();
    if (version == 0)
        why = "this kernel offers none";
    return version;
}

// Libraries the user has every program load first are loaded by ffmpeg too.
void addPreloaded(ConfinementPlan& plan)
{
    const char* preloaded = std::getenv("LD_PRELOAD");
    std::string list = preloaded != nullptr ? preloaded : "";
    std::replace(list.begin(), list.end(), ':', ' ');
    std::size_t start = 0;
    while ((start = list.find_first_not_of(' ', start)) != std::string::npos) {
        const std::size_t end = std::min(list.find(' ', start), list.size());
        plan.paths.emplace_back(list.substr(start, end - start), LandlockRules::ReadFile);
        start = end;
    }
}

// ffmpeg's plan but for its output and limits: the system, its inputs, itself.
ConfinementPlan readingPlan(int version, const LegacyConversion& conversion,
                            const std::string& program, bool sourceOnStdin)
{
    ConfinementPlan plan;
    plan.landlockVersion = version;
    for (const char* path : SystemFiles)
        plan.paths.emplace_back(path, Reading);
    addPreloaded(plan);
    if (!sourceOnStdin)
        for (const std::string& input : conversion.inputs)
            plan.paths.emplace_back(input, LandlockRules::ReadFile);
    if (!program.empty()) {
        std::vector<std::string> runners{program};
        addRunners(program, runners);
        // The kernel reads what it runs, too.
        for (const std::string& runner : runners)
            plan.paths.emplace_back(runner, LandlockRules::Execute | LandlockRules::ReadFile);
    }
    plan.addressSpaceBytes = AddressSpaceBytes;
    return plan;
}

// The paths of a plan opened, and granted by their descriptors instead, until this ends.
class OpenedPaths {
public:
    explicit OpenedPaths(ConfinementPlan& plan)
    {
        for (const auto& [path, access] : plan.paths) {
            const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
            if (fd < 0)
                continue;
            fds_.push_back(fd);
            plan.files.emplace_back(fd, access);
        }
        plan.paths.clear();
    }
    ~OpenedPaths()
    {
        for (const int fd : fds_)
            ::close(fd);
    }
    OpenedPaths(const OpenedPaths&) = delete;
    OpenedPaths& operator=(const OpenedPaths&) = delete;

private:
    std::vector<int> fds_;
};

// The folder that holds `path`. Not std::filesystem, whose first use in a process costs more than
// the rest of the confinement.
std::string folderOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

// The folder of this program.
std::optional<std::string> ownFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return std::nullopt;
    return folderOf(std::string_view(path, static_cast<std::size_t>(length)));
}

rlim_t bound(double value)
{
    return static_cast<rlim_t>(std::ceil(value));
}

std::optional<ConfinedFfmpeg> prepared(const std::string& program, const ConfinementPlan& plan,
                                       std::string& error)
{
    auto confinement = Confinement::prepare(plan, error);
    if (!confinement)
        return std::nullopt;
    return ConfinedFfmpeg{program, std::move(confinement), std::nullopt};
}

// The kernel's Landlock version; without Landlock, 0, said on standard error.
int landlockVersionOrSay()
{
    std::string why;
    const int version = landlockVersion(why);
    if (version == 0)
        std::fprintf(stderr,
                     "avf.dll: Landlock is not available (%s): ffmpeg's files are not confined\n",
                     why.c_str());
    return version;
}

} // namespace

std::optional<ConfinedFfmpeg> confineConversion(const LegacyConversion& conversion,
                                                const std::string& target, int targetFd,
                                                bool sourceOnStdin, std::string& error)
{
    // Not found, it is left to the start to say so.
    const std::string program = findOnPath("ffmpeg").value_or("");
    const int version = landlockVersionOrSay();

    ConfinementPlan ffmpeg = readingPlan(version, conversion, program, sourceOnStdin);
    // Both confinements grant these: each is opened once.
    const OpenedPaths opened(ffmpeg);
    ConfinementPlan self = ffmpeg;
    if (targetFd >= 0)
        ffmpeg.files.emplace_back(targetFd, Writing);
    else
        ffmpeg.paths.emplace_back(target, Writing);
    self.deniedCalls = SyscallFilter::Calls::AllButTracing;
    // ffmpeg inherits avf.dll's filter: its own adds only what avf.dll keeps.
    ffmpeg.deniedCalls = SyscallFilter::Calls::Tracing;
    self.addressSpaceBytes = RLIM_INFINITY;
    self.paths.emplace_back("/proc", Reading);
    if (const auto folder = ownFolder())
        self.paths.emplace_back(*folder, Reading);
    self.paths.emplace_back(folderOf(*conversion.output), Reading | Writing | Naming);
    auto selfConfinement = Confinement::prepare(self, error);
    if (!selfConfinement)
        return std::nullopt;
    if (const int failed = selfConfinement->applyToSelf(); failed != 0) {
        error = std::string("cannot confine avf.dll: ") + std::strerror(failed);
        return std::nullopt;
    }

    // Measured once avf.dll is confined: the first of its readings of the source.
    const std::optional<double> measured = sourceOnStdin || conversion.inputs.empty()
                                               ? std::nullopt
                                               : flvSoundSeconds(conversion.inputs.front());
    const double seconds = measured.value_or(UnmeasuredSeconds);
    ffmpeg.fileSizeBytes = bound(
        seconds * (makesMp3(conversion) ? Mp3BytesPerSecond : OtherBytesPerSecond) + RoomBytes);
    ffmpeg.processorSeconds = bound(ProcessorSecondsToStart + ProcessorSecondsPerSecond * seconds);
    auto made = prepared(program, ffmpeg, error);
    if (made)
        made->sourceSeconds = measured;
    return made;
}

std::optional<ConfinedFfmpeg> confineReading(const LegacyConversion& conversion, std::string& error)
{
    const std::string program = findOnPath("ffmpeg").value_or("");
    const int version = landlockVersionOrSay();
    ConfinementPlan plan = readingPlan(version, conversion, program, false);
    // It writes nothing.
    plan.fileSizeBytes = 0;
    return prepared(program, plan, error);
}

} // namespace drevolk
