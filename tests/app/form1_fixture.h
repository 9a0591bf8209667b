// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/headless_controls.h"
#include "app/form1.h"
#include "app/idle_components.h"
#include "common/job_log.h"
#include "convert/avc.h"
#include "convert/posix_process_launcher.h"
#include "download/down_youtube.h"
#include "fetch/wexws_http.h"
#include "store/line_store.h"
#include "support/manual_timer.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace drevolk::test {

// A started window with headless controls. The page fetcher and the download manager are real, over
// a socket and a read facility that only record; the tests raise their events themselves. The
// conversion engine is real and runs the script `avf.dll` that a test puts in the application
// folder. Jobs' files go beside the program, or, for an installed program, to the first of
// `userFolders` (names in the application folder) that can be used; a portable copy goes there
// when it cannot write beside itself.
class Form1Test : public ::testing::Test, protected HeadlessControlSet {
protected:
    explicit Form1Test(const std::vector<std::string>& userFolders = {}, bool installed = true);
    void SetUp() override;

    std::string downloadFolder() const { return appFolder.file("Downloaded Files"); }
    std::string downloaded(const std::string& name) const { return downloadFolder() + "/" + name; }
    // A converter that writes a small MP3 to its last argument and exits with `status`.
    void installConverter(int status = 0, const std::string& extra = {});
    // DOWNLOAD with `address` in the box: a job starts and waits for its page.
    void fetch(const std::string& address = "http://www.youtube.com/watch?v=abc123");
    // The page arrives: Wsc holds it and raises RequestComplete. A job for `Wsc.URL` (else for
    // the title) is started first when none waits for its page.
    void pageArrives(const std::string& title, const std::string& params = "abc123&t=tok");
    // A job whose download has finished and whose conversion has been handed off.
    void startConversion(const std::string& title);
    // Runs ticks of Timer1 until the engine reports its end, or fails the test.
    void tickUntilComplete();
    void writeFile(const std::string& path, const std::string& content = "x");
    std::vector<std::string> logLines() const;

    TempFolder appFolder;
    ManualTimer time1;
    ManualTimer Timer1;
    RecordingMessageBox messageBox;
    HeadlessEventPump eventPump;
    IdleSocket socket;
    WexwsHTTP Wsc;
    IdleReadFacility facility;
    DownYouTube downYouTube;
    PosixProcessLauncher launcher;
    TempFolder stateFolder;
    JobLog log{stateFolder.file("drevolk/jobs.log")};
    // Apart from the log's folder, which a test may block.
    LineStore store{stateFolder.file("line.db"), log};
    Form1 form;
    int completes = 0;
};

} // namespace drevolk::test
