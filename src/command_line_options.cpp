// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line_options.h"

#include "instance/hand_over_message.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace drevolk {
namespace {

// Printed in place of the toolkit's usage line in --help, and after each usage error.
const char* const UsageLine = "Usage: drevolk [options] [address]";

// As wide as the toolkit makes the list of options.
constexpr qsizetype HelpWidth = 79;

// `text` with each of its lines wrapped between words to at most `HelpWidth` columns.
QString wrapped(const QString& text)
{
    QStringList lines;
    // An empty paragraph, as between the two line ends of "\n\n", still appends an empty line, so
    // blank lines survive.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        // Skipping empty parts folds runs of spaces into one.
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The test on an empty line keeps a word wider than HelpWidth from leaving an empty
            // line before it; such a word stands alone, over the width. Example: a 75-column line
            // and a 4-letter word make 75 + 1 + 4 = 80 > 79, so the word starts the next line.
            if (!line.isEmpty() && line.size() + 1 + word.size() > HelpWidth) {
                lines.append(line);
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// The program's options, and the words --help shows.
struct Options {
    // Made both to parse and to print help, so the help always shows the options the parser takes.
    Options()
    {
        parser.setApplicationDescription(wrapped(QStringLiteral(
            "Turns a video site's watch page into an MP3 file. Paste the page's address into the "
            "window and click DOWNLOAD, or give it here.\n\n"
            "With an address, the window puts it into its box and starts it as DOWNLOAD does; "
            "while "
            "a job runs, the address waits in the box. When a Drevolk window of yours runs "
            "already, "
            "that window takes the address (or just comes up) and this command ends at once. The "
            "window listens in $XDG_RUNTIME_DIR when only you may write there, else in "
            "$TMPDIR/drevolk-UID (/tmp/drevolk-UID).\n\n"
            "Exit status: 0 when done; 1 when the running window did not answer, or when there is "
            "no display to open the window on; 2 for a usage "
            "error, such as an unknown option or more than one address. The toolkit's own options "
            "are not taken; its environment variables (DISPLAY, QT_QPA_PLATFORM) are.")));
        // A single dash before a word names a long option, so "-help" reads as "--help" and "-hv"
        // is one unknown option, not -h and -v.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // Plain options, so parse() only reports them and readCommandLine answers them itself.
        parser.addOption(help);
        parser.addOption(version);
        // The third argument is how the argument appears in the usage line.
        parser.addPositionalArgument(
            QStringLiteral("address"),
            QStringLiteral("A watch-page address to start (at most one, %1 bytes at most).")
                .arg(MaxAddressBytes),
            QStringLiteral("[address]"));
    }

    QCommandLineParser parser;
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version.")};
};

// The toolkit's help names the program by the path it was started with, which may be any length:
// its usage line gives way to ours.
QString helpText()
{
    const QString text = Options().parser.helpText();
    // Everything from the toolkit's first line end onwards is kept; only its usage line is
    // swapped.
    return QLatin1String(UsageLine) + text.mid(text.indexOf(QLatin1Char('\n')));
}

CommandLineRequest usageError(std::string error)
{
    return {CommandLineRequest::Action::UsageError, std::nullopt, std::move(error)};
}

} // namespace

CommandLineRequest parseCommandLine(const QStringList& arguments)
{
    Options options;
    // An unknown option fails here, and the toolkit's error text becomes the message.
    if (!options.parser.parse(arguments))
        return usageError(options.parser.errorText().toStdString());
    // Help is checked before version and before the addresses, so "--help a b" shows help and not
    // a usage error.
    if (options.parser.isSet(options.help))
        return {CommandLineRequest::Action::Help, std::nullopt, {}};
    if (options.parser.isSet(options.version))
        return {CommandLineRequest::Action::Version, std::nullopt, {}};
    const QStringList addresses = options.parser.positionalArguments();
    if (addresses.size() > 1)
        return usageError("more than one address; give at most one");
    // No address: a Run request with nothing to start.
    if (addresses.isEmpty())
        return {};
    std::string address = addresses.constFirst().toStdString();
    // Counted in the UTF-8 bytes toStdString makes, not in characters.
    if (address.size() > MaxAddressBytes)
        return usageError("the address is longer than " + std::to_string(MaxAddressBytes) +
                          " bytes");
    return {CommandLineRequest::Action::Run, std::move(address), {}};
}

CommandLine readCommandLine(int argc, char** argv)
{
    // A plain core application: it needs no display, and is gone before the window's one is made.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drevolk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DREVOLK_VERSION));
    // The arguments as the core application decoded them, not the raw argv.
    CommandLineRequest request = parseCommandLine(QCoreApplication::arguments());
    switch (request.action) {
    case CommandLineRequest::Action::Help:
        std::fputs(qPrintable(helpText()), stdout);
        return {0, std::nullopt};
    case CommandLineRequest::Action::Version:
        std::printf("drevolk %s\n", DREVOLK_VERSION);
        return {0, std::nullopt};
    case CommandLineRequest::Action::UsageError:
        // Error and usage line both go to standard error; status 2 marks a usage error.
        std::fprintf(stderr, "drevolk: %s\n%s\n", request.error.c_str(), UsageLine);
        return {2, std::nullopt};
    case CommandLineRequest::Action::Run:
        break;
    }
    // No exit status: the caller goes on to the window, with or without an address.
    return {std::nullopt, std::move(request.address)};
}

} // namespace drevolk
