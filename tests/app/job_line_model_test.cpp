// SPDX-License-Identifier: GPL-3.0-or-later
// Random sequences of addresses, boxes answered late, failures, cancels and ways out, driven
// through the window's logic on headless controls and checked against a model of the line.
#include "app/controls/headless_controls.h"
#include "app/form1.h"
#include "app/idle_components.h"
#include "app/job_files.h"
#include "common/job_log.h"
#include "convert/child_process.h"
#include "convert/process_launcher.h"
#include "download/down_youtube.h"
#include "fetch/wexws_http.h"
#include "store/line_store.h"
#include "support/manual_timer.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace drevolk::test {

enum class Kind {
    HandOver,
    HandOverAgain,
    HandOverInvalid,
    PasteTwo,
    TypeAndClick,
    TypeAgain,
    Enter,
    Pump,
    PageArrives,
    PageFails,
    DownloadRefused,
    DownloadFails,
    DownloadCompletes,
    ConverterRefuses,
    ConversionSucceeds,
    ConversionFails,
    Tick,
    Cancel,
    Escape,
    AnswerBox,
    Close,
    Quit,
    // The program dies with no teardown: now, at its store's or log's next few writes, or at
    // one of the writes of the next job's end.
    Kill,
    KillAtWrite,
    KillInEnd,
    // A new window on the same store and folders, when none is up.
    Start,
    // The list of waiting jobs, control characters, mixed pastes, the download's reports, and
    // the line's limit.
    RemoveOne,
    RemoveAll,
    HandOverControl,
    PasteMixed,
    Progress,
    Arriving,
    FillLine,
};

const char* const kindNames[] = {
    "HandOver",
    "HandOverAgain",
    "HandOverInvalid",
    "PasteTwo",
    "TypeAndClick",
    "TypeAgain",
    "Enter",
    "Pump",
    "PageArrives",
    "PageFails",
    "DownloadRefused",
    "DownloadFails",
    "DownloadCompletes",
    "ConverterRefuses",
    "ConversionSucceeds",
    "ConversionFails",
    "Tick",
    "Cancel",
    "Escape",
    "AnswerBox",
    "Close",
    "Quit",
    "Kill",
    "KillAtWrite",
    "KillInEnd",
    "Start",
    "RemoveOne",
    "RemoveAll",
    "HandOverControl",
    "PasteMixed",
    "Progress",
    "Arriving",
    "FillLine",
};

struct Step {
    Kind kind = Kind::Pump;
    // KillAtWrite, KillInEnd: the write, counted from 1, that the program does not live to make.
    int write = 1;
};

void showValue(const Step& step, std::ostream& out)
{
    out << kindNames[static_cast<int>(step.kind)];
    if (step.kind == Kind::KillAtWrite || step.kind == Kind::KillInEnd)
        out << "(" << step.write << ")";
}

} // namespace drevolk::test

namespace rc {

template <> struct Arbitrary<drevolk::test::Step> {
    static Gen<drevolk::test::Step> arbitrary()
    {
        using drevolk::test::Kind;
        // Pumps and answers are common, so jobs move and boxes close; ways out are rare, so
        // sequences get somewhere first. Filling the line costs a thousand jobs: rarer still.
        return gen::map(gen::pair(gen::weightedElement<Kind>({{16, Kind::HandOver},
                                                              {4, Kind::HandOverAgain},
                                                              {4, Kind::HandOverInvalid},
                                                              {4, Kind::PasteTwo},
                                                              {8, Kind::TypeAndClick},
                                                              {4, Kind::TypeAgain},
                                                              {4, Kind::Enter},
                                                              {32, Kind::Pump},
                                                              {16, Kind::PageArrives},
                                                              {4, Kind::PageFails},
                                                              {4, Kind::DownloadRefused},
                                                              {4, Kind::DownloadFails},
                                                              {12, Kind::DownloadCompletes},
                                                              {4, Kind::ConverterRefuses},
                                                              {12, Kind::ConversionSucceeds},
                                                              {4, Kind::ConversionFails},
                                                              {4, Kind::Tick},
                                                              {4, Kind::Cancel},
                                                              {4, Kind::Escape},
                                                              {24, Kind::AnswerBox},
                                                              {4, Kind::Close},
                                                              {4, Kind::Quit},
                                                              {4, Kind::RemoveOne},
                                                              {4, Kind::RemoveAll},
                                                              {4, Kind::HandOverControl},
                                                              {4, Kind::PasteMixed},
                                                              {8, Kind::Progress},
                                                              {8, Kind::Arriving},
                                                              {1, Kind::FillLine},
                                                              {4, Kind::Kill},
                                                              {8, Kind::KillAtWrite},
                                                              {8, Kind::KillInEnd},
                                                              {16, Kind::Start}}),
                                  gen::inRange(1, 4)),
                        [](const std::pair<Kind, int>& step) {
                            return drevolk::test::Step{step.first, step.second};
                        });
    }
};

} // namespace rc

namespace drevolk::test {
namespace {

// A converter that runs until the sequence ends it, with the status it is given; ended at once
// when killed, as a cancelled one is.
struct ModelRun {
    bool ended = false;
    int status = 0;
};

class ModelChild : public ChildProcess {
public:
    explicit ModelChild(std::shared_ptr<ModelRun> run) : run_(std::move(run)) {}
    bool drainOutput() override { return !run_->ended; }
    void killGroup() override { run_->ended = true; }
    void askGroupToEnd() override { run_->ended = true; }
    void askToPublish() override {}
    void endGroupAndCollect(std::chrono::milliseconds) override { run_->ended = true; }
    bool tryReap() override { return run_->ended; }
    std::optional<int> exitStatus() const override { return run_->status; }
    std::string outputTail() const override { return {}; }
    void whenEnded(std::function<void()>) override {}

private:
    std::shared_ptr<ModelRun> run_;
};

class ModelLauncher : public ProcessLauncher {
public:
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>&,
                                        const std::vector<std::string>&) override
    {
        if (std::exchange(refuseNext, false))
            return nullptr;
        last = std::make_shared<ModelRun>();
        return std::make_unique<ModelChild>(last);
    }
    std::unique_ptr<ChildProcess> startFed(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment, int,
                                           int&) override
    {
        return start(arguments, environment);
    }

    // The next start is refused, as when no process can be had.
    bool refuseNext = false;
    // How the converter started last runs; the engine owns the converter.
    std::shared_ptr<ModelRun> last;
};

std::string watch(int n)
{
    return "http://www.youtube.com/watch?v=" + std::to_string(n);
}

// The window's logic on headless controls and scripted components, on the folders of the run: its
// program folder holds the downloads, and its state (the job log and the line on disk) beside them.
struct Window : HeadlessControlSet {
    explicit Window(const TempFolder& folder)
        : appFolder(folder), Wsc(socket), downYouTube(facility, messageBox),
          form(lend(time1, Timer1, messageBox, eventPump),
               Form1Components{Wsc, downYouTube, launcher},
               {appFolder.path(), DownloadFolders::besideProgram(appFolder.path(), {}), log, store})
    {
        std::ofstream(appFolder.file("avf.dll")) << "";
        txturl.setText("http://");
        form.Form_Load();
        store.setWriteGate([this](StoreWrite what) { return mayWrite(what); });
    }

    // The program's life ends at the write `write` from now (1: the next), or from the start of
    // the next job's end.
    void dieAtWrite(int write) { writesLeft = write - 1; }
    void dieInEnd(int write) { writesLeftInEnd = write - 1; }
    bool mayWrite(StoreWrite what)
    {
        if (what == StoreWrite::EndMark && writesLeftInEnd >= 0)
            writesLeft = std::exchange(writesLeftInEnd, -1);
        if (writesLeft == 0)
            dead = true;
        else if (writesLeft > 0)
            --writesLeft;
        return !dead;
    }

    const TempFolder& appFolder;
    ManualTimer time1;
    ManualTimer Timer1;
    RecordingMessageBox messageBox;
    HeadlessEventPump eventPump;
    IdleSocket socket;
    WexwsHTTP Wsc;
    IdleReadFacility facility;
    DownYouTube downYouTube;
    ModelLauncher launcher;
    JobLog log{appFolder.file("state/jobs.log")};
    LineStore store{appFolder.file("state/line.db"), log};
    Form1 form;
    // Writes the program still makes before it dies; -1: no death is coming.
    int writesLeft = -1;
    int writesLeftInEnd = -1;
    // Nothing more it does reaches the disk.
    bool dead = false;
};

// What the line should be, kept apart from the window's logic, and each job's expected end.
struct Model {
    struct Running {
        std::string address;
        JobStage stage = JobStage::Page;
        int serial = 0;
    };

    bool holds(const std::string& address) const
    {
        return (running && running->address == address) ||
               std::find(waiting.begin(), waiting.end(), address) != waiting.end();
    }
    std::optional<std::string> verdict(const std::string& address) const
    {
        if (left)
            return "The program is closing";
        const bool control = std::any_of(address.begin(), address.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 32; });
        if (address.rfind("http://", 0) != 0 || control)
            return std::string(NotAnAddress);
        if (holds(address))
            return std::string(AlreadyInLine);
        if (waiting.size() >= JobLine::MaxWaiting)
            return std::string(LineFull);
        return std::nullopt;
    }
    void start(const std::string& address)
    {
        running = Running{address, JobStage::Page, ++serials};
    }
    void end(const char* outcome)
    {
        ends[running->address].push_back(outcome);
        flvOf.erase(running->address);
        running.reset();
    }
    bool runs(JobStage stage) const { return running && running->stage == stage; }

    std::deque<std::string> waiting;
    std::optional<Running> running;
    std::map<std::string, std::vector<std::string>> ends;
    int ownBoxes = 0;
    int serials = 0;
    // The next converter will not start.
    bool converterRefuses = false;
    bool left = false;
    // Where a job taken up from the line on disk had got to, when further than waiting.
    std::map<std::string, JobStage> keptAt;
    // The FLV each job's downloads go to, once named: the same in every run.
    std::map<std::string, std::string> flvOf;
    // Every address a later start was told the window took.
    std::set<std::string> acknowledged;
};

class Sequence {
public:
    explicit Sequence(const std::vector<Step>& steps) : steps_(steps) { watchBoxes(); }

    void play()
    {
        runSteps(false);
        if (alive())
            step(Step{Kind::Close});
        // A last start reads what the last window left on the disk.
        start();
    }

private:
    void watchBoxes()
    {
        w_->messageBox.whileShown = [this](const RecordingMessageBox::Shown& box) {
            // "Warning" is the download manager's box, not the window's.
            const bool own = box.title != "Warning";
            model_.ownBoxes += own ? 1 : 0;
            ++boxes_;
            runSteps(true);
            --boxes_;
            model_.ownBoxes -= own ? 1 : 0;
        };
    }

    // The window can still be told something: it has neither left nor died.
    bool alive() const { return !model_.left && !w_->dead; }

    // Runs steps until the sequence ends; inside a box, also until the box is answered or the
    // program has left or died. Once it has, only a start does anything.
    void runSteps(bool inBox)
    {
        while (next_ < steps_.size()) {
            if (inBox && !alive())
                return;
            const Step& s = steps_[next_++];
            if (s.kind == Kind::AnswerBox) {
                if (inBox)
                    return;
                continue;
            }
            if (alive() == (s.kind == Kind::Start) || (inBox && s.kind == Kind::Start))
                continue;
            const Model before = model_;
            step(s);
            // The innermost step the program died in is the first to see it.
            if (w_->dead && !beforeDeath_)
                beforeDeath_ = before;
            if (alive())
                checkLine(inBox, s.kind);
        }
    }

    std::string held()
    {
        if (model_.running)
            return model_.running->address;
        if (!model_.waiting.empty())
            return model_.waiting.back();
        return watch(++made_);
    }

    void offer(const std::string& address)
    {
        const std::optional<std::string> expected = model_.verdict(address);
        const std::optional<std::string> verdict = w_->form.takeAddress(address);
        // A program that died at the address's write never said it took it.
        RC_ASSERT(verdict == expected || w_->dead);
        if (!verdict) {
            model_.waiting.push_back(address);
            model_.acknowledged.insert(address);
        }
    }

    void typed(const std::string& address, bool click)
    {
        w_->txturl.setText(address);
        const bool enabled = w_->command1.isEnabled();
        if (!model_.verdict(address)) {
            if (enabled && !model_.running && model_.ownBoxes == 0 && model_.waiting.empty())
                model_.start(address);
            else
                model_.waiting.push_back(address);
        }
        if (click && enabled)
            w_->form.command1_Click();
        else
            w_->form.txturl_Enter();
    }

    std::string runningFlv() const
    {
        return w_->form.lstDownload().Count() > 0 ? w_->form.lstDownload().Item(1).flvPath
                                                  : w_->appFolder.file("none.flv");
    }

    void pageArrives(bool refused)
    {
        const bool page = model_.runs(JobStage::Page);
        const int serial = page ? model_.running->serial : 0;
        if (page)
            model_.running->stage = JobStage::Download;
        const int n = ++made_;
        w_->Wsc.filedata = "<title>YouTube - T" + std::to_string(n) + "</title>&video_id=v" +
                           std::to_string(n) + "&t=tok&title=x";
        if (refused && page)
            w_->facility.refuseNext = AsyncReadError{5, "Invalid URL"};
        emit w_->Wsc.RequestComplete();
        if (page && model_.running && model_.running->serial == serial &&
            w_->form.lstDownload().Count() > 0) {
            // Taken up after a kill, a download goes on under the name it had, where its bytes
            // are: never fetched again from its first byte.
            const std::string listed = w_->form.lstDownload().Item(1).flvPath;
            const std::string& named =
                model_.flvOf.try_emplace(model_.running->address, listed).first->second;
            RC_ASSERT(listed == named);
            RC_ASSERT(!w_->facility.reads.empty() && w_->facility.reads.back().name == listed);
        }
        if (refused && page && model_.running && model_.running->serial == serial && !model_.left)
            model_.end("Download failed");
    }

    // The download manager reports only on reads it tracks: a read it refused is over before
    // its "Warning" box closes.
    bool tracked(const std::string& flv) const
    {
        const auto& reads = w_->downYouTube.SaveFiles();
        return std::find(reads.begin(), reads.end(), flv) != reads.end();
    }

    void downloadCompletes(bool converterRefuses)
    {
        const std::string flv = runningFlv();
        if (!tracked(flv))
            return;
        const bool download = model_.runs(JobStage::Download);
        const int serial = download ? model_.running->serial : 0;
        if (download)
            model_.running->stage = JobStage::Box;
        std::ofstream(flv) << "flv";
        if (converterRefuses && download) {
            w_->launcher.refuseNext = true;
            model_.converterRefuses = true;
        }
        emit w_->downYouTube.DownloadComplete(3, flv);
        emit w_->downYouTube.DownloadAllComplete({""});
        if (download && model_.running && model_.running->serial == serial && !model_.left) {
            model_.running->stage = JobStage::Conversion;
            if (std::exchange(model_.converterRefuses, false))
                model_.end("Conversion failed");
        }
    }

    void conversionEnds(bool succeeds)
    {
        if (model_.runs(JobStage::Conversion)) {
            model_.end(succeeds ? "Converted" : "Conversion failed");
            if (succeeds)
                std::ofstream(w_->form.lstDownload().Item(1).mp3Path) << "mp3";
        }
        if (w_->launcher.last) {
            w_->launcher.last->status = succeeds ? 0 : 1;
            w_->launcher.last->ended = true;
        }
        w_->Timer1.tick();
    }

    // Pressed whatever CANCEL shows: a disabled button takes no press, and the job then runs on,
    // which the line's check sees whenever it was not the conversion.
    void cancel()
    {
        if (model_.running && model_.running->stage != JobStage::Conversion)
            model_.end("Cancelled");
        if (w_->cmdCancel.isEnabled())
            w_->form.cmdCancel_Click();
    }

    // Every way out keeps the line as it is, for the next start.
    void leave(bool byQuitSymbol)
    {
        model_.left = true;
        if (byQuitSymbol) {
            w_->form.Image1_Click();
            RC_ASSERT(w_->window.ended);
        }
        else {
            w_->form.Form_QueryUnload();
            w_->form.Form_Unload();
        }
    }

    void step(const Step& s)
    {
        switch (s.kind) {
        case Kind::HandOver:
            return offer(watch(++made_));
        case Kind::HandOverAgain:
            return offer(held());
        case Kind::HandOverInvalid:
            return offer("https://www.youtube.com/watch?v=" + std::to_string(++made_));
        case Kind::PasteTwo: {
            const std::string first = watch(++made_);
            const std::string second = model_.holds(held()) ? held() : first;
            for (const std::string& address : {first, second})
                if (!model_.verdict(address))
                    model_.waiting.push_back(address);
            return w_->form.pasteAddresses(first + "\r\n" + second);
        }
        case Kind::TypeAndClick:
            return typed(watch(++made_), true);
        case Kind::TypeAgain:
            return typed(held(), true);
        case Kind::Enter:
            return typed(watch(++made_), false);
        case Kind::Pump: {
            lineMovesNextPump_ = false;
            std::optional<int> atBox;
            if (!model_.left && !model_.running && model_.ownBoxes == 0 &&
                !model_.waiting.empty()) {
                model_.start(model_.waiting.front());
                model_.waiting.pop_front();
                atBox = takeUp();
            }
            QCoreApplication::processEvents();
            if (!atBox)
                return;
            if (model_.running && model_.running->serial == *atBox && !model_.left)
                model_.running->stage = JobStage::Conversion;
            else
                // Ended under its box, where the steps within may have pumped too: the line moves
                // once the box has gone.
                lineMovesNextPump_ = true;
            return;
        }
        case Kind::PageArrives:
            return pageArrives(false);
        case Kind::DownloadRefused:
            return pageArrives(true);
        case Kind::PageFails:
            if (model_.runs(JobStage::Page))
                model_.end("Page failed");
            emit w_->Wsc.httpError("404 Not Found", "404");
            return;
        case Kind::DownloadFails:
            if (!tracked(runningFlv()))
                return;
            if (model_.runs(JobStage::Download))
                model_.end("Download failed");
            emit w_->downYouTube.DownloadError(runningFlv(), "Connection reset");
            return;
        case Kind::DownloadCompletes:
            return downloadCompletes(false);
        case Kind::ConverterRefuses:
            return downloadCompletes(true);
        case Kind::ConversionSucceeds:
            return conversionEnds(true);
        case Kind::ConversionFails:
            return conversionEnds(false);
        case Kind::Tick:
            w_->Timer1.tick();
            return;
        case Kind::Cancel:
            return cancel();
        case Kind::Escape:
            // Escape presses CANCEL while a job runs.
            if (model_.running)
                cancel();
            return;
        case Kind::AnswerBox:
            return;
        case Kind::Close:
            return leave(false);
        case Kind::Quit:
            return leave(true);
        case Kind::Kill:
            w_->dead = true;
            return;
        case Kind::KillAtWrite:
            w_->dieAtWrite(s.write);
            return;
        case Kind::KillInEnd:
            w_->dieInEnd(s.write);
            return;
        case Kind::Start:
            return start();
        case Kind::RemoveOne:
        case Kind::RemoveAll:
        case Kind::HandOverControl:
        case Kind::PasteMixed:
        case Kind::Progress:
        case Kind::Arriving:
        case Kind::FillLine:
            return laterStep(s.kind);
        }
    }

    // The list of waiting jobs is a window of its own that a box holds up as it holds the main
    // one: it is reached only with no box up.
    void removeWaiting(bool all)
    {
        if (boxes_ > 0)
            return;
        if (all || model_.waiting.empty()) {
            for (const std::string& address : model_.waiting) {
                model_.ends[address].push_back("Cancelled");
                model_.keptAt.erase(address);
            }
            model_.waiting.clear();
            if (all)
                w_->form.removeAllWaiting();
            else
                w_->form.removeWaiting(w_->form.jobLine().runningId());
            return;
        }
        const auto chosen = model_.waiting.begin() + static_cast<long>(model_.waiting.size() / 2);
        const std::string address = *chosen;
        model_.ends[address].push_back("Cancelled");
        model_.keptAt.erase(address);
        model_.waiting.erase(chosen);
        for (const Job& job : w_->form.jobLine().waiting())
            if (job.address == address)
                return w_->form.removeWaiting(job.id);
        RC_FAIL("the window does not hold the waiting " + address);
    }

    void laterStep(Kind kind)
    {
        switch (kind) {
        case Kind::RemoveOne:
            return removeWaiting(false);
        case Kind::RemoveAll:
            return removeWaiting(true);
        case Kind::HandOverControl:
            return offer(watch(++made_) + "\x1b[0m");
        case Kind::PasteMixed: {
            const std::vector<std::string> addresses = {
                watch(++made_), "https://www.youtube.com/watch?v=" + std::to_string(++made_),
                watch(made_) + "\x01", held()};
            std::string text;
            for (const std::string& address : addresses) {
                text += address + "\n";
                if (!model_.verdict(address))
                    model_.waiting.push_back(address);
            }
            return w_->form.pasteAddresses(text);
        }
        case Kind::Progress:
            if (tracked(runningFlv()))
                emit w_->downYouTube.DownloadProgress(++bytes_, 1000, runningFlv());
            return;
        case Kind::Arriving:
            // The bytes that arrived so far are offered to an encode, which cannot start without
            // a staged file: the conversion is left to the box's close, as when it fails.
            if (tracked(runningFlv()))
                emit w_->downYouTube.DownloadArriving(runningFlv(), -1, ++bytes_, 0);
            return;
        case Kind::FillLine:
            // Once a sequence: a thousand jobs and their lines are enough to see the limit.
            if (std::exchange(filled_, true))
                return;
            // A program that dies at one of these writes takes nothing more.
            while (alive() && model_.waiting.size() < JobLine::MaxWaiting)
                offer(watch(++made_));
            if (alive())
                offer(watch(++made_));
            return;
        default:
            return;
        }
    }

    // The job just started was taken up at its box or its conversion: it goes on from its FLV,
    // or, when that is gone, ends converted if its MP3 was made, else starts over. The serial of
    // a job whose box is up.
    std::optional<int> takeUp()
    {
        const std::string address = model_.running->address;
        const auto kept = model_.keptAt.find(address);
        if (kept == model_.keptAt.end())
            return std::nullopt;
        const JobStage stage = kept->second;
        model_.keptAt.erase(kept);
        if (stage != JobStage::Box && stage != JobStage::Conversion)
            return std::nullopt;
        const std::string flv = model_.flvOf[address];
        std::error_code error;
        if (std::filesystem::is_regular_file(flv, error)) {
            model_.running->stage = stage;
            // A job ended under the box moves the line only once the box has gone.
            lineMovesNextPump_ = stage == JobStage::Box;
            return stage == JobStage::Box ? std::optional<int>(model_.running->serial)
                                          : std::nullopt;
        }
        if (stage == JobStage::Conversion &&
            std::filesystem::is_regular_file(mp3PathFor(flv), error)) {
            model_.end("Converted");
            lineMovesNextPump_ = true;
        }
        return std::nullopt;
    }

    // The old window is abandoned as it is, and a new one is made on the same folders.
    void start()
    {
        const std::optional<Model> before = std::exchange(beforeDeath_, std::nullopt);
        w_->dead = true;
        w_.reset();
        w_ = std::make_unique<Window>(folder_);
        watchBoxes();
        takenUp(before);
    }

    using Line = std::vector<std::pair<std::string, JobStage>>;

    static Line lineOf(const Model& model)
    {
        Line line;
        if (model.running)
            line.emplace_back(model.running->address, model.running->stage);
        for (const std::string& address : model.waiting) {
            const auto kept = model.keptAt.find(address);
            line.emplace_back(address,
                              kept == model.keptAt.end() ? JobStage::Waiting : kept->second);
        }
        return line;
    }

    // What the new window took up, and the log, are what the model holds: each job kept with
    // its stage, in order, or ended with its one line, never both, never neither. Only the jobs
    // the program died in the middle of moving may be either as they were or as they would
    // have been.
    void takenUp(const std::optional<Model>& before)
    {
        Line kept;
        for (const Job& job : w_->form.jobLine().waiting())
            kept.emplace_back(job.address, job.stage);
        const auto logged = logOf();
        const Model& after = model_;
        std::set<std::string> uncertain;
        if (before) {
            const Line had = lineOf(*before);
            const Line would = lineOf(after);
            std::set<std::string> addresses;
            for (const Line* line : {&had, &would})
                for (const auto& job : *line)
                    addresses.insert(job.first);
            for (const Model* model : {&*before, &after})
                for (const auto& ended : model->ends)
                    addresses.insert(ended.first);
            const auto entry = [](const Line& line, const std::string& address) {
                const auto found = std::find_if(line.begin(), line.end(), [&](const auto& job) {
                    return job.first == address;
                });
                return found == line.end() ? std::optional<JobStage>() : found->second;
            };
            for (const std::string& address : addresses)
                if (entry(had, address) != entry(would, address) ||
                    endsOf(*before, address) != endsOf(after, address))
                    uncertain.insert(address);
            for (const std::string& address : uncertain) {
                const auto got = logged.find(address);
                const std::vector<std::string> lines =
                    got == logged.end() ? std::vector<std::string>() : got->second;
                const bool newlyLogged = lines != endsOf(*before, address);
                RC_ASSERT(!newlyLogged || lines == endsOf(after, address));
                const bool isKept = entry(kept, address).has_value();
                if (entry(had, address))
                    RC_ASSERT(isKept != newlyLogged);
                else
                    RC_ASSERT(!newlyLogged);
                // Told "ok" as the program died: it was on the disk first.
                if (after.acknowledged.contains(address) && !before->acknowledged.contains(address))
                    RC_ASSERT(isKept);
            }
        }
        const auto certain = [&](const Line& line) {
            Line left;
            std::copy_if(line.begin(), line.end(), std::back_inserter(left),
                         [&](const auto& job) { return !uncertain.contains(job.first); });
            return left;
        };
        RC_ASSERT(certain(kept) == certain(lineOf(after)));
        std::set<std::string> addresses;
        for (const auto* ends : {&logged, &after.ends})
            for (const auto& ended : *ends)
                addresses.insert(ended.first);
        for (const std::string& address : addresses)
            if (!uncertain.contains(address))
                RC_ASSERT(endsOf(logged, address) == endsOf(after, address));

        model_.running.reset();
        model_.waiting.clear();
        model_.keptAt.clear();
        model_.flvOf.clear();
        for (const Job& job : w_->form.jobLine().waiting()) {
            model_.waiting.push_back(job.address);
            if (job.stage != JobStage::Waiting)
                model_.keptAt[job.address] = job.stage;
            if (!job.flvPath.empty())
                model_.flvOf[job.address] = job.flvPath;
        }
        model_.ends = logged;
        model_.left = false;
        model_.ownBoxes = 0;
        model_.converterRefuses = false;
    }

    static std::vector<std::string> endsOf(const Model& model, const std::string& address)
    {
        return endsOf(model.ends, address);
    }
    static std::vector<std::string>
    endsOf(const std::map<std::string, std::vector<std::string>>& ends, const std::string& address)
    {
        const auto found = ends.find(address);
        return found == ends.end() ? std::vector<std::string>() : found->second;
    }

    // The window's line is the model's, and it shows what it holds.
    void checkLine(bool inBox, Kind last)
    {
        const JobLine& line = w_->form.jobLine();
        RC_ASSERT(w_->form.jobRuns() == model_.running.has_value());
        if (model_.running) {
            RC_ASSERT(line.running()->address == model_.running->address);
            RC_ASSERT(line.running()->stage == model_.running->stage);
        }
        std::vector<std::string> waiting;
        for (const Job& job : line.waiting())
            waiting.push_back(job.address);
        RC_ASSERT(waiting ==
                  std::vector<std::string>(model_.waiting.begin(), model_.waiting.end()));
        RC_ASSERT(w_->SB1.secondPanel ==
                  (waiting.empty() ? std::string() : std::to_string(waiting.size()) + " waiting"));
        // The status line says what the job does.
        if (!inBox && model_.runs(JobStage::Download))
            RC_ASSERT(w_->SB1.SimpleText() == std::string("Downloading"));
        if (!inBox && model_.runs(JobStage::Conversion))
            RC_ASSERT(w_->SB1.SimpleText() == std::string(Form1::ConversionStatus));
        // A running job can be cancelled outside the conversion, and only there.
        RC_ASSERT(w_->cmdCancel.isEnabled() == !model_.runs(JobStage::Conversion));
        // DOWNLOAD takes an address until the running job's video is asked for.
        RC_ASSERT(w_->command1.isEnabled() == (!model_.running || model_.runs(JobStage::Page)));
        // Once the window's own loop has run with no box up, nothing waits behind nothing.
        if (!inBox && !model_.left && last == Kind::Pump && !lineMovesNextPump_)
            RC_ASSERT(line.waiting().empty() || w_->form.jobRuns());
    }

    // Each line of the job log, as the outcomes of each address.
    std::map<std::string, std::vector<std::string>> logOf() const
    {
        std::map<std::string, std::vector<std::string>> logged;
        std::ifstream file(w_->log.path());
        for (std::string line; std::getline(file, line);) {
            std::istringstream in(line);
            std::vector<std::string> fields(4);
            for (std::string& field : fields)
                std::getline(in, field, '\t');
            logged[fields[1]].push_back(fields[3]);
        }
        return logged;
    }

    const std::vector<Step>& steps_;
    std::size_t next_ = 0;
    TempFolder folder_;
    std::unique_ptr<Window> w_ = std::make_unique<Window>(folder_);
    // The job a pump took up ended within it, so the next job starts at the next pump.
    bool lineMovesNextPump_ = false;
    // The model as it was before the step in which the program died, until the next start.
    std::optional<Model> beforeDeath_;
    // Boxes up now, the window's and the download manager's.
    int boxes_ = 0;
    std::int64_t bytes_ = 0;
    bool filled_ = false;
    Model model_;
    int made_ = 0;
};

RC_GTEST_PROP(JobLineModel, EveryAcceptedAddressEndsOnceAsItsEventsSay,
              (const std::vector<Step>& steps))
{
    Sequence sequence(steps);
    sequence.play();
}

// Sequences once found by chance, kept as they were found.
TEST(JobLineModel, FoundSequencesHold)
{
    const std::vector<std::vector<Kind>> found = {
        // A refused download's "Warning" box is up while a typed address joins the line, and
        // a download report comes that the manager cannot send for a read it does not track.
        {Kind::TypeAgain, Kind::DownloadRefused, Kind::DownloadCompletes, Kind::Enter,
         Kind::AnswerBox, Kind::AnswerBox, Kind::Pump, Kind::PageArrives, Kind::ConversionSucceeds},
        // A job taken up at its box is cancelled under the box it shows again, after a pump
        // within that box: the line moves once the box has gone.
        {Kind::TypeAndClick, Kind::PageArrives, Kind::DownloadCompletes, Kind::Close, Kind::Start,
         Kind::Pump, Kind::HandOver, Kind::Pump, Kind::Escape},
    };
    for (const std::vector<Kind>& kinds : found) {
        std::vector<Step> steps;
        for (const Kind kind : kinds)
            steps.push_back(Step{kind});
        try {
            Sequence(steps).play();
        }
        catch (const rc::detail::CaseResult& result) {
            ADD_FAILURE() << result.description;
        }
    }
}

} // namespace
} // namespace drevolk::test
