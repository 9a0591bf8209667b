// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fetch/wexws_http.h"

#include <algorithm>
#include <string>
#include <vector>

namespace drevolk::test {

// The fetcher's events in the order raised: "progress N", "error MESSAGE|SCODE", "complete".
class FetchLog {
public:
    // Each handler captures this and is tied to the fetcher as context, so every signal the
    // fetcher emits lands in this log in emission order.
    explicit FetchLog(WexwsHTTP& fetcher)
    {
        QObject::connect(&fetcher, &WexwsHTTP::ProgressChanged, &fetcher, [this](std::int32_t n) {
            events.push_back("progress " + std::to_string(n));
        });
        QObject::connect(&fetcher, &WexwsHTTP::RequestComplete, &fetcher,
                         [this] { events.emplace_back("complete"); });
        QObject::connect(&fetcher, &WexwsHTTP::httpError, &fetcher,
                         [this](const std::string& errmsg, const std::string& scode) {
                             // Message and status are joined by "|", as in "error 404 Not
                             // Found|404".
                             events.push_back("error " + errmsg + "|" + scode);
                         });
    }

    // Exact match of a whole entry, unlike ended's prefix test.
    bool has(const std::string& event) const
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    bool ended() const
    {
        // rfind at position 0 is a prefix test, so any error entry ends the fetch, and no progress
        // entry does.
        return std::any_of(events.begin(), events.end(), [](const std::string& e) {
            return e == "complete" || e.rfind("error", 0) == 0;
        });
    }

    std::vector<std::string> events;
};

} // namespace drevolk::test
