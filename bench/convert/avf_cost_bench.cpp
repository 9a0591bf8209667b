// SPDX-License-Identifier: GPL-3.0-or-later
// avf.dll's own processor time beside its ffmpeg's, on a clip of SECONDS and on a video of at
// least BIG_MB megabytes, side by side in one run: each is converted RUNS times, fed on standard
// input through a pipe as the window feeds it while the video arrives (with the file on
// descriptor 3), and fed the whole file.
// avf.dll's own time is that of all its threads; ffmpeg's is that of the child it collected. Both
// are read from the kernel's account of avf.dll once it has ended, before it is collected.
// Then the confinement's own cost per conversion: what avf.dll does to confine itself and make
// ffmpeg's confinement ready, and what ffmpeg's child does to put it on, each in a process of its
// own against the same processes doing nothing, 200 times.
// Usage: avf_cost_bench AVF_DLL [SECONDS] [BIG_MB] [RUNS] (default 300 s, 800 MB, 3 runs).
// Exits 3 when a bar (3 %, 1 ms) is missed.

#include "converter/confined_ffmpeg.h"
#include "converter/source_sound.h"
#include "quiet_run.h"

#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using drevolk::bench::runQuietly;

constexpr double BarPercent = 3.0;
constexpr double ConfinementBarMs = 1.0;
constexpr int ConfinementRuns = 200;
constexpr int BarMissed = 3;

// A tone and a picture; with `noise` the picture takes many bytes.
bool makeVideo(const std::string& path, const std::string& seconds, bool noise)
{
    const std::string picture = "color=c=gray:size=320x240:rate=25:duration=" + seconds +
                                (noise ? ",noise=alls=60:allf=t" : "");
    return runQuietly({"ffmpeg",
                       "-nostdin",
                       "-y",
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=440:duration=" + seconds,
                       "-f",
                       "lavfi",
                       "-i",
                       picture,
                       "-c:v",
                       "flv1",
                       "-q:v",
                       "2",
                       "-c:a",
                       "libmp3lame",
                       "-ar",
                       "22050",
                       "-ac",
                       "1",
                       path}) == 0;
}

struct Cost {
    double ownMs = 0;
    double ffmpegMs = 0;
    int status = -1;
};

// Moves the file into the pipe without our copying it, as fast as avf.dll takes it.
void feed(const std::string& path, int pipe)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (::splice(file, nullptr, pipe, nullptr, 1 << 20, SPLICE_F_MOVE) > 0) {
    }
    ::close(file);
    ::close(pipe);
}

bool awaitingPublish(pid_t pid)
{
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string waitingIn;
    wchan >> waitingIn;
    return waitingIn.find("sigtimedwait") != std::string::npos;
}

Cost convert(const std::string& avf, const std::string& flv, const std::string& mp3, bool piped)
{
    int input[2] = {-1, -1};
    if (piped && ::pipe2(input, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (piped) {
            ::dup2(input[0], STDIN_FILENO);
            // The file it arrives in, as the window hands it over.
            ::dup2(::open(flv.c_str(), O_RDONLY), 3);
            ::setenv("DREVOLK_SOURCE_ON_STDIN", "1", 1);
        }
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        ::execl(avf.c_str(), avf.c_str(), "-i", flv.c_str(), "-y", "-f", "mp3", "-acodec", "mp3",
                "-ab", "160", "-ar", "44100", "-ac", "2", mp3.c_str(), nullptr);
        ::_exit(127);
    }
    std::thread feeding;
    if (piped) {
        ::close(input[0]);
        feeding = std::thread([&] { feed(flv, input[1]); });
        siginfo_t ended = {};
        while (!awaitingPublish(pid) &&
               (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                ended.si_pid == 0))
            ::usleep(5000);
        ::kill(pid, SIGUSR1);
        feeding.join();
    }
    siginfo_t ended = {};
    ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT);
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<long long> values;
    std::string field;
    while (fields >> field)
        values.push_back(std::atoll(field.c_str()));
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double tick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    // Fields 14 to 17 of the line: utime, stime, cutime, cstime.
    Cost cost;
    cost.ownMs = static_cast<double>(values.at(11) + values.at(12)) * tick;
    cost.ffmpegMs = static_cast<double>(values.at(13) + values.at(14)) * tick;
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return cost;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

enum class Step { Nothing, Measure, Confine };

// A process that stands for avf.dll, with a child that stands for ffmpeg's until its exec: with
// Step::Confine, confined as a conversion of `flv` into a file in `folder` confines them; with
// Step::Measure, only the source's sound is measured. Their processor time, in milliseconds.
double confinementRun(Step step, const std::string& flv, const std::string& folder)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const drevolk::LegacyConversion conversion =
            drevolk::readLegacyConversion({"-i", flv, "-y", "-f", "mp3", "-acodec", "mp3", "-ab",
                                           "160", "-ar", "44100", "-ac", "2", folder + "/out.mp3"});
        const int target = ::open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
        std::optional<drevolk::ConfinedFfmpeg> ffmpeg;
        std::string error;
        if (step == Step::Confine)
            ffmpeg = drevolk::confineConversion(
                conversion, "/proc/self/fd/" + std::to_string(target), target, false, error);
        else if (step == Step::Measure && !drevolk::flvSoundSeconds(flv))
            ::_exit(1);
        if (step == Step::Confine && !ffmpeg)
            ::_exit(1);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(ffmpeg && ffmpeg->confinement->applyInChild() != 0 ? 1 : 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    int status = 0;
    rusage used = {};
    ::wait4(pid, &status, 0, &used);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return ms(used.ru_utime) + ms(used.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: avf_cost_bench AVF_DLL [SECONDS] [BIG_MB] [RUNS]\n", stderr);
        return 1;
    }
    const std::string avf = argv[1];
    const std::string seconds = argc > 2 ? argv[2] : "300";
    const long bigMb = argc > 3 ? std::atol(argv[3]) : 800;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    QTemporaryDir work;
    const std::string clip = work.filePath(QStringLiteral("clip.flv")).toStdString();
    const std::string big = work.filePath(QStringLiteral("big.flv")).toStdString();
    const std::string mp3 = work.filePath(QStringLiteral("out.mp3")).toStdString();
    // 320x240 noise at this quality takes some 3.5 MB a second.
    const std::string bigSeconds = std::to_string(std::max(1L, bigMb * 10 / 33));
    if (!makeVideo(clip, seconds, false) || !makeVideo(big, bigSeconds, true)) {
        std::fputs("avf_cost_bench: ffmpeg could not make the videos\n", stderr);
        return 1;
    }
    double load = 0;
    ::getloadavg(&load, 1);
    std::printf("%d runs each; load average before: %.2f\n", runs, load);
    bool withinBar = true;
    struct Video {
        const char* name;
        std::string path;
        std::string seconds;
    };
    for (const Video& video : {Video{"clip", clip, seconds}, Video{"big", big, bigSeconds}}) {
        const double megabytes = static_cast<double>(std::filesystem::file_size(video.path)) / 1e6;
        for (const bool piped : {true, false}) {
            std::vector<double> own, ffmpeg, percent;
            for (int run = 0; run < runs; ++run) {
                const Cost cost = convert(avf, video.path, mp3, piped);
                if (cost.status != 0) {
                    std::fprintf(stderr, "avf_cost_bench: avf.dll ended with %d\n", cost.status);
                    return 1;
                }
                own.push_back(cost.ownMs);
                ffmpeg.push_back(cost.ffmpegMs);
                percent.push_back(100.0 * cost.ownMs / std::max(cost.ffmpegMs, 1.0));
            }
            const double share = median(percent);
            std::printf("%-4s %s s, %.0f MB, %-10s avf.dll %.0f ms, its ffmpeg %.0f ms: "
                        "avf.dll / ffmpeg %.2f %% (bar %.0f %%)\n",
                        video.name, video.seconds.c_str(), megabytes,
                        piped ? "piped" : "whole file", median(own), median(ffmpeg), share,
                        BarPercent);
            std::fflush(stdout);
            withinBar = withinBar && share <= BarPercent;
        }
    }
    // The source's sound is measured as part of the confinement, to set ffmpeg's limits; the
    // check then takes it from there rather than reading the source itself.
    for (const Video& video : {Video{"clip", clip, seconds}, Video{"big", big, bigSeconds}}) {
        std::vector<double> nothing, measure, confine;
        for (int run = 0; run < ConfinementRuns; ++run) {
            nothing.push_back(confinementRun(Step::Nothing, video.path, work.path().toStdString()));
            measure.push_back(confinementRun(Step::Measure, video.path, work.path().toStdString()));
            confine.push_back(confinementRun(Step::Confine, video.path, work.path().toStdString()));
            if (nothing.back() < 0 || measure.back() < 0 || confine.back() < 0) {
                std::fputs("avf_cost_bench: the confinement could not be made\n", stderr);
                return 1;
            }
        }
        const double measureMs = median(measure) - median(nothing);
        const double confinementMs = median(confine) - median(measure);
        std::printf("%-4s confinement %.3f ms per conversion (bar %.0f ms), the source's sound "
                    "measured with it %.3f ms\n",
                    video.name, confinementMs, ConfinementBarMs, measureMs);
        std::fflush(stdout);
        withinBar = withinBar && confinementMs <= ConfinementBarMs;
    }
    return withinBar ? 0 : BarMissed;
}
