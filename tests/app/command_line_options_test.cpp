// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line_options.h"

#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using Action = CommandLineRequest::Action;

TEST(CommandLine, TakesAtMostOneAddressAndOnlyItsOwnOptions)
{
    const QString watch = QStringLiteral("http://www.youtube.com/watch?v=abc");
    // 8192 characters of 'a', the longest address accepted; one character more is refused, so the
    // limit of 8192 bytes is inclusive.
    const QString longest(8192, QLatin1Char('a'));
    struct Case {
        QStringList arguments;
        Action action;
        std::optional<std::string> address;
        std::string error;
    };
    // "--" ends the options, so "-dash" is taken as the address. Help wins over an address, but an
    // unknown option is an error even after --help.
    const Case cases[] = {
        {{}, Action::Run, std::nullopt, ""},
        {{watch}, Action::Run, watch.toStdString(), ""},
        {{QStringLiteral("http://x/é")}, Action::Run, "http://x/é", ""},
        {{QStringLiteral("--"), QStringLiteral("-dash")}, Action::Run, "-dash", ""},
        {{longest}, Action::Run, longest.toStdString(), ""},
        {{QStringLiteral("--help")}, Action::Help, std::nullopt, ""},
        {{QStringLiteral("-h")}, Action::Help, std::nullopt, ""},
        {{watch, QStringLiteral("--help")}, Action::Help, std::nullopt, ""},
        {{QStringLiteral("--version")}, Action::Version, std::nullopt, ""},
        {{QStringLiteral("-v")}, Action::Version, std::nullopt, ""},
        {{QStringLiteral("--bogus")}, Action::UsageError, std::nullopt, "Unknown option 'bogus'."},
        {{QStringLiteral("-x")}, Action::UsageError, std::nullopt, "Unknown option 'x'."},
        {{QStringLiteral("--help"), QStringLiteral("--bogus")},
         Action::UsageError,
         std::nullopt,
         "Unknown option 'bogus'."},
        // The toolkit's options are not ours, and nobody else reads them now.
        {{QStringLiteral("-platform"), QStringLiteral("xcb")},
         Action::UsageError,
         std::nullopt,
         "Unknown option 'platform'."},
        {{watch, watch},
         Action::UsageError,
         std::nullopt,
         "more than one address; give at most one"},
        {{longest + QLatin1Char('a')},
         Action::UsageError,
         std::nullopt,
         "the address is longer than 8192 bytes"},
        // The window judges it, as it judges one typed in: not a usage error.
        {{QStringLiteral("http://a\nb")}, Action::Run, "http://a\nb", ""},
    };
    for (const Case& c : cases) {
        // The trace shows at most 60 characters of the joined arguments, so the 8192-character
        // case stays readable.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).left(60).toStdString());
        const CommandLineRequest request =
            parseCommandLine(QStringList{QStringLiteral("drevolk")} + c.arguments);
        EXPECT_EQ(request.action, c.action);
        // The address is empty for Help, Version and every usage error.
        EXPECT_EQ(request.address, c.address);
        EXPECT_EQ(request.error, c.error);
    }
}

} // namespace
} // namespace drevolk::test
