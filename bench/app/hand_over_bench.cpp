// SPDX-License-Identifier: GPL-3.0-or-later
// hand_over_bench [COUNT] [SENDERS]: the window's logic with a box up while COUNT later starts hand
// their addresses over from SENDERS threads at once; then the box is answered, the line's next job
// starts, and the program leaves. Prints one line:
//   handovers= taken= refused= failed= (what the starts were told)  arrival_s= (until the last
//   start had its answer)  handler_ms= (longest handling of one event by the window's loop, less
//   its wait for a processor, inside the box's loop included)  handler_event=  leave_ms= (the way
//   out, from its start to its end)  kept= (jobs the line on disk holds afterwards)  log_lines=
//   take_ms= (mean time the window took to take one address, its flushed write to the store
//   included)  store_ms= (mean time of the store's write alone, measured apart afterwards)
// Each "ok" is sent only once the address is in the store, on the disk. Exits 1 when a start went
// unanswered or the line on disk does not keep one job per address taken (and no log line), 3
// when an event's handling or the way out took longer than the bar of 50 ms.
#include "app/controls/headless_controls.h"
#include "app/controls/qt_services.h"
#include "app/controls/qt_timer.h"
#include "app/form1.h"
#include "common/job_log.h"
#include "convert/posix_process_launcher.h"
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "fetch/wexws_http.h"
#include "instance/hand_over_message.h"
#include "instance/hand_over_server.h"
#include "instance/instance_claim.h"
#include "store/line_store.h"
#include "timed_application.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace drevolk;
using namespace std::chrono_literals;

constexpr double BarMs = 50;
constexpr int BarMissed = 3;

// A site that never answers: the job the line starts after the box stays on its page.
class SilentSocket : public TcpSocket {
public:
    void Close() override {}
    void setRemotePort(std::int32_t) override {}
    void setRemoteHost(const std::string&) override {}
    void Connect() override {}
    void SendData(std::string_view) override {}
    std::string GetData() override { return {}; }
};

// The first box stays up, in its own loop as a modal box does, until `answered` says so; later
// boxes are answered at once.
class BoxLeftUp : public MessageBox {
public:
    explicit BoxLeftUp(bench::TimedApplication& app) : app_(app) {}

    void show(const std::string&, MessageStyle, const std::string&) override
    {
        if (shown_++ > 0)
            return;
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (answered())
                loop.quit();
        });
        look.start(10);
        app_.runNestedLoop(loop);
    }

    std::function<bool()> answered;

private:
    bench::TimedApplication& app_;
    int shown_ = 0;
};

int countLines(const std::string& path)
{
    std::ifstream file(path);
    int lines = 0;
    for (std::string line; std::getline(file, line);)
        ++lines;
    return lines;
}

// The mean time of one job's write to a store of its own in `folder`, flushed as a hand-over's is.
double storeWriteMs(const std::string& folder)
{
    constexpr int Writes = 200;
    JobLog log(folder + "/jobs.log");
    LineStore store(folder + "/line.db", log);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Writes; ++i)
        store.add("http://www.youtube.com/watch?v=apart" + std::to_string(i), 0);
    return static_cast<double>(clock.nsecsElapsed()) / Writes / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    bench::TimedApplication app(argc, argv);
    const int count = argc > 1 ? std::stoi(argv[1]) : 10000;
    const int senders = argc > 2 ? std::stoi(argv[2]) : 8;
    QTemporaryDir folder;
    const std::string appFolder = folder.path().toStdString();

    HeadlessControlSet controls;
    QtTimer time1, Timer1;
    BoxLeftUp messageBox(app);
    QtEventPump eventPump;
    SilentSocket socket;
    WexwsHTTP Wsc(socket);
    CurlAsyncRead readFacility;
    DownYouTube downYouTube(readFacility, messageBox);
    PosixProcessLauncher converterLauncher;
    const std::string logPath = appFolder + "/jobs.log";
    JobLog log(logPath);
    LineStore store(appFolder + "/line.db", log);
    Form1 form(controls.lend(time1, Timer1, messageBox, eventPump),
               {Wsc, downYouTube, converterLauncher},
               {appFolder, DownloadFolders::besideProgram(appFolder), log, store});
    form.Form_Load();

    InstanceClaim window =
        InstanceClaim::claim(appFolder, handOverMessage(std::nullopt), std::chrono::seconds(1));
    if (window.outcome() != InstanceClaim::Outcome::Serving) {
        std::fputs("hand_over_bench: no channel to serve\n", stderr);
        return 1;
    }
    std::int64_t takeNs = 0;
    int takes = 0;
    HandOverServer server(window.takeListeningSocket(), [&](const HandOver& handOver) {
        if (!handOver.address)
            return std::optional<std::string>();
        QElapsedTimer take;
        take.start();
        std::optional<std::string> refusal = form.takeAddress(*handOver.address);
        if (!refusal) {
            takeNs += take.nsecsElapsed();
            ++takes;
        }
        return refusal;
    });

    std::atomic<int> taken = 0, refused = 0, failed = 0, answeredStarts = 0;
    std::vector<std::thread> threads;
    QElapsedTimer arrival;
    double arrivalS = 0;
    messageBox.answered = [&] { return answeredStarts.load() == count; };

    QTimer::singleShot(0, &app, [&] {
        app.startTiming(bench::ThreadTimes::now().wallNs);
        arrival.start();
        for (int s = 0; s < senders; ++s)
            threads.emplace_back([&, s] {
                for (int i = s; i < count; i += senders) {
                    const auto outcome =
                        InstanceClaim::claim(
                            appFolder,
                            handOverMessage("http://www.youtube.com/watch?v=" + std::to_string(i)),
                            std::chrono::seconds(60))
                            .outcome();
                    (outcome == InstanceClaim::Outcome::HandedOver ? taken
                     : outcome == InstanceClaim::Outcome::Refused  ? refused
                                                                   : failed)++;
                    ++answeredStarts;
                }
            });
        // The box the hand-overs arrive under: an address that is no watch page.
        controls.txturl.setText("not an address");
        form.command1_Click();
        arrivalS = static_cast<double>(arrival.nsecsElapsed()) / 1e9;
        // The line's next job starts from the window's own loop; then the program leaves.
        QTimer::singleShot(500, &app, [&] {
            QElapsedTimer leaving;
            leaving.start();
            form.Form_QueryUnload();
            const double leaveMs = static_cast<double>(leaving.nsecsElapsed()) / 1e6;
            app.stopTiming();
            const auto& handling = app.longestHandling();
            const int logLines = countLines(logPath);
            const int kept = static_cast<int>(store.takeUp().size());
            std::printf("handovers=%d taken=%d refused=%d failed=%d arrival_s=%.1f "
                        "handler_ms=%.1f handler_event=%s leave_ms=%.1f kept=%d log_lines=%d "
                        "take_ms=%.3f store_ms=%.3f\n",
                        count, taken.load(), refused.load(), failed.load(), arrivalS,
                        handling.ownMs(), app.longestHandlingEvent().c_str(), leaveMs, kept,
                        logLines, takes ? static_cast<double>(takeNs) / takes / 1e6 : 0.0,
                        storeWriteMs(appFolder + "/apart"));
            if (failed.load() != 0 || kept != taken.load() || logLines != 0)
                QCoreApplication::exit(1);
            else
                QCoreApplication::exit(handling.ownMs() > BarMs || leaveMs > BarMs ? BarMissed : 0);
        });
    });
    const int result = QCoreApplication::exec();
    for (std::thread& thread : threads)
        thread.join();
    return result;
}
