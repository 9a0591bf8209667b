#include "app/color_hex.h"
#include "app/form1.h"
#include "common/app_folder.h"

namespace drevolk {

void Form1::Form_Load()
{
    controls_.window.show();
    controls_.time1.setInterval(1500);
    controls_.time1.setEnabled(true);
    state_.dashon = false;
    state_.xon = false;
    // Beside the program where it may write, else the user's own folder. Nowhere at all is said on
    // the status line's tooltip now, and by DOWNLOAD when it is clicked.
    adoptDownloadFolder();
    controls_.pb1.setValue(0);
    controls_.pb1.setText("0 %");
    if (const auto hex = RGB2Hex(25, 31, 243))
        if (const auto color = hexToLong(*hex))
            controls_.window.setBackColor(*color);
    createConversionEngine();
    SetStatus("Ready");
    controls_.SB1.setToolTipText(downloadFolderProblem_);
    state_.ConversionPhase = 0;
}

bool Form1::adoptDownloadFolder()
{
    auto [folder, problem] = chooseDownloadFolder(appFolder_, userDownloadFolder_);
    state_.DownloadFolder = std::move(folder);
    downloadFolderProblem_ = std::move(problem);
    return !state_.DownloadFolder.empty();
}

} // namespace drevolk
