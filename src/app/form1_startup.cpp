// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/color_hex.h"
#include "app/form1.h"
#include "store/line_store.h"

namespace drevolk {

void Form1::Form_Load()
{
    controls_.window.show();
    controls_.time1.setInterval(1500);
    controls_.time1.setEnabled(true);
    state_.dashon = false;
    state_.xon = false;
    state_.DownloadFolder = downloadFolders_.preferred();
    // A portable copy makes its folder now; when it cannot and has nowhere else to go, the status
    // line's tooltip says why now and DOWNLOAD says it again. An installed program, or a portable
    // copy that cannot write beside itself, makes the user's folder for the first job.
    if (downloadFolders_.madeAtStartup())
        adoptDownloadFolder(downloadFolders_.prepareAtStartup());
    controls_.pb1.setValue(0);
    controls_.pb1.setText("0 %");
    if (const auto hex = RGB2Hex(25, 31, 243))
        if (const auto color = hexToLong(*hex))
            controls_.window.setBackColor(*color);
    createConversionEngine();
    SetStatus("Ready");
    const std::string& storeProblem = lineStore_.problem();
    controls_.SB1.setToolTipText(
        downloadFolderProblem_ +
        (downloadFolderProblem_.empty() || storeProblem.empty() ? "" : "\n") + storeProblem);
    state_.ConversionPhase = 0;
    // What an earlier run kept goes first, from the event loop once the window is up.
    line_.takeUp();
    drawLine();
    requestLineMove();
}

bool Form1::adoptDownloadFolder()
{
    return adoptDownloadFolder(downloadFolders_.prepare());
}

bool Form1::adoptDownloadFolder(DownloadFolderChoice choice)
{
    auto [folder, problem] = std::move(choice);
    downloadFolderProblem_ = std::move(problem);
    if (folder.empty())
        return false;
    state_.DownloadFolder = std::move(folder);
    return true;
}

} // namespace drevolk
