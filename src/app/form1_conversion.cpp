// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "app/job_files.h"
#include "common/app_folder.h"
#include "common/text.h"
#include "convert/avc.h"
#include "download/down_youtube.h"
#include "tag/tag_environment.h"

#include <array>
#include <filesystem>
#include <utility>

namespace drevolk {

namespace {

// The converter's word that the MP3 it made carries no tag, and why; empty when it does.
std::string untaggedNoticeIn(const std::string& output)
{
    const auto start = output.rfind(UntaggedNotice);
    if (start == std::string::npos)
        return {};
    return output.substr(start, output.find('\n', start) - start);
}

} // namespace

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
    const int index = lstDownload_.IndexOfFlv(SrcPath);
    if (index != 0)
        convertingJob_ = lstDownload_.Item(index);
    else
        convertingJob_ = JobRow{.flvPath = SrcPath, .mp3Path = mp3PathFor(SrcPath)};
    setMp3Settings(*convertingJob_);
    // Adopts the encode that ran while the video arrived, when its words are these; one that was
    // not adopted goes.
    AVC1_->ConvertMedia(true);
    dropArrivingEncode();
}

void Form1::setMp3Settings(const JobRow& job)
{
    AVC1_->setForceFormat("mp3");
    AVC1_->setAudioCodec("mp3");
    AVC1_->setAudioChannels("2");
    AVC1_->setAudioBitrate("160");
    AVC1_->setAudioSamples("44100");
    AVC1_->setSourceFile(job.flvPath);
    AVC1_->setDestFile(job.mp3Path);
    // The converter writes the title and source on the MP3 before it gets its name.
    AVC1_->setConverterEnvironment(tagEnvironment({job.Text, job.watchPage}));
}

void Form1::dropArrivingEncode()
{
    if (AVC1_ && std::exchange(arrivingJob_, std::nullopt))
        AVC1_->DropArrivingEncode();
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
    // Empty when the user cancelled the conversion: that job has ended already.
    const std::optional<JobRow> job = std::exchange(convertingJob_, std::nullopt);
    state_.IsConverting = false;
    // The end of a cancelled run must not reset a job that has started since.
    if (!job && jobRuns())
        return;
    // The FLV goes only when this run really made the MP3, checked and on the disk: a failed
    // conversion keeps the download.
    std::string detail = result.detail;
    if (job && result.succeeded) {
        detail = untaggedNoticeIn(result.detail);
        std::error_code ignored;
        std::filesystem::remove(job->flvPath, ignored);
    }
    controls_.SB2.setCaption("Done");
    ClearConts();
    state_.ConversionPhase = 0;
    RemovePreviewFile();
    DownYouTube_.CancelAllDownload();
    if (job && line_.runs(JobStage::Conversion))
        endJob(result.succeeded ? JobEnd::Converted : JobEnd::ConversionFailed, detail);
}

void Form1::AVC1_ErrorEvent(const std::string& ErrorMessage, ConversionErrorKind /*kind*/)
{
    state_.IsConverting = false;
    const std::optional<JobRow> job = std::exchange(convertingJob_, std::nullopt);
    if (!job || !line_.runs(JobStage::Conversion)) {
        SetStatus(ErrorMessage);
        return;
    }
    controls_.command1.setPicture(Picture::Command1off);
    // The engine's own text says what failed.
    endJob(JobEnd::ConversionFailed, ErrorMessage, ErrorMessage);
}

void Form1::RemovePreviewFile()
{
    std::error_code ignored;
    std::filesystem::remove(joinPath(state_.DownloadFolder, "preview.tmp"), ignored);
}

} // namespace drevolk
