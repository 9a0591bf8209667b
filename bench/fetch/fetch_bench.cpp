// SPDX-License-Identifier: GPL-3.0-or-later
// Side by side, in one run:
//  1. the text accumulator against std::string::append, 64 MiB in 1 KiB pieces (bar: at most 1.2x);
//  2. a 1 MiB page written in 1 KiB pieces by the stand-in site, fetched by WexwsHTTP and by curl
//     from the same server process (bar: at least 0.8x curl's throughput); then the same page
//     written in large pieces, where the server holds neither client back.
// Usage: fetch_bench [ROUNDS [FETCHES [MIB]]]: ROUNDS (default 5) of FETCHES pages (default 40)
// and MIB appended (default 64). Build with optimisation; the standin-site program must sit beside
// it.
#include "fetch/system_tcp_socket.h"
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t Piece = 1024;
constexpr int PageSize = 1024 * 1024;
// Set once from the command line.
std::size_t accumulatedBytes = std::size_t{64} << 20;
int fetchesPerRound = 40;

double secondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename T> void keep(const T& value)
{
    asm volatile("" : : "r"(&value) : "memory");
}

void compareAccumulator(int rounds)
{
    const std::string piece(Piece, 'x');
    double appendBest = 1e9, accumulatorBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        appendBest = std::min(appendBest, secondsOf([&] {
                                  std::string text;
                                  for (std::size_t done = 0; done < accumulatedBytes; done += Piece)
                                      text.append(piece);
                                  keep(text);
                              }));
        accumulatorBest =
            std::min(accumulatorBest, secondsOf([&] {
                         drevolk::TextAccumulator text;
                         for (std::size_t done = 0; done < accumulatedBytes; done += Piece)
                             text.AppendText(piece);
                         keep(text);
                     }));
    }
    std::printf(
        "accumulator (%zu MiB): std::string::append %.1f ms, TextAccumulator %.1f ms, ratio %.2f "
        "(bar <= 1.20)\n",
        accumulatedBytes >> 20, appendBest * 1e3, accumulatorBest * 1e3,
        accumulatorBest / appendBest);
}

double fetchWithWexws(quint16 port)
{
    drevolk::SystemTcpSocket socket;
    socket.setHostAddresses({{"www.youtube.com", {"127.0.0.1"}}});
    drevolk::WexwsHTTP fetcher(socket);
    fetcher.setRemotePort(std::to_string(port));
    QEventLoop loop;
    int done = 0;
    bool failed = false;
    QObject::connect(&fetcher, &drevolk::WexwsHTTP::RequestComplete, &loop, [&] {
        if (static_cast<int>(fetcher.filedata.size()) != PageSize)
            failed = true;
        if (++done == fetchesPerRound)
            return loop.quit();
        fetcher.geturl("http://www.youtube.com/watch?v=bench");
    });
    QObject::connect(&fetcher, &drevolk::WexwsHTTP::httpError, &loop,
                     [&](const std::string& message, const std::string&) {
                         std::fprintf(stderr, "fetch failed: %s\n", message.c_str());
                         failed = true;
                         loop.quit();
                     });
    const double seconds = secondsOf([&] {
        fetcher.geturl("http://www.youtube.com/watch?v=bench");
        loop.exec();
    });
    if (failed)
        std::exit(1);
    return seconds;
}

double fetchWithCurl(quint16 port)
{
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("--fail")};
    const QString url = QStringLiteral("http://127.0.0.1:%1/watch?v=bench").arg(port);
    for (int i = 0; i < fetchesPerRound; ++i)
        arguments << QStringLiteral("-o") << QStringLiteral("/dev/null") << url;
    QProcess curl;
    const double seconds = secondsOf([&] {
        curl.start(QStringLiteral("curl"), arguments);
        curl.waitForFinished(-1);
    });
    if (curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed with %d\n", curl.exitCode());
        std::exit(1);
    }
    return seconds;
}

// `pieceSize` 0: the site writes as fast as the peer reads.
void comparePageFetch(int rounds, std::size_t pieceSize)
{
    QStringList arguments{QStringLiteral("--page"), QStringLiteral("bench=Bench"),
                          QStringLiteral("--page-size"), QStringLiteral("bench=%1").arg(PageSize)};
    if (pieceSize != 0)
        arguments << QStringLiteral("--piece-size") << QString::number(pieceSize);
    QProcess site;
    site.start(QCoreApplication::applicationDirPath() + QStringLiteral("/standin-site"), arguments);
    if (!site.waitForReadyRead(10000)) {
        std::fprintf(stderr, "standin-site did not start\n");
        std::exit(1);
    }
    const QString line = QString::fromUtf8(site.readLine()).trimmed();
    const auto port = static_cast<quint16>(line.section(QLatin1Char(' '), 2).toUInt());
    double oursBest = 1e9, curlBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        oursBest = std::min(oursBest, fetchWithWexws(port));
        curlBest = std::min(curlBest, fetchWithCurl(port));
    }
    site.kill();
    site.waitForFinished();
    const double megabytes = fetchesPerRound * (PageSize / 1048576.0);
    const std::string pieces =
        pieceSize == 0 ? "large writes" : std::to_string(pieceSize) + "-byte writes";
    std::printf("page fetch (%d x 1 MiB, %s): curl %.1f MiB/s, WexwsHTTP %.1f MiB/s, "
                "ratio %.2f (bar >= 0.80)\n",
                fetchesPerRound, pieces.c_str(), megabytes / curlBest, megabytes / oursBest,
                curlBest / oursBest);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 2)
        fetchesPerRound = std::max(1, std::atoi(argv[2]));
    if (argc > 3)
        accumulatedBytes = static_cast<std::size_t>(std::max(1, std::atoi(argv[3]))) << 20;
    compareAccumulator(rounds);
    comparePageFetch(rounds, Piece);
    // The same page without the site's pacing, where the client's own cost shows most.
    comparePageFetch(rounds, 0);
    return 0;
}
