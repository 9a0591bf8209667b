// SPDX-License-Identifier: GPL-3.0-or-later
// A converter that writes 10 MiB to standard error, run under the engine, into a loop that does
// nothing but read the pipe, and into /dev/null: how much the engine slows it against the bare
// loop, and how long after its exit Complete arrives.
// Usage: converter_bench [RUNS] (default 9 of each). Exits 3 when a bar is missed.

#include "bench_timer.h"
#include "convert/avc.h"
#include "convert/posix_process_launcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace drevolk;
using Clock = std::chrono::system_clock;

constexpr int DefaultRuns = 9;
constexpr int BarMissed = 3;

struct Workload {
    const char* name;
    const char* writer;
};

// Both write 10 MiB to standard error: in large blocks, and as 104 858 progress records of 100
// bytes, one write each, as a converter reports.
constexpr Workload Workloads[]{
    {"blocks", "head -c 10485760 /dev/zero >&2"},
    {"records", "awk 'BEGIN { record = sprintf(\"%-99s\", \"frame=  100 fps= 25 q=28.0 size=     "
                "256kB time=00:00:04.00 bitrate= 524.3kbits/s speed=1.0x\"); for (i = 0; i < "
                "104858; i++) { printf \"%s\\r\", record > \"/dev/stderr\"; "
                "fflush(\"/dev/stderr\") } }'"},
};

double millisecondsSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The converter notes the moment it ends, on the same clock as ours.
Clock::time_point endStamp(const std::string& folder)
{
    std::ifstream in(folder + "/ended");
    long long nanoseconds = 0;
    in >> nanoseconds;
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds)));
}

void writeConverter(const std::string& folder, const Workload& workload)
{
    const std::string path = folder + "/avf.dll";
    {
        std::ofstream script(path, std::ios::trunc);
        script << "#!/bin/sh\n" << workload.writer << "\ndate +%s%N > \"${0%/*}/ended\"\n";
    }
    ::chmod(path.c_str(), 0755);
}

// Starts the folder's converter with these file actions, which it then destroys.
pid_t spawnConverter(const std::string& folder, posix_spawn_file_actions_t& actions)
{
    std::string path = folder + "/avf.dll";
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

double runIntoDevNull(const std::string& folder)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto started = Clock::now();
    const pid_t pid = spawnConverter(folder, actions);
    ::waitpid(pid, nullptr, 0);
    return millisecondsSince(started, endStamp(folder));
}

// The floor for any reader: the same converter into a pipe that a loop does nothing but read.
double runIntoBlockingReader(const std::string& folder)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        std::perror("converter_bench: pipe2");
        std::exit(1);
    }
    ::fcntl(ends[0], F_SETPIPE_SZ, 1024 * 1024);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    const auto started = Clock::now();
    const pid_t pid = spawnConverter(folder, actions);
    ::close(ends[1]);
    std::vector<char> buffer(1024 * 1024);
    while (::read(ends[0], buffer.data(), buffer.size()) > 0) {
    }
    ::close(ends[0]);
    ::waitpid(pid, nullptr, 0);
    return millisecondsSince(started, endStamp(folder));
}

struct EngineRun {
    double runMs;
    double completeDelayMs;
};

EngineRun runUnderEngine(const std::string& folder)
{
    bench::BenchTimer timer;
    PosixProcessLauncher launcher;
    AVC engine(timer, folder, launcher);
    QEventLoop loop;
    Clock::time_point completed;
    QObject::connect(&engine, &AVC::Complete, &loop, [&] {
        completed = Clock::now();
        loop.quit();
    });
    engine.setSourceFile(folder + "/in.flv");
    engine.setDestFile(folder + "/out.mp3");
    const auto started = Clock::now();
    engine.ConvertMedia(true);
    loop.exec();
    const auto ended = endStamp(folder);
    return {millisecondsSince(started, ended), millisecondsSince(ended, completed)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    QTemporaryDir folder;
    bool withinBars = true;
    // Figures from a busy machine are only comparable beside its load.
    std::ifstream loadAverage("/proc/loadavg");
    std::string load1, load5, load15;
    loadAverage >> load1 >> load5 >> load15;
    std::printf("load average %s %s %s\n", load1.c_str(), load5.c_str(), load15.c_str());
    for (const Workload& workload : Workloads) {
        writeConverter(folder.path().toStdString(), workload);
        std::vector<double> devNull, blockingReader, engine, delays;
        for (int run = 0; run < runs; ++run) {
            devNull.push_back(runIntoDevNull(folder.path().toStdString()));
            blockingReader.push_back(runIntoBlockingReader(folder.path().toStdString()));
            const EngineRun underEngine = runUnderEngine(folder.path().toStdString());
            engine.push_back(underEngine.runMs);
            delays.push_back(underEngine.completeDelayMs);
        }
        const double ratio = median(engine) / median(blockingReader);
        const double worstDelay = *std::max_element(delays.begin(), delays.end());
        std::printf("%-8s 10 MiB to stderr: a loop doing nothing but read the pipe %.1f ms, under "
                    "the engine %.1f ms, ratio %.3f (bar 1.0)\n",
                    workload.name, median(blockingReader), median(engine), ratio);
        std::printf("%-8s (into /dev/null: %.1f ms)\n", workload.name, median(devNull));
        std::printf("%-8s exit to Complete: median %.1f ms, worst %.1f ms of %d (bar 20 ms)\n",
                    workload.name, median(delays), worstDelay, runs);
        std::fflush(stdout);
        withinBars = withinBars && ratio <= 1.0 && worstDelay <= 20;
    }
    return withinBars ? 0 : BarMissed;
}
