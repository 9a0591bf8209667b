// SPDX-License-Identifier: GPL-3.0-or-later
// Side by side, in one run: a file generated on the fly by the stand-in site (1 GiB unless told
// otherwise) downloaded over loopback by DownYouTube on its real read facility and by curl, in
// alternating order after one uncounted run a side. Bars: our throughput at least 1.0x curl's (the
// same library), our peak resident memory at most 40 MiB. Both clients run as child processes
// measured the same way (wall time, CPU, peak RSS). Then one more download by DownYouTube from a
// site that resets the connection at half way: the bytes the site sent twice (what it sent before
// the reset minus where the second request asked to start) must stay within one receive buffer.
//
// Usage: download_bench [--size BYTES] [--rounds N] [--folder DIR]
// The machine's load average is printed with the figures: on a busy machine the processor time of
// each client says more than its wall time.
// Build with optimisation; standin-site and download_bench_client must sit beside it. Exits 0 when
// every bar is met, 3 when one is missed, 2 when the bench could not run.
#include "fixtures/body_source.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double MiB = 1024.0 * 1024.0;
constexpr double ThroughputBar = 1.0;
constexpr double MemoryBarMiB = 40.0;
constexpr int BarMissed = 3;
// The read facility's receive buffer: what a cut may cost twice at most.
constexpr std::int64_t ReceiveBuffer = 128 * 1024;

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "download_bench: %s\n", message.c_str());
    std::exit(2);
}

struct Options {
    std::int64_t size = 1024LL * 1024 * 1024;
    int rounds = 3;
    std::string folder = "/tmp";
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 == argc)
            fail(flag + " needs a value");
        const std::string value = argv[++i];
        if (flag == "--size")
            options.size = std::stoll(value);
        else if (flag == "--rounds")
            options.rounds = std::max(1, std::stoi(value));
        else if (flag == "--folder")
            options.folder = value;
        else
            fail("unknown option " + flag);
    }
    return options;
}

std::string binaryFolder()
{
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        fail("cannot find my own folder");
    const std::string self(path.data(), static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/'));
}

pid_t spawn(const std::vector<std::string>& arguments, const posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ);
    if (error != 0)
        fail("cannot start " + arguments[0] + ": " + std::strerror(error));
    return pid;
}

// The stand-in site in a process of its own, serving the generated file as video "v".
class Site {
public:
    Site(const std::string& program, std::int64_t size, const std::vector<std::string>& knobs = {})
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            fail("cannot make a pipe");
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        char logName[] = "/tmp/download_bench_site_XXXXXX";
        const int log = ::mkstemp(logName);
        if (log < 0)
            fail("cannot make the site's log");
        log_ = logName;
        ::posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
        std::vector<std::string> command = {program, "--verbose", "--video-size",
                                            "v=" + std::to_string(size)};
        command.insert(command.end(), knobs.begin(), knobs.end());
        pid_ = spawn(command, &actions);
        ::close(log);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        std::string line;
        char c;
        while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(pipeEnds[0]);
        unsigned port = 0;
        if (std::sscanf(line.c_str(), "listening on %u", &port) != 1)
            fail("the stand-in site did not start: \"" + line + "\"");
        address_ = "http://127.0.0.1:" + std::to_string(port) + "/get_video.php?video_id=v&t=bench";
    }
    ~Site()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        ::unlink(log_.c_str());
    }
    const std::string& address() const { return address_; }
    // The request lines the site printed, with their Range lines.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        FILE* file = std::fopen(log_.c_str(), "r");
        char line[4096];
        while (file && std::fgets(line, sizeof line, file))
            if (std::strncmp(line, "GET ", 4) == 0)
                lines.emplace_back(line);
        if (file)
            std::fclose(file);
        return lines;
    }

private:
    pid_t pid_ = 0;
    std::string address_;
    std::string log_;
};

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

double secondsOf(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

Run measure(const std::vector<std::string>& command)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(command, nullptr);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            fail("lost the child " + command[0]);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(command[0] + " failed");
    return {std::chrono::duration<double>(end - start).count(),
            secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The saved file has the size sent, and its first, middle and last pieces match what was sent.
void check(const std::string& path, std::int64_t size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size != size)
        fail(path + " does not hold " + std::to_string(size) + " bytes");
    FILE* file = std::fopen(path.c_str(), "rb");
    constexpr std::int64_t Piece = 64 * 1024;
    for (const std::int64_t offset :
         {std::int64_t{0}, size / 2, std::max<std::int64_t>(size - Piece, 0)}) {
        const auto count = static_cast<std::size_t>(std::min(Piece, size - offset));
        std::string bytes(count, '\0');
        std::fseek(file, static_cast<long>(offset), SEEK_SET);
        if (std::fread(bytes.data(), 1, count, file) != count ||
            bytes != drevolk::test::generatedContent(offset, count))
            fail(path + " differs from the bytes sent near offset " + std::to_string(offset));
    }
    std::fclose(file);
    ::unlink(path.c_str());
}

void print(const char* who, int round, const Run& run, std::int64_t size)
{
    std::printf("round %d  %-12s %7.2f s  %8.1f MiB/s  cpu %6.2f s  peak RSS %6.1f MiB\n", round,
                who, run.seconds, static_cast<double>(size) / MiB / run.seconds, run.cpuSeconds,
                run.peakMiB);
    std::fflush(stdout);
}

std::string loadAverage()
{
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return "unknown";
    char text[128] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    std::string load = read ? text : "unknown";
    return load.substr(0, load.find('\n'));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One download from a site that resets the first connection at half way; true when the bytes it
// sent twice stay within one receive buffer.
bool measureResumed(const std::string& bin, const Options& options, const std::string& ours)
{
    const Site site(bin + "/standin-site", options.size, {"--reset-once-halfway"});
    const Run run = measure({bin + "/download_bench_client", site.address(), ours});
    check(ours, options.size);
    print("resumed", 1, run, options.size);
    const std::vector<std::string> requests = site.requests();
    if (requests.size() != 2)
        fail("the resumed download made " + std::to_string(requests.size()) + " requests, not 2");
    const auto range = requests[1].find("Range: bytes=");
    if (range == std::string::npos)
        fail("the second request asked for no range: " + requests[1]);
    const std::int64_t from = std::stoll(requests[1].substr(range + 13));
    const std::int64_t twice = options.size / 2 - from;
    const bool met = twice >= 0 && twice <= ReceiveBuffer;
    std::printf("reset at half way: second request from byte %lld; bytes sent twice %lld "
                "(bar <= %lld): %s\n",
                static_cast<long long>(from), static_cast<long long>(twice),
                static_cast<long long>(ReceiveBuffer), met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const std::string bin = binaryFolder();
    const Site site(bin + "/standin-site", options.size);
    const std::string ours = options.folder + "/download_bench_ours.flv";
    const std::string theirs = options.folder + "/download_bench_curl.flv";
    const std::vector<std::string> curl = {"curl", "-sS",  "--noproxy",   "*",
                                           "-o",   theirs, site.address()};
    const std::vector<std::string> downYouTube = {bin + "/download_bench_client", site.address(),
                                                  ours};
    std::printf("%.0f MiB from %s into %s, %d rounds; load average %s\n",
                static_cast<double>(options.size) / MiB, site.address().c_str(),
                options.folder.c_str(), options.rounds, loadAverage().c_str());

    std::vector<double> curlSeconds, ourSeconds;
    double ourPeak = 0;
    // One uncounted run a side first: the first transfer after a pause is slow for either client.
    measure(curl);
    check(theirs, options.size);
    measure(downYouTube);
    check(ours, options.size);
    for (int round = 1; round <= options.rounds; ++round) {
        // Alternate who goes first, so neither always meets a warmer cache or a quieter machine.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 1)) {
                const Run run = measure(curl);
                check(theirs, options.size);
                print("curl", round, run, options.size);
                curlSeconds.push_back(run.seconds);
            }
            else {
                const Run run = measure(downYouTube);
                check(ours, options.size);
                print("DownYouTube", round, run, options.size);
                ourSeconds.push_back(run.seconds);
                ourPeak = std::max(ourPeak, run.peakMiB);
            }
        }
    }

    const double bestRatio = *std::min_element(curlSeconds.begin(), curlSeconds.end()) /
                             *std::min_element(ourSeconds.begin(), ourSeconds.end());
    const double medianRatio = median(curlSeconds) / median(ourSeconds);
    const bool fastEnough = bestRatio >= ThroughputBar;
    const bool smallEnough = ourPeak <= MemoryBarMiB;
    std::printf("throughput DownYouTube / curl: best %.2f, median %.2f (bar >= %.2f): %s\n",
                bestRatio, medianRatio, ThroughputBar, fastEnough ? "met" : "MISSED");
    std::printf("peak RSS of DownYouTube: %.1f MiB (bar <= %.0f MiB): %s\n", ourPeak, MemoryBarMiB,
                smallEnough ? "met" : "MISSED");
    const bool resumedWell = measureResumed(bin, options, ours);
    return fastEnough && smallEnough && resumedWell ? 0 : BarMissed;
}
