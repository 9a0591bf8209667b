// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/app_folder.h"
#include "convert/child_process.h"
#include "convert/conversion_result.h"
#include "convert/conversion_settings.h"
#include "convert/input_feeder.h"
#include "convert/process_launcher.h"

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drevolk {

class Timer;

// The conversion engine: holds the settings of one conversion, runs the converter "avf.dll" of the
// application folder with them, and polls it on the lent timer until its output has ended. The end
// is also watched, so the last poll runs as soon as the converter has ended.
class AVC : public QObject {
    Q_OBJECT
public:
    AVC(Timer& Timer1, std::string appFolder, ProcessLauncher& launcher, QObject* parent = nullptr);
    // Leaves a running converter alone: it runs on to its end, and no event follows. One that was
    // started while its source arrived is asked to end: nothing would ever publish its output.
    ~AVC() override;

    void setRateControlBuffer(const std::string& value);
    void setVideoBitrateTolerance(const std::string& value);
    void setTargetFormat(const std::string& value);
    void setGroupOfPictureSize(const std::string& value);
    void setVideoQuantiserScale(const std::string& value);
    void setMaxVideoBitrate(const std::string& value);
    void setSourceFile(const std::string& value);
    void setDestFile(const std::string& value);
    void setDeInterlace(bool value);
    void setSameQuality(bool value);
    void setVideoSize(const std::string& value);
    void setVideoBitrate(const std::string& value);
    void setVideoFrameRate(const std::string& value);
    void setVideoCodec(const std::string& value);
    void setVideoFourCCTag(const std::string& value);
    void setVideoAspectRatio(const std::string& value);
    void setForceFormat(const std::string& value);
    void setAudioBitrate(const std::string& value);
    void setAudioCodec(const std::string& value);
    void setAudioFourCCTag(const std::string& value);
    void setAudioSamples(const std::string& value);
    void setAudioChannels(const std::string& value);
    // Variables ("NAME=value") the next converter run gets on top of this program's environment;
    // they go with the settings when the run ends.
    void setConverterEnvironment(std::vector<std::string> variables);

    // The ErrorEvent text of a converter that is there but could not be started.
    static inline const std::string StartFailureText =
        "Unable to start " + std::string(ConverterFileName);

    // Either raises ErrorEvent once, or starts the converter and returns at once.
    void ConvertMedia(bool OverWrite);
    // Ends the converter this engine started, with everything it started; the run then ends
    // through the poll as usual.
    void CancelConvert();

    // Starts the converter on the current settings, with the words ConvertMedia would give it,
    // and environment while its source is still arriving: it reads the source from `sourceFd`
    // (duplicated here) as far as InputArrived says, and holds its output until a ConvertMedia with
    // the same words and environment adopts it. The settings are cleared, as at a run's end. False
    // when it did not start; a converter that fails on its own is dropped, and ConvertMedia then
    // runs one as usual.
    bool EncodeArriving(bool OverWrite, int sourceFd);
    // The source now holds `bytes` bytes.
    void InputArrived(std::int64_t bytes);
    // The source is whole.
    void InputWhole();
    // Ends the converter started while its source arrived; what it made is never published.
    void DropArrivingEncode();
    bool encodingArriving() const { return arriving_ != nullptr; }

    // The program is leaving: a running converter ends now, with everything it started, and is
    // collected; it is given a moment to put away its unfinished output first. No event follows,
    // and the engine is idle again. Blocks for at most two seconds, and that only when the
    // converter will not stop when asked.
    void EndWithProgram();

    // The command line last built, the converter's path first.
    const std::string& commandLine() const { return commandLine_; }

signals:
    void Converting();
    void Complete(const ConversionResult& result);
    void ErrorEvent(const std::string& ErrorMessage, ConversionErrorKind kind);

private:
    // A converter started while its source arrives, and what feeds it.
    struct ArrivingEncode {
        std::string commandLine;
        // Without the standard-input setting, as the ordinary run would have it.
        std::vector<std::string> environment;
        std::unique_ptr<ChildProcess> converter;
        std::unique_ptr<InputFeeder> input;
    };

    void StartConverter(const std::vector<std::string>& arguments);
    bool AdoptArrivingEncode();
    // Lets a converter end in its own time, and collects it when it has.
    void letEnd(std::unique_ptr<ChildProcess> converter);
    void forgetSettings();
    void Timer1_Tick();

    Timer& Timer1_;
    const std::string appFolder_;
    ProcessLauncher& launcher_;
    ConversionSettings settings_;
    std::vector<std::string> converterEnvironment_;
    std::string commandLine_;
    std::unique_ptr<ChildProcess> converter_;
    // Feeds the running converter while an adopted encode still takes its source.
    std::unique_ptr<InputFeeder> input_;
    std::unique_ptr<ArrivingEncode> arriving_;
    // The words of the ordinary run, while an adopted encode runs in its place.
    std::vector<std::string> retryArguments_;
    std::vector<std::unique_ptr<ChildProcess>> ending_;
};

} // namespace drevolk
