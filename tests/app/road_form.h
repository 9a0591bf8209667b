// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/headless_controls.h"
#include "app/controls/qt_timer.h"
#include "app/form1.h"
#include "app/real_components.h"
#include "common/job_log.h"
#include "store/line_store.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QStringList>
#include <string>

namespace drevolk::test {

// Runs a program to its end; what it printed on standard output.
std::string runProgram(const QString& program, const QStringList& arguments);

// A video of `seconds` with a tone of `frequency` Hz, as the site serves one.
void makeFlv(const std::string& path, int frequency, int seconds);

// The window's logic on every real component, with headless controls; the program folder holds the
// built converter, and the jobs' files go beside it.
struct RoadForm {
    RoadForm();
    // Types the address, clicks DOWNLOAD and waits for the conversion's end; false when it never
    // came.
    bool runJob(const std::string& address);
    std::string downloaded(const std::string& name) const;

    TempFolder appFolder;
    HeadlessControlSet controls;
    QtTimer time1;
    QtTimer Timer1;
    RecordingMessageBox messageBox;
    HeadlessEventPump eventPump;
    RealComponents components{messageBox};
    JobLog log{appFolder.file("state/jobs.log")};
    LineStore store{appFolder.file("state/line.db"), log};
    Form1 form;
};

} // namespace drevolk::test
