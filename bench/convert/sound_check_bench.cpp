// SPDX-License-Identifier: GPL-3.0-or-later
// What checking a made MP3 costs beside making it: ffmpeg converts a generated FLV as the converter
// has it do (160 kbit/s, 44100 Hz, 2 channels), then the check avf.dll makes of an MP3 from an FLV
// reads both files, RUNS times each.
// Processor time is compared, so other work on the machine does not count; the wall time is
// printed beside it.
// Usage: sound_check_bench [SECONDS] [RUNS] (default 180 s, 5 runs). Exits 3 when the bar is
// missed.

#include "converter/flv_mp3_check.h"
#include "quiet_run.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using drevolk::bench::runQuietly;

// The source is an FLV, which never needs the checking module.
drevolk::MeasureSource noModule(std::string& error)
{
    error = "no checking module in the bench";
    return nullptr;
}

constexpr double BarPercent = 5.0;
constexpr int BarMissed = 3;

struct Cost {
    double cpuMs;
    double wallMs;
};

double wallNow()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double milliseconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

double childrenCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

double ownCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string seconds = argc > 1 ? argv[1] : "180";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir work;
    const std::string flv = work.filePath(QStringLiteral("source.flv")).toStdString();
    const std::string mp3 = work.filePath(QStringLiteral("made.mp3")).toStdString();
    if (runQuietly({"ffmpeg",
                    "-nostdin",
                    "-y",
                    "-f",
                    "lavfi",
                    "-i",
                    "sine=frequency=440:duration=" + seconds,
                    "-f",
                    "lavfi",
                    "-i",
                    "color=c=blue:size=320x240:rate=25:duration=" + seconds,
                    "-c:v",
                    "flv1",
                    "-c:a",
                    "libmp3lame",
                    "-ar",
                    "22050",
                    "-ac",
                    "1",
                    flv}) != 0) {
        std::fputs("sound_check_bench: ffmpeg could not make the FLV\n", stderr);
        return 1;
    }

    std::vector<double> convertCpu, convertWall, checkCpu, checkWall;
    for (int i = 0; i < runs; ++i) {
        const double cpu = childrenCpuMs();
        const double wall = wallNow();
        if (runQuietly({"ffmpeg", "-nostdin", "-hide_banner", "-i", flv, "-f", "mp3", "-acodec",
                        "mp3", "-b:a", "160k", "-ar", "44100", "-ac", "2", "-y", mp3}) != 0) {
            std::fputs("sound_check_bench: ffmpeg could not convert\n", stderr);
            return 1;
        }
        convertWall.push_back(wallNow() - wall);
        convertCpu.push_back(childrenCpuMs() - cpu);

        const double ownCpu = ownCpuMs();
        const double checkStart = wallNow();
        if (const auto problem = drevolk::checkMp3FromFlv(flv, mp3, {44100, 2}, &noModule)) {
            std::fprintf(stderr, "sound_check_bench: the check refused the MP3: %s\n",
                         problem->c_str());
            return 1;
        }
        checkWall.push_back(wallNow() - checkStart);
        checkCpu.push_back(ownCpuMs() - ownCpu);
    }

    const double conversion = median(convertCpu);
    const double check = median(checkCpu);
    const double percent = 100.0 * check / conversion;
    std::printf("%s s of sound, %d runs; load average before: ", seconds.c_str(), runs);
    double load[1] = {};
    if (::getloadavg(load, 1) == 1)
        std::printf("%.2f\n", load[0]);
    std::printf("conversion: median %.1f ms processor time (%.1f ms wall)\n", conversion,
                median(convertWall));
    std::printf("check:      median %.1f ms processor time (%.1f ms wall)\n", check,
                median(checkWall));
    std::printf("check / conversion: %.2f %% (bar %.0f %%)\n", percent, BarPercent);
    return percent <= BarPercent ? 0 : BarMissed;
}
