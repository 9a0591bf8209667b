#include "app/form1.h"
#include "common/app_folder.h"
#include "common/text.h"
#include "convert/avc.h"
#include "download/down_youtube.h"

#include <array>
#include <filesystem>

namespace drevolk {

void Form1::createConversionEngine()
{
    AVC1_ = std::make_unique<AVC>(controls_.Timer1, appFolder_, converterLauncher_);
    connect(AVC1_.get(), &AVC::Converting, this, &Form1::AVC1_Converting);
    connect(AVC1_.get(), &AVC::Complete, this, &Form1::AVC1_Complete);
    connect(AVC1_.get(), &AVC::ErrorEvent, this, &Form1::AVC1_ErrorEvent);
}

void Form1::ConvertFLV(std::string& FormatType, const std::string& SrcPath)
{
    FormatType = "MP3 Sound(MP3)";
    if (!AVC1_)
        return;
    conversionDestFile_ = replaceAll(SrcPath, ".flv", ".mp3");
    conversionCancelled_ = false;
    AVC1_->setForceFormat("mp3");
    AVC1_->setAudioCodec("mp3");
    AVC1_->setAudioChannels("2");
    AVC1_->setAudioBitrate("160");
    AVC1_->setAudioSamples("44100");
    AVC1_->setSourceFile(SrcPath);
    AVC1_->setDestFile(conversionDestFile_);
    AVC1_->ConvertMedia(true);
}

void Form1::AVC1_Converting()
{
    static constexpr std::array<const char*, 4> phases = {
        "Format Conversion.", "Format Conversion..", "Format Conversion...",
        "Format Conversion...."};
    const auto phase = static_cast<std::size_t>(state_.ConversionPhase) % phases.size();
    controls_.SB2.setCaption(phases[phase]);
    state_.ConversionPhase = static_cast<std::int16_t>((phase + 1) % phases.size());

    const std::string status = replaceAll(controls_.SB1.SimpleText(), "Please Wait ", "");
    for (int i = 1; i <= lstDownload_.Count(); ++i)
        lstDownload_.Item(i).SubItems[2] = status;
}

void Form1::AVC1_Complete(const ConversionResult& result)
{
    // The FLV goes only when this run really made the MP3: a failed conversion keeps the download.
    std::error_code ignored;
    const bool produced = result.succeeded;
    if (produced)
        std::filesystem::remove(jobFilePath(controls_.lblTitle.Caption()), ignored);
    const bool failed = !produced && !conversionCancelled_;

    state_.IsConverting = false;
    controls_.SB2.setCaption("Done");
    controls_.command1.setEnabled(true);
    ClearConts();
    state_.ConversionPhase = 0;
    RemovePreviewFile();
    DownYouTube_.CancelAllDownload();
    lstDownload_.Remove(lstDownload_.SelectedIndex());
    if (failed)
        SetStatus("Conversion failed");
}

void Form1::AVC1_ErrorEvent(const std::string& ErrorMessage)
{
    state_.IsConverting = false;
    dropFailedJob(lstDownload_.SelectedIndex(), ErrorMessage);
}

void Form1::RemovePreviewFile()
{
    std::error_code ignored;
    std::filesystem::remove(joinPath(downloadFolderOf(appFolder_), "preview.tmp"), ignored);
}

} // namespace drevolk
