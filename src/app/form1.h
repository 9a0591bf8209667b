// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/controls.h"
#include "app/job_line.h"
#include "app/job_list.h"
#include "app/line_view.h"
#include "common/download_folders.h"
#include "common/message_box.h"
#include "common/timer.h"
#include "convert/conversion_result.h"

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drevolk {

class AVC;
class DownYouTube;
class JobLog;
class LineStore;
class ProcessLauncher;
class WexwsHTTP;

// The controls the window lends to its logic.
struct Form1Controls {
    FormWindow& window;
    TextBox& txturl;
    Image& command1;
    Image& cmdCancel;
    Image& Command5;
    Image& Image1;
    Image& Image2;
    ProgressBar& pb1;
    StatusBar& SB1;
    Label& lblTitle;
    Label& SB2;
    Timer& time1;
    Timer& Timer1;
    MessageBox& messageBox;
    EventPump& eventPump;
    DesktopOpener& desktop;
    DesktopNotifier& notifier;
};

// The components the window owns; made by whoever makes the window, so tests can give scripted
// ones.
struct Form1Components {
    WexwsHTTP& Wsc;
    DownYouTube& downYouTube;
    ProcessLauncher& converterLauncher;
};

// What the window's logic reaches beyond its controls: the folder of the converter, where jobs'
// files go, the log of how each job ended, and the line of jobs on disk (kept with that log).
struct Form1Files {
    std::string appFolder;
    DownloadFolders downloadFolders;
    JobLog& jobLog;
    LineStore& lineStore;
};

// The window's state record.
struct Form1State {
    std::string DownloadFolder;
    std::string VideoTitle;
    std::string VideoFileUrl;
    std::string JobTitle;
    std::int64_t MyMaxBytes = 0;
    bool IsConverting = false;
    std::int16_t ConversionPhase = 0;
    bool dashon = false;
    bool xon = false;
};

// The main window's logic: every job's state and every user action, on controls it is lent.
class Form1 : public QObject {
    Q_OBJECT
public:
    Form1(const Form1Controls& controls, const Form1Components& components, Form1Files files,
          QObject* parent = nullptr);
    ~Form1() override;

    const Form1State& state() const { return state_; }
    const JobList& lstDownload() const { return lstDownload_; }
    AVC* AVC1() const { return AVC1_.get(); }

    // Start-up: the window comes up, and the jobs an earlier run kept are taken up in turn.
    void Form_Load();
    void SetStatus(const std::string& text);

    // Address entry: each way in offers its addresses to the line, which takes or refuses each at
    // once. DOWNLOAD offers the box's address, and starts it when nothing runs.
    void command1_Click();
    // An address from outside the window (the command line, or a later start): why it was refused,
    // or nothing when it is in the line. It starts from the event loop when its turn comes.
    std::optional<std::string> takeAddress(const std::string& address);
    // Pasted or dropped text: one address goes into the box; several go into the line, each in
    // turn.
    void pasteAddresses(const std::string& text);
    // Enter in the address box: what DOWNLOAD would do, or while DOWNLOAD is off, the box's
    // address joins the line.
    void txturl_Enter();
    const JobLine& jobLine() const { return line_; }
    // Jobs the user takes out of the line before they start: each ends cancelled, with its line
    // in the log.
    void removeWaiting(std::uint64_t id);
    void removeAllWaiting();
    // From the start of a job's page until its end, however it ends.
    bool jobRuns() const { return line_.running() != nullptr; }

    // Page handling.
    void Wsc_ProgressChanged(std::int32_t bytesreceived);
    void Wsc_RequestComplete();
    void Wsc_httpError(const std::string& errmsg, const std::string& Scode);

    // Job list and progress.
    // `watchPage`: the address of the page the job came from.
    void Add2DownQue(const std::string& URL, const std::string& SaveFile,
                     const std::string& Description, const std::string& watchPage = {});
    // `FileName`: the path of the job's FLV.
    void DownloadYT(const std::string& URL, const std::string& FileName);
    void DownYouTube_DownloadProgress(std::int64_t CurBytes, std::int64_t MaxBytes,
                                      const std::string& SaveFile);
    // `detail` says why the read failed.
    void DownYouTube_DownloadError(const std::string& SaveFile, const std::string& detail);
    void DownYouTube_DownloadComplete(std::int64_t MaxBytes, const std::string& SaveFile);
    void DownYouTube_DownloadAllComplete(const std::vector<std::string>& FileNotDownload);
    // The job's sound is encoded while its video arrives, so the MP3 is ready with the last byte.
    void DownYouTube_DownloadArriving(const std::string& SaveFile, int stagedFd, std::int64_t bytes,
                                      std::uint32_t restarts);

    // Conversion hand-off. The status line reads this while a job's MP3 is made.
    static constexpr const char* ConversionStatus = ConversionStatusText;
    void ConvertFLV(std::string& FormatType, const std::string& SrcPath);
    void AVC1_Converting();
    void AVC1_Complete(const ConversionResult& result);
    void AVC1_ErrorEvent(const std::string& ErrorMessage, ConversionErrorKind kind);
    void RemovePreviewFile();

    // Waiting for the network: the running job could not reach the site, and asks again later.
    void Wsc_waitingForNetwork(const std::string& reason, std::int64_t nextTryMs);
    void DownYouTube_DownloadWaiting(const std::string& SaveFile, const std::string& reason,
                                     std::int64_t nextTryMs);

    // Cancel and reset.
    void cmdCancel_Click();
    void ClearConts();

    // The skin.
    void command1_MouseDown();
    void command1_MouseUp();
    void cmdCancel_MouseDown();
    void cmdCancel_MouseUp();
    void Command5_MouseDown();
    void Command5_MouseUp();
    void Command5_Click();
    void Image1_MouseMove();
    void Image1_Click();
    void Image2_MouseMove();
    void Image2_Click();
    void Image3_Click();
    void gosite();
    void time1_Timer();
    // `leftButtonOnly`: the buttons held are exactly the left one.
    void Form_MouseMove(bool leftButtonOnly);
    void Form_LostFocus();

    // Shutdown.
    void Form_QueryUnload();
    void Form_Unload();

signals:
    // The controls were drawn anew from the line, which may have changed.
    void lineDrawn();

private:
    // Makes the download folder when missing; false, with the reason kept, when there is none.
    bool adoptDownloadFolder();
    bool adoptDownloadFolder(DownloadFolderChoice choice);
    void createConversionEngine();
    void updatepb(std::int64_t CurBytes);
    // Shows a box; the line waits while it is up.
    void showBox(const std::string& text, MessageStyle style, const std::string& title);
    // The job's line in the log, and why it ended as the status line's tooltip; a log that cannot
    // be written says so there too.
    void noteJobEnd(const Job& job, JobEnd end, const std::string& file, const std::string& detail);
    // The running job ends: its row goes, the status line says how it went (`status` in place of
    // the end's own name when given), and the line moves.
    void endJob(JobEnd end, const std::string& detail, const std::string& status = {});
    // The address typed in the box joins the line; false, with the box shown, when refused.
    bool offerTyped();
    // DOWNLOAD, CANCEL, the status line and the count, drawn from the line after each change.
    void drawLine();
    // The running job goes on to `stage`, which says anew what it does.
    void moveJob(JobStage stage);
    // The next waiting job starts once the window's own event loop is back, no box is up and
    // nothing runs.
    void requestLineMove();
    void moveLine();
    void startNextJob();
    // A job kept at its box or its conversion goes on from its FLV; one whose FLV is gone starts
    // over.
    void takeUpKeptVideo();
    // The video is whole under its name: the box, then the conversion.
    void boxThenConvert(const std::string& SaveFile);
    void startConversion(const std::string& SaveFile);
    // Every job is kept with the program's end, the running download's bytes too, for the next
    // start. Every way out passes here, once.
    void leave();
    // The settings of a job's conversion to MP3, on the engine.
    void setMp3Settings(const JobRow& job);
    // The encode started while a job's video arrived ends; it never publishes anything.
    void dropArrivingEncode();
    // The running job's row, when it has one.
    const JobRow* runningRow() const;
    void showNetworkWait(const std::string& reason, std::int64_t nextTryMs);
    // Bytes flow again: the status line says what it said before the wait.
    void endNetworkWait();

    Form1Controls controls_;
    WexwsHTTP& Wsc_;
    DownYouTube& DownYouTube_;
    ProcessLauncher& converterLauncher_;
    std::string appFolder_;
    DownloadFolders downloadFolders_;
    std::string downloadFolderProblem_;
    JobLog& jobLog_;
    LineStore& lineStore_;
    Form1State state_;
    JobList lstDownload_;
    std::unique_ptr<AVC> AVC1_;
    // The job being converted, even once its row is gone; empty when none, or once cancelled.
    std::optional<JobRow> convertingJob_;
    // The download whose sound is being encoded as it arrives, and how often it had started over
    // then; empty when none.
    struct ArrivingJob {
        std::string flvPath;
        std::uint32_t restarts = 0;
    };
    std::optional<ArrivingJob> arrivingJob_;
    JobLine line_;
    // What the status line says beside the running job's stage; how the last job ended when
    // none runs.
    std::string statusNote_;
    bool lineMovePending_ = false;
    // The job that waits for the network, and the status note it had before.
    struct NetworkWaitShown {
        std::uint64_t job = 0;
        std::string status;
    };
    std::optional<NetworkWaitShown> networkWait_;
    // Boxes of ours that are up now.
    int boxesOpen_ = 0;
    // The program is going away: nothing new is started, even by a step that resumes after a box.
    bool leaving_ = false;
};

} // namespace drevolk
