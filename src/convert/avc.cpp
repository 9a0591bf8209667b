// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/avc.h"

#include "common/app_folder.h"
#include "common/timer.h"
#include "convert/command_line.h"
#include "exec/converter_environment.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace drevolk {

namespace {

// Milliseconds between polls of a running converter; the end handler also runs the poll, so the
// end is seen without waiting for a tick.
constexpr int PollInterval = 300;
// How long a leaving program lets the converter wind down before it is killed. ffmpeg stops within
// a few tens of milliseconds when asked, and within some hundreds on a heavily loaded machine.
constexpr std::chrono::milliseconds WindDownTime{1000};

// Anything that exists and is not a directory; a status error, such as a missing path, counts as
// no file.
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

AVC::~AVC()
{
    // Only an encode started on an arriving source is asked to end; the ordinary converter is
    // destroyed with the engine, which closes the pipe and leaves the child running.
    DropArrivingEncode();
}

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

// Both are cleared, so no setting or variable carries into the next run.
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
    // The command is built before the converter is checked, so commandLine() shows the attempted
    // line even when the converter file is missing.
    const std::string converterPath = joinPath(appFolder_, ConverterFileName);
    ConverterCommand command = buildConverterCommand(converterPath, settings_, OverWrite);
    commandLine_ = std::move(command.text);
    if (!isFile(converterPath)) {
        emit ErrorEvent("Unable to locate " + std::string(ConverterFileName),
                        ConversionErrorKind::Refused);
        return;
    }
    // An arriving encode with the same command line and environment takes this run's place; the
    // ordinary words are kept so a failure can rerun on the whole file.
    if (AdoptArrivingEncode()) {
        retryArguments_ = std::move(command.arguments);
        return;
    }
    // An arriving encode that did not match is asked to end and left to finish on its own before
    // the ordinary run starts.
    DropArrivingEncode();
    StartConverter(command.arguments);
}

bool AVC::EncodeArriving(bool OverWrite, int sourceFd)
{
    DropArrivingEncode();
    // Settings and environment are taken and cleared at once, so even a refused start leaves none;
    // ConvertMedia needs them set again to build the same command.
    const ConversionSettings settings = std::exchange(settings_, {});
    std::vector<std::string> environment = std::exchange(converterEnvironment_, {});
    if (settings.SourceFile.empty() || settings.DestFile.empty())
        return false;
    const std::string converterPath = joinPath(appFolder_, ConverterFileName);
    if (!isFile(converterPath))
        return false;
    ConverterCommand command = buildConverterCommand(converterPath, settings, OverWrite);
    // A close-on-exec duplicate, so the caller keeps its own descriptor; this copy goes to the
    // feeder, or is closed on failure.
    const int source = ::fcntl(sourceFd, F_DUPFD_CLOEXEC, 0);
    if (source < 0)
        return false;
    int inputFd = -1;
    // The standard-input setting goes only to the launched process; `environment` stays plain so
    // AdoptArrivingEncode can compare it with converterEnvironment_.
    std::vector<std::string> fedEnvironment = environment;
    fedEnvironment.emplace_back(SourceOnStdinSetting);
    auto converter = launcher_.startFed(command.arguments, fedEnvironment, source, inputFd);
    if (!converter || inputFd < 0) {
        ::close(source);
        // A converter that started without an input descriptor is kept in ending_ until it ends,
        // then dropped.
        if (converter)
            letEnd(std::move(converter));
        return false;
    }
    arriving_ = std::make_unique<ArrivingEncode>(
        ArrivingEncode{std::move(command.text), std::move(environment), std::move(converter),
                       std::make_unique<InputFeeder>(source, inputFd)});
    // Ended before it was told to publish: it failed, and the ordinary run takes over.
    arriving_->converter->whenEnded([this] { arriving_.reset(); });
    return true;
}

void AVC::InputArrived(std::int64_t bytes)
{
    // Does nothing when no arriving encode is held.
    if (arriving_)
        arriving_->input->arrived(bytes);
}

void AVC::InputWhole()
{
    if (arriving_)
        arriving_->input->whole();
}

void AVC::DropArrivingEncode()
{
    if (!arriving_)
        return;
    // Moved out first, so arriving_ is already empty when the child is asked to end; it then waits
    // in ending_.
    std::unique_ptr<ArrivingEncode> dropped = std::move(arriving_);
    dropped->converter->askGroupToEnd();
    letEnd(std::move(dropped->converter));
}

void AVC::letEnd(std::unique_ptr<ChildProcess> converter)
{
    // The raw pointer identifies this child in ending_; its handler erases the matching entry,
    // which destroys the ChildProcess once it has ended.
    ChildProcess* ending = converter.get();
    ending_.push_back(std::move(converter));
    ending->whenEnded([this, ending] {
        std::erase_if(ending_, [ending](const auto& each) { return each.get() == ending; });
    });
}

bool AVC::AdoptArrivingEncode()
{
    // Adoption is refused if the command or environment differs, the feeder is broken, or the
    // converter has already ended (tryReap true); ConvertMedia then drops it and runs the ordinary
    // converter.
    if (!arriving_ || arriving_->commandLine != commandLine_ ||
        arriving_->environment != converterEnvironment_ || arriving_->input->broken() ||
        arriving_->converter->tryReap())
        return false;
    const std::unique_ptr<ArrivingEncode> adopted = std::move(arriving_);
    converter_ = std::move(adopted->converter);
    input_ = std::move(adopted->input);
    // The held output is released only once adopted; from here it is polled like an ordinary run.
    converter_->askToPublish();
    converter_->whenEnded([this] { Timer1_Tick(); });
    Timer1_.setInterval(PollInterval);
    Timer1_.setEnabled(true);
    return true;
}

void AVC::StartConverter(const std::vector<std::string>& arguments)
{
    converter_ = launcher_.start(arguments, converterEnvironment_);
    if (!converter_) {
        // Reported, so the window does not wait for a run that never began.
        emit ErrorEvent(StartFailureText, ConversionErrorKind::ConverterNotStarted);
        return;
    }
    // The end handler runs the poll at once, so completion does not wait for the next tick.
    converter_->whenEnded([this] { Timer1_Tick(); });
    Timer1_.setInterval(PollInterval);
    Timer1_.setEnabled(true);
}

void AVC::CancelConvert()
{
    // Clearing the retry words keeps a cancelled adopted encode from being rerun by the poll as a
    // failure.
    retryArguments_.clear();
    // Only the converter this engine runs is killed; an arriving encode is untouched, and with no
    // run nothing happens.
    if (converter_)
        converter_->killGroup();
}

void AVC::EndWithProgram()
{
    // The arriving encode joins ending_, so it is ended and collected with the rest.
    if (arriving_)
        ending_.push_back(std::move(std::exchange(arriving_, nullptr)->converter));
    // Taking the list out empties ending_ first, so end handlers that fire later find nothing to
    // erase.
    for (const auto& ending : std::exchange(ending_, {}))
        ending->endGroupAndCollect(WindDownTime);
    // With no running converter the settings stay as they were; only a run in progress is torn
    // down.
    if (!converter_)
        return;
    converter_->endGroupAndCollect(WindDownTime);
    converter_.reset();
    input_.reset();
    retryArguments_.clear();
    // The timer stops so no later tick polls, and no Complete follows.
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
    // Converting is raised on every poll, the final one included, before Complete.
    emit Converting();
    if (!ended)
        return;
    ConversionResult result;
    result.exitStatus = converter_->exitStatus();
    // Success needs exit status 0 and a destination file: status 0 with no file is a failure, and
    // a signal leaves the status empty.
    result.succeeded = result.exitStatus == 0 && isFile(settings_.DestFile);
    result.detail = converter_->outputTail();
    // With converter_ gone, a later tick or end handler returns at the guard.
    converter_.reset();
    input_.reset();
    Timer1_.setEnabled(false);
    // An adopted encode that failed read its source as it arrived; the ordinary run reads the
    // whole file and reports as it always has.
    if (const auto retry = std::exchange(retryArguments_, {}); !result.succeeded && !retry.empty())
        return StartConverter(retry);
    // Settings are cleared before Complete, so a handler can set up the next conversion without
    // old values.
    forgetSettings();
    emit Complete(result);
}

} // namespace drevolk
