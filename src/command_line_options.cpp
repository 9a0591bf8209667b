#include "command_line_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace drevolk {

std::optional<int> answerCommandLine(int argc, char** argv)
{
    // A plain core application: it needs no display, and is gone before the window's one is made.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drevolk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DREVOLK_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Turns a video site's watch page into an MP3 file. Paste the page's address "
                       "into the window and click DOWNLOAD."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    // Anything else is left to the window's toolkit, which reads options of its own (-display...).
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("drevolk %s\n", DREVOLK_VERSION);
        return 0;
    }
    return std::nullopt;
}

} // namespace drevolk
