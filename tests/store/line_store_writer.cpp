// SPDX-License-Identifier: GPL-3.0-or-later
// A window's history of the line, written to the store given: each address it has acknowledged is
// told on standard output ("ok ADDRESS") once the store holds it.
#include "common/job_log.h"
#include "store/line_store.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: line_store_writer STORE LOG\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    drevolk::JobLog log(argv[2]);
    drevolk::LineStore store(argv[1], log);
    if (!store.problem().empty())
        return 1;
    store.takeUp();
    const auto add = [&store](const std::string& address) {
        const auto id = store.add(address, 0);
        if (id) {
            std::printf("ok %s\n", address.c_str());
            std::fflush(stdout);
        }
        return id.value_or(0);
    };
    const auto a = add("a");
    const auto b = add("b");
    store.setStage(a, 1);
    store.setFiles(a, 2, "/music/A.flv", "A");
    add("c");
    store.setStage(a, 3);
    store.end(a, log.line("a", "/music/A.mp3", "Converted", ""));
    store.setStage(b, 1);
    store.end(b, log.line("b", "", "Page failed", "404 Not Found"));
    add("d");
    store.checkpoint();
    return 0;
}
