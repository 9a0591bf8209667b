// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile header blocks and pages through the page fetcher, over a scripted socket so that only
// our own code is timed:
//  1. the header table alone, 10,000 to 160,000 distinct keys: the cost per line must stay flat;
//  2. a header block of 10,000 lines (60 KB, within the 64 KiB the fetcher reads) in one piece,
//     in 1 KiB pieces and byte by byte;
//  3. 64 KiB to 4 MiB of header lines without a blank line, offered in 1 KiB pieces: the fetcher
//     gives up at 64 KiB, so the cost must not grow with what the server would send;
//  4. a header block trickled in byte by byte, 8 to 64 KiB: the cost per byte must stay flat;
//  5. a 1 MiB page in 1 KiB pieces after a 10,000-line header block: the longest single arrival
//     (bar: 50 ms, the longest the window's event loop may be held).
// Usage: header_block_bench [ROUNDS]. Build with optimisation.
#include "fetch/header_table.h"
#include "fetch/scripted_socket.h"
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using drevolk::test::ScriptedSocket;

int rounds = 5;

// The best of the rounds, in seconds.
double bestOf(const std::function<void()>& work)
{
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// A key of three or more letters for each number, all different.
std::string keyFor(int number)
{
    std::string key;
    for (int i = 0; i < 3 || number > 0; ++i) {
        key += static_cast<char>('a' + number % 26);
        number /= 26;
    }
    return key;
}

// `count` header lines of distinct keys and empty values: six bytes a line for the first 17,576.
std::string headerLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += keyFor(i) + " \r\n";
    return lines;
}

const std::string Ok = "HTTP/1.0 200 OK\r\n";

// One fetch over a scripted socket: the arrivals, then the peer's close. Returns the longest
// single arrival in seconds; `ended` tells how the fetch ended.
double fetch(const std::vector<std::string>& arrivals, std::string* ended = nullptr)
{
    ScriptedSocket socket;
    drevolk::WexwsHTTP fetcher(socket);
    std::string end;
    QObject::connect(&fetcher, &drevolk::WexwsHTTP::RequestComplete, &fetcher,
                     [&] { end = "complete"; });
    QObject::connect(&fetcher, &drevolk::WexwsHTTP::httpError, &fetcher,
                     [&](const std::string& errmsg, const std::string&) { end = errmsg; });
    fetcher.geturl("http://www.youtube.com/watch?v=bench");
    socket.open();
    double longest = 0;
    for (const std::string& arrival : arrivals) {
        if (!end.empty())
            break;
        const auto start = Clock::now();
        socket.arrive(arrival);
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (end.empty())
        socket.peerClose();
    if (ended != nullptr)
        *ended = end;
    return longest;
}

std::vector<std::string> cut(const std::string& text, std::size_t piece)
{
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += piece)
        pieces.push_back(text.substr(at, piece));
    return pieces;
}

void headerTable()
{
    std::printf("header table, distinct keys:\n");
    for (const int count : {10000, 20000, 40000, 80000, 160000}) {
        std::vector<std::string> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(keyFor(i));
        const double seconds = bestOf([&] {
            drevolk::HeaderTable table;
            for (const std::string& key : keys)
                table.Add(key, "v");
            for (const std::string& key : keys)
                table.Add(key, "again");
        });
        std::printf("  %6d lines: %8.2f ms, %6.1f ns a line\n", count, seconds * 1e3,
                    seconds * 1e9 / count);
    }
}

void tenThousandLines()
{
    const std::string block = Ok + headerLines(10000) + "\r\nbody";
    std::string ended;
    fetch({block}, &ended);
    std::printf("10,000-line header block (%zu bytes), ends in \"%s\":\n", block.size() - 4,
                ended.c_str());
    for (const std::size_t piece : {block.size(), std::size_t{1024}, std::size_t{1}}) {
        const auto arrivals = cut(block, piece);
        const double seconds = bestOf([&] { fetch(arrivals); });
        std::printf("  in %6zu-byte pieces: %8.2f ms\n", piece, seconds * 1e3);
    }
}

void endlessHeaderLines()
{
    std::printf("header lines without a blank line, offered in 1 KiB pieces:\n");
    for (const std::size_t size : {64u << 10, 256u << 10, 1u << 20, 4u << 20}) {
        std::string lines = Ok;
        while (lines.size() < size)
            lines += "X-Filler: 0123456789abcdef\r\n";
        const auto arrivals = cut(lines, 1024);
        std::string ended;
        const double seconds = bestOf([&] { fetch(arrivals, &ended); });
        std::printf("  %5zu KiB offered: %6.2f ms, ends in \"%s\"\n", size >> 10, seconds * 1e3,
                    ended.c_str());
    }
}

void trickledBlock()
{
    std::printf("header block byte by byte:\n");
    for (const std::size_t size : {8u << 10, 16u << 10, 32u << 10, 64u << 10}) {
        const std::string block = Ok + std::string(size - Ok.size() - 4, 'a') + "\r\n\r\n";
        const auto arrivals = cut(block, 1);
        std::string ended;
        const double seconds = bestOf([&] { fetch(arrivals, &ended); });
        std::printf("  %2zu KiB: %7.2f ms, %5.1f ns a byte, ends in \"%s\"\n", size >> 10,
                    seconds * 1e3, seconds * 1e9 / size, ended.c_str());
    }
}

void megabytePage()
{
    const std::string head = Ok + headerLines(10000) + "\r\n";
    std::string page;
    while (page.size() < (1u << 20))
        page += "&amp;&amp;&amp;<title>&amp;</title>";
    page.resize(1u << 20);
    const auto arrivals = cut(head + page, 1024);
    double longest = 0;
    const double seconds = bestOf([&] { longest = std::max(longest, fetch(arrivals)); });
    std::printf("1 MiB page in 1 KiB pieces after a 10,000-line header block: %.2f ms in all, "
                "longest arrival of all rounds %.3f ms (bar <= 50 ms)\n",
                seconds * 1e3, longest * 1e3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    headerTable();
    tenThousandLines();
    endlessHeaderLines();
    trickledBlock();
    megabytePage();
    drevolk::processTextAccumulator().ResetText();
    return 0;
}
