// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace drevolk {

// What the caller asked of one conversion. Values are kept exactly as given; an empty text is
// unset.
struct ConversionSettings {
    std::string RateControlBuffer;
    std::string VideoBitrateTolerance;
    std::string TargetFormat;
    std::string GroupOfPictureSize;
    std::string VideoQuantiserScale;
    std::string MaxVideoBitrate;
    std::string SourceFile;
    std::string DestFile;
    bool DeInterlace = false;
    bool SameQuality = false;
    std::string VideoSize;
    std::string VideoBitrate;
    std::string VideoFrameRate;
    std::string VideoCodec;
    std::string VideoFourCCTag;
    std::string VideoAspectRatio;
    std::string ForceFormat;
    std::string AudioBitrate;
    std::string AudioCodec;
    std::string AudioFourCCTag;
    std::string AudioSamples;
    std::string AudioChannels;
};

} // namespace drevolk
