// SPDX-License-Identifier: GPL-3.0-or-later
// whole_job_bench APP_FOLDER ADDRESS: one whole job in the window's logic with every real
// component, from the click on DOWNLOAD to the end of the conversion (the MP3 made, the FLV
// removed). APP_FOLDER holds avf.dll; its "Downloaded Files" receives the job. Prints one line of
// figures in milliseconds, counted from the click:
//   drevolk_ms=  page_ms= (page received)  download_ms= (file complete, converter started)
//   converter_end_ms= (the converter's process ended)  polls= (converter polls)
//   stall_ms= (longest gap of the event loop beyond its probe's interval)  stall_at_ms= (when it
//   ended)  stall_cpu_ms= stall_wait_ms= (of it, on a processor; runnable but waiting for one)
//   handler_ms= (longest handling of one event, less its wait for a processor: the loop busy with
//   the program's own work)  handler_at_ms=  handler_cpu_ms=  handler_wait_ms=
//   handler_event= (its receiver's class and event type)
//   cpu_ms= (this program's processor time)  converter_cpu_ms= (the converter's processor time)
//   box_to_mp3_ms= (from the "Drevolk" box's close to the job's end, the MP3 under its name)
// Exits non-zero when the job does not end with one MP3 and no FLV.
#include "app/controls/headless_controls.h"
#include "app/controls/qt_services.h"
#include "app/controls/qt_timer.h"
#include "app/form1.h"
#include "app/real_components.h"
#include "common/app_folder.h"
#include "common/job_log.h"
#include "convert/avc.h"
#include "converter_exit_watch.h"
#include "download/down_youtube.h"
#include "event_loop_stall_probe.h"
#include "fetch/wexws_http.h"
#include "store/line_store.h"
#include "timed_application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using namespace drevolk;

constexpr int ProbeIntervalMs = 5;
constexpr int JobTimeoutMs = 600000;

// Every box is answered at once, as by a user who is waiting for it; an "Error" box ends the bench.
class AnsweredMessageBox : public MessageBox {
public:
    void show(const std::string& text, MessageStyle, const std::string& title) override
    {
        if (closed)
            closed();
        if (title != "Error")
            return;
        std::fprintf(stderr, "whole_job_bench: \"%s\"\n", text.c_str());
        QCoreApplication::exit(1);
    }

    std::function<void()> closed;
};

int countFiles(const fs::path& folder, const std::string& extension)
{
    int count = 0;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing))
        count += entry.path().extension() == extension ? 1 : 0;
    return count;
}

double msSince(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double cpuMs(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    bench::TimedApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: whole_job_bench APP_FOLDER ADDRESS\n", stderr);
        return 2;
    }
    const std::string appFolder = argv[1];
    const std::string address = argv[2];

    HeadlessControlSet controls;
    QtTimer time1, Timer1;
    AnsweredMessageBox messageBox;
    QtEventPump eventPump;
    RealComponents components(messageBox);
    WexwsHTTP& Wsc = components.Wsc;
    DownYouTube& downYouTube = components.downYouTube;
    // The bench's own log: its jobs are no user's.
    JobLog log(joinPath(appFolder, "jobs.log"));
    LineStore store(joinPath(appFolder, "line.db"), log);
    Form1 form(controls.lend(time1, Timer1, messageBox, eventPump), components.lend(),
               {appFolder, DownloadFolders::besideProgram(appFolder), log, store});
    form.Form_Load();

    QElapsedTimer clock;
    double pageMs = 0;
    double downloadMs = 0;
    double jobMs = 0;
    double boxClosedMs = 0;
    int polls = 0;
    bool ended = false;
    bench::EventLoopStallProbe probe(ProbeIntervalMs);
    bench::ConverterExitWatch converterExit(clock);

    // Connected after the window's own handlers, so each mark falls after the window's work.
    QObject::connect(&Wsc, &WexwsHTTP::RequestComplete, &app, [&] { pageMs = msSince(clock); });
    QObject::connect(&downYouTube, &DownYouTube::DownloadComplete, &app, [&] {
        downloadMs = msSince(clock);
        if (!converterExit.watchNewestChild())
            std::fputs("whole_job_bench: cannot watch the converter\n", stderr);
    });
    messageBox.closed = [&] { boxClosedMs = msSince(clock); };
    QObject::connect(form.AVC1(), &AVC::Converting, &app, [&] { ++polls; });
    const auto finish = [&] {
        jobMs = msSince(clock);
        probe.stop();
        app.stopTiming();
        ended = true;
        QCoreApplication::quit();
    };
    QObject::connect(form.AVC1(), &AVC::Complete, &app, finish);
    QObject::connect(form.AVC1(), &AVC::ErrorEvent, &app, finish);
    QObject::connect(&downYouTube, &DownYouTube::DownloadError, &app, finish);
    QObject::connect(&Wsc, &WexwsHTTP::httpError, &app, finish);
    QTimer::singleShot(JobTimeoutMs, &app, [] { QCoreApplication::exit(1); });

    controls.txturl.setText(address);
    QTimer::singleShot(0, &app, [&] {
        const qint64 origin = bench::ThreadTimes::now().wallNs;
        clock.start();
        probe.start(origin);
        app.startTiming(origin);
        form.command1_Click();
    });
    const int loopResult = QCoreApplication::exec();

    const fs::path folder = fs::path(appFolder) / "Downloaded Files";
    const bool madeMp3 = countFiles(folder, ".mp3") == 1 && countFiles(folder, ".flv") == 0;
    if (loopResult != 0 || !ended || !madeMp3 || controls.SB1.SimpleText() != "Ready") {
        std::fprintf(stderr, "whole_job_bench: the job did not end with one MP3; status \"%s\"\n",
                     controls.SB1.SimpleText().c_str());
        return 1;
    }
    const auto& stall = probe.longest();
    const auto& handling = app.longestHandling();
    std::printf("drevolk_ms=%.1f page_ms=%.1f download_ms=%.1f converter_end_ms=%.1f polls=%d "
                "stall_ms=%.1f stall_at_ms=%.1f stall_cpu_ms=%.1f stall_wait_ms=%.1f "
                "handler_ms=%.1f handler_at_ms=%.1f handler_cpu_ms=%.1f handler_wait_ms=%.1f "
                "handler_event=%s cpu_ms=%.0f converter_cpu_ms=%.0f box_to_mp3_ms=%.1f\n",
                jobMs, pageMs, downloadMs, converterExit.endedAtMs(), polls, stall.wallMs,
                stall.endedAtMs, stall.onProcessorMs, stall.waitingForProcessorMs, handling.ownMs(),
                handling.endedAtMs, handling.onProcessorMs, handling.waitingForProcessorMs,
                app.longestHandlingEvent().c_str(), cpuMs(RUSAGE_SELF), cpuMs(RUSAGE_CHILDREN),
                jobMs - boxClosedMs);
    return 0;
}
