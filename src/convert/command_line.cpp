// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/command_line.h"

#include <string_view>

namespace drevolk {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The words a value becomes on a command line: blanks separate them, runs of blanks make no word.
void appendWords(std::vector<std::string>& words, std::string_view value)
{
    std::size_t start = 0;
    // Each pass skips blanks, then takes the next run of non-blanks: "a  b " gives "a" and "b".
    // Quotes are not special, so a quoted value still splits at its blanks.
    while (start < value.size()) {
        while (start < value.size() && isBlank(value[start]))
            ++start;
        std::size_t end = start;
        while (end < value.size() && !isBlank(value[end]))
            ++end;
        if (end > start)
            words.emplace_back(value.substr(start, end - start));
        start = end;
    }
}

// Builds the display text and the argument words side by side, so both carry the same options in
// the same order.
class OptionList {
public:
    void flag(std::string_view option, bool set)
    {
        // An unset flag appears in neither the text nor the words.
        if (!set)
            return;
        text_.append(option).append(" ");
        words_.emplace_back(option);
    }

    void value(std::string_view option, const std::string& value)
    {
        // An empty value leaves out both the option and its value.
        if (value.empty())
            return;
        // The text keeps the value whole while the words split it at blanks: value "a b" adds the
        // words "a" and "b".
        text_.append(option).append(" ").append(value).append(" ");
        words_.emplace_back(option);
        appendWords(words_, value);
    }

    const std::string& text() const { return text_; }
    const std::vector<std::string>& words() const { return words_; }

private:
    std::string text_;
    std::vector<std::string> words_;
};

// The quotes are for the display text only; the arguments carry every path unquoted.
std::string quoted(const std::string& path)
{
    return '"' + path + '"';
}

} // namespace

ConverterCommand buildConverterCommand(const std::string& converterPath,
                                       const ConversionSettings& settings, bool overWrite)
{
    const ConversionSettings& s = settings;
    OptionList options;
    // The order of these calls is the order of the options in both the text and the words.
    options.flag("-y", overWrite);
    options.value("-b", s.VideoBitrate);
    options.value("-r", s.VideoFrameRate);
    options.value("-s", s.VideoSize);
    options.value("-vcodec", s.VideoCodec);
    options.value("-vtag", s.VideoFourCCTag);
    options.value("-aspect", s.VideoAspectRatio);
    options.value("-bt", s.VideoBitrateTolerance);
    options.value("-f", s.ForceFormat);
    options.value("-target", s.TargetFormat);
    options.value("-bufsize", s.RateControlBuffer);
    options.value("-g", s.GroupOfPictureSize);
    options.value("-qscale", s.VideoQuantiserScale);
    options.value("-maxrate", s.MaxVideoBitrate);
    options.flag("-deinterlace", s.DeInterlace);
    options.flag("-sameq", s.SameQuality);
    options.value("-acodec", s.AudioCodec);
    options.value("-atag", s.AudioFourCCTag);
    options.value("-ab", s.AudioBitrate);
    options.value("-ar", s.AudioSamples);
    options.value("-ac", s.AudioChannels);

    // There is no short form of a path here: a path holding a blank is quoted to stay the first
    // word.
    const bool converterPathHasBlank = converterPath.find_first_of(" \t") != std::string::npos;

    ConverterCommand command;
    // Source and destination are always quoted, the converter only when it holds a blank;
    // converter /x/c, source in.flv, destination out.avi and overwrite give /x/c -i "in.flv" -y
    // "out.avi", as each option already ends with a blank.
    command.text = (converterPathHasBlank ? quoted(converterPath) : converterPath) + " -i " +
                   quoted(s.SourceFile) + " " + options.text() + quoted(s.DestFile);
    // Paths stay single words here even when they hold blanks; only option values are split.
    command.arguments = {converterPath, "-i", s.SourceFile};
    command.arguments.insert(command.arguments.end(), options.words().begin(),
                             options.words().end());
    command.arguments.push_back(s.DestFile);
    return command;
}

} // namespace drevolk
