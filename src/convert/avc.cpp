// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/avc.h"

#include "common/app_folder.h"
#include "common/timer.h"
#include "convert/command_line.h"

#include <chrono>
#include <filesystem>

namespace drevolk {

namespace {

constexpr int PollInterval = 300;
// How long a leaving program lets the converter wind down before it is killed. ffmpeg stops within
// a few tens of milliseconds when asked, and within some hundreds on a heavily loaded machine.
constexpr std::chrono::milliseconds WindDownTime{1000};

bool isFile(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace

AVC::AVC(Timer& Timer1, std::string appFolder, ProcessLauncher& launcher, QObject* parent)
    : QObject(parent), Timer1_(Timer1), appFolder_(std::move(appFolder)), launcher_(launcher)
{
    // The connection ends with either object, which detaches the engine from the timer.
    connect(&Timer1_, &Timer::Tick, this, &AVC::Timer1_Tick);
}

AVC::~AVC() = default;

void AVC::setRateControlBuffer(const std::string& value)
{
    settings_.RateControlBuffer = value;
}
void AVC::setVideoBitrateTolerance(const std::string& value)
{
    settings_.VideoBitrateTolerance = value;
}
void AVC::setTargetFormat(const std::string& value)
{
    settings_.TargetFormat = value;
}
void AVC::setGroupOfPictureSize(const std::string& value)
{
    settings_.GroupOfPictureSize = value;
}
void AVC::setVideoQuantiserScale(const std::string& value)
{
    settings_.VideoQuantiserScale = value;
}
void AVC::setMaxVideoBitrate(const std::string& value)
{
    settings_.MaxVideoBitrate = value;
}
void AVC::setSourceFile(const std::string& value)
{
    settings_.SourceFile = value;
}
void AVC::setDestFile(const std::string& value)
{
    settings_.DestFile = value;
}
void AVC::setDeInterlace(bool value)
{
    settings_.DeInterlace = value;
}
void AVC::setSameQuality(bool value)
{
    settings_.SameQuality = value;
}
void AVC::setVideoSize(const std::string& value)
{
    settings_.VideoSize = value;
}
void AVC::setVideoBitrate(const std::string& value)
{
    settings_.VideoBitrate = value;
}
void AVC::setVideoFrameRate(const std::string& value)
{
    settings_.VideoFrameRate = value;
}
void AVC::setVideoCodec(const std::string& value)
{
    settings_.VideoCodec = value;
}
void AVC::setVideoFourCCTag(const std::string& value)
{
    settings_.VideoFourCCTag = value;
}
void AVC::setVideoAspectRatio(const std::string& value)
{
    settings_.VideoAspectRatio = value;
}
void AVC::setForceFormat(const std::string& value)
{
    settings_.ForceFormat = value;
}
void AVC::setAudioBitrate(const std::string& value)
{
    settings_.AudioBitrate = value;
}
void AVC::setAudioCodec(const std::string& value)
{
    settings_.AudioCodec = value;
}
void AVC::setAudioFourCCTag(const std::string& value)
{
    settings_.AudioFourCCTag = value;
}
void AVC::setAudioSamples(const std::string& value)
{
    settings_.AudioSamples = value;
}
void AVC::setAudioChannels(const std::string& value)
{
    settings_.AudioChannels = value;
}

void AVC::setConverterEnvironment(std::vector<std::string> variables)
{
    converterEnvironment_ = std::move(variables);
}

void AVC::forgetSettings()
{
    settings_ = {};
    converterEnvironment_.clear();
}

void AVC::ConvertMedia(bool OverWrite)
{
    if (settings_.SourceFile.empty()) {
        emit ErrorEvent("No source filename defined", ConversionErrorKind::Refused);
        return;
    }
    if (settings_.DestFile.empty()) {
        emit ErrorEvent("No destination filename defined", ConversionErrorKind::Refused);
        return;
    }
    const std::string converterPath = joinPath(appFolder_, ConverterFileName);
    ConverterCommand command = buildConverterCommand(converterPath, settings_, OverWrite);
    commandLine_ = std::move(command.text);
    if (!isFile(converterPath)) {
        emit ErrorEvent("Unable to locate " + std::string(ConverterFileName),
                        ConversionErrorKind::Refused);
        return;
    }
    StartConverter(command.arguments);
}

void AVC::StartConverter(const std::vector<std::string>& arguments)
{
    converter_ = launcher_.start(arguments, converterEnvironment_);
    if (!converter_) {
        // Reported, so the window does not wait for a run that never began.
        emit ErrorEvent(StartFailureText, ConversionErrorKind::ConverterNotStarted);
        return;
    }
    converter_->whenEnded([this] { Timer1_Tick(); });
    Timer1_.setInterval(PollInterval);
    Timer1_.setEnabled(true);
}

void AVC::CancelConvert()
{
    if (converter_)
        converter_->killGroup();
}

void AVC::EndWithProgram()
{
    if (!converter_)
        return;
    converter_->endGroupAndCollect(WindDownTime);
    converter_.reset();
    Timer1_.setEnabled(false);
    forgetSettings();
}

void AVC::Timer1_Tick()
{
    if (!converter_)
        return;
    // The run is over when no writer is left and the converter itself has ended, so its status
    // is known to whoever handles Complete.
    const bool ended = !converter_->drainOutput() && converter_->tryReap();
    emit Converting();
    if (!ended)
        return;
    ConversionResult result;
    result.exitStatus = converter_->exitStatus();
    result.succeeded = result.exitStatus == 0 && isFile(settings_.DestFile);
    result.detail = converter_->outputTail();
    converter_.reset();
    Timer1_.setEnabled(false);
    forgetSettings();
    emit Complete(result);
}

} // namespace drevolk
