// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/curl_async_read.h"

#include "download/curl_file_read.h"
#include "download/read_failure.h"

#include <QPointer>
#include <algorithm>

namespace drevolk {

namespace {

constexpr int AddressRejected = 1;

bool isReadableAddress(const std::string& target)
{
    CURLU* url = curl_url();
    char* scheme = nullptr;
    char* host = nullptr;
    // A string curl cannot parse leaves scheme and host null, and the short-circuit keeps host
    // from being read then.
    const bool parsed = curl_url_set(url, CURLUPART_URL, target.c_str(), 0) == CURLUE_OK &&
                        curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    // Only http or https with a non-empty host passes.
    const bool readable =
        parsed && host[0] != '\0' &&
        (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(url);
    return readable;
}

} // namespace

// The facility's own clock and silent reachability back the references the other constructor
// takes.
CurlAsyncRead::CurlAsyncRead(ReadLimits limits, QObject* parent)
    : CurlAsyncRead(std::move(limits), steadyClock_, silentDesktop_, parent)
{
}

CurlAsyncRead::CurlAsyncRead(ReadLimits limits, WaitClock& clock, Reachability& reachability,
                             QObject* parent)
    : AsyncReadFacility(parent), limits_(std::move(limits)), clock_(clock),
      reachability_(reachability)
{
    // Reports queued while curl works leave when the multi wakes this.
    connect(&multi_, &CurlMulti::woke, this, &CurlAsyncRead::deliver);
}

CurlAsyncRead::~CurlAsyncRead()
{
    // The reads are destroyed first, each taking its request off multi_ while it still exists.
    running_.clear();
}

std::optional<AsyncReadError> CurlAsyncRead::AsyncRead(const std::string& target,
                                                       const std::string& propertyName)
{
    if (!isReadableAddress(target)) {
        ReadFailure failure;
        failure.curlCode = CURLE_UNSUPPORTED_PROTOCOL;
        // A rejected address gives an error and no report.
        return AsyncReadError{AddressRejected, describe(failure) + ": " + target};
    }
    // Ids keep reads of the same name apart, so forget drops only one read's queued reports.
    const std::uint64_t id = nextId_++;
    auto read =
        std::make_unique<CurlFileRead>(target, propertyName, limits_, multi_, clock_, reachability_,
                                       [this, id](const AsyncProperty& property, bool completion) {
                                           queue(id, property, completion);
                                       });
    CurlFileRead& started = *read;
    running_.push_back({id, std::move(read)});
    // start runs once the read is in running_, so a failure it reports at once can still be
    // forgotten by id.
    started.start();
    return std::nullopt;
}

std::vector<std::uint64_t> CurlAsyncRead::named(const std::string& propertyName) const
{
    std::vector<std::uint64_t> ids;
    for (const Running& each : running_)
        if (each.read->name() == propertyName)
            ids.push_back(each.id);
    return ids;
}

bool CurlAsyncRead::CancelAsyncRead(const std::string& propertyName)
{
    // Ids are gathered first because forget changes running_.
    const auto ids = named(propertyName);
    for (const std::uint64_t id : ids)
        forget(id);
    return !ids.empty();
}

bool CurlAsyncRead::KeepAsyncRead(const std::string& propertyName)
{
    // Each keep is called before `&& kept` is looked at, so one failure does not spare the other
    // reads their keeping.
    bool kept = true;
    for (const std::uint64_t id : named(propertyName)) {
        for (Running& each : running_)
            if (each.id == id)
                kept = each.read->keep() && kept;
        // A read that ended while its reports wait holds its bytes in its completion.
        for (Queued& each : queued_)
            if (each.id == id && each.property.Value)
                kept = !each.property.Value->keep() && kept;
        forget(id);
    }
    return kept;
}

void CurlAsyncRead::queue(std::uint64_t id, const AsyncProperty& property, bool completion)
{
    // Progress that nobody has seen yet is replaced by newer progress of the same read.
    const bool progress = property.StatusCode == ReadStatus::DownloadingData && !completion;
    // Only the newest report is merged: with A's progress then B's progress queued, A's next
    // progress is appended.
    if (progress && !queued_.empty() && queued_.back().id == id && !queued_.back().completion &&
        queued_.back().property.StatusCode == ReadStatus::DownloadingData)
        queued_.back().property = property;
    else
        queued_.push_back({id, property, completion});
    // Reports made outside a wake of curl (a timer, a failed start) leave from the event loop.
    if (!std::exchange(deliveryPending_, true))
        QMetaObject::invokeMethod(this, &CurlAsyncRead::deliver, Qt::QueuedConnection);
}

void CurlAsyncRead::deliver()
{
    // Cleared first, so reports that handlers queue schedule a delivery of their own.
    deliveryPending_ = false;
    const QPointer<CurlAsyncRead> alive(this);
    while (!queued_.empty()) {
        // Taken off the queue before emitting, since a handler may cancel reads and so change
        // queued_.
        Queued next = std::move(queued_.front());
        queued_.pop_front();
        if (next.completion) {
            // The read is forgotten before its completion is seen, so a handler may start a new
            // read of the same name.
            forget(next.id);
            emit AsyncReadComplete(next.property);
        }
        else {
            emit AsyncReadProgress(next.property);
        }
        // A handler may have destroyed the facility; then no member may be touched.
        if (!alive)
            return;
    }
}

void CurlAsyncRead::forget(std::uint64_t id)
{
    // Erasing a read destroys it, which stops its try.
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [id](const Running& each) { return each.id == id; }),
                   running_.end());
    queued_.erase(std::remove_if(queued_.begin(), queued_.end(),
                                 [id](const Queued& each) { return each.id == id; }),
                  queued_.end());
}

} // namespace drevolk
