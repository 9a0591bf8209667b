#include "app/color_hex.h"
#include "app/form1.h"
#include "common/app_folder.h"

#include <filesystem>

namespace drevolk {

void Form1::Form_Load()
{
    controls_.window.show();
    controls_.time1.setInterval(1500);
    controls_.time1.setEnabled(true);
    state_.dashon = false;
    state_.xon = false;
    state_.DownloadFolder = downloadFolderOf(appFolder_);

    // A folder that is already there, or a file in its place, is not worth a word.
    std::error_code ignored;
    std::filesystem::create_directory(state_.DownloadFolder, ignored);
    controls_.pb1.setValue(0);
    controls_.pb1.setText("0 %");
    if (const auto hex = RGB2Hex(25, 31, 243))
        if (const auto color = hexToLong(*hex))
            controls_.window.setBackColor(*color);
    createConversionEngine();
    if (!std::filesystem::exists(state_.DownloadFolder, ignored))
        std::filesystem::create_directory(state_.DownloadFolder, ignored);
    SetStatus("Ready");
    state_.ConversionPhase = 0;
}

} // namespace drevolk
