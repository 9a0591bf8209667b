// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/curl_file_read.h"

#include "download/curl_multi.h"

namespace drevolk {

namespace {

// The header blocks of one request, redirects included, may take this much; a server that goes on
// sending lines has lost its way.
constexpr std::size_t MaxHeaderBytes = 64 * 1024;

} // namespace

CurlFileRead::CurlFileRead(std::string address, std::string name, const ReadLimits& limits,
                           CurlMulti& multi, WaitClock& clock, Reachability& reachability,
                           Report report)
    : address_(std::move(address)), name_(std::move(name)), limits_(limits), multi_(multi),
      report_(std::move(report)), networkWait_(clock, reachability, limits.networkWait)
{
    // Both a new network try and the end of a back-off start a fresh try; silence is checked by a
    // one-shot timer.
    connect(&networkWait_, &NetworkWait::tryAgain, this, &CurlFileRead::startTry);
    silenceCheck_.setSingleShot(true);
    connect(&silenceCheck_, &QTimer::timeout, this, &CurlFileRead::checkSilence);
    backOff_.setSingleShot(true);
    connect(&backOff_, &QTimer::timeout, this, &CurlFileRead::startTry);
}

CurlFileRead::~CurlFileRead()
{
    // Takes the request off the multi so no callback reaches a destroyed read.
    stopTry();
}

void CurlFileRead::start()
{
    std::error_code error;
    staged_ = StagedFile::createFor(name_, error);
    // A file that cannot be made ends the read at once, through the same failure report.
    if (!staged_) {
        ReadFailure failure;
        failure.cause = ReadFailure::Cause::FileCreate;
        failure.fileError = error;
        return fail(failure);
    }
    // The file was cut before: the rest of the same version is asked for, wherever it is now.
    if (const auto& kept = staged_->takenUp()) {
        // Held bytes, announced total and validator set where the first try starts and which
        // version it asks for.
        bytesRead_ = staged_->held();
        bytesMax_ = kept->length;
        version_ = kept->validator;
    }
    startTry();
}

bool CurlFileRead::keep()
{
    // Every timer and the try stop first, so no report follows.
    stopTry();
    backOff_.stop();
    networkWait_.stop();
    // Ended already: its bytes went with its completion.
    if (!staged_)
        return true;
    // staged_->keep() gives an error code, so `!` turns success into true; the file is let go
    // either way.
    const bool kept = !staged_->keep();
    staged_.reset();
    return kept;
}

void CurlFileRead::startTry()
{
    stopTry();
    // Without a strong version, the rest of what the server has now may belong to another file.
    from_ = version_.empty() ? 0 : bytesRead_;
    refusal_.reset();
    discardBody_ = false;
    answeredThisTry_ = false;
    responseLength_ = -1;
    responseReceived_ = 0;
    rangeEnd_ = 0;
    headerBytes_ = 0;
    request_ = std::make_shared<CurlRequest>(address_, limits_, from_, version_,
                                             static_cast<CurlRequest::Listener&>(*this));
    ReadFailure failure = failureHere();
    failure.curlCode = request_->setUpError();
    // A request that cannot be set up or added to the multi fails the read with no retry.
    if (failure.curlCode == CURLE_OK &&
        !multi_.add(request_->handle(), request_, [this](CURLcode result) { onTryEnded(result); }))
        failure.curlCode = CURLE_FAILED_INIT;
    if (failure.curlCode != CURLE_OK)
        fail(failure);
}

void CurlFileRead::stopTry()
{
    silenceCheck_.stop();
    if (!request_)
        return;
    // Detached first so the request calls nothing here while the multi removes it.
    request_->detach();
    multi_.remove(request_->handle());
    request_.reset();
}

ReadFailure CurlFileRead::failureHere() const
{
    ReadFailure failure;
    failure.received = bytesRead_;
    failure.total = bytesMax_;
    failure.answered = answered_;
    failure.answeredThisTry = answeredThisTry_;
    return failure;
}

void CurlFileRead::onTryEnded(CURLcode result)
{
    silenceCheck_.stop();
    // A refusal set by a callback outranks curl's own result.
    if (refusal_)
        return afterFailure(*refusal_);
    ReadFailure failure = failureHere();
    if (result == CURLE_OK) {
        // With 1000 bytes announced and 800 read a clean end is still short; a range ending at
        // 10000 needs bytesRead_ to reach 10000.
        if (bytesMax_ > 0 && bytesRead_ < bytesMax_) {
            failure.cause = ReadFailure::Cause::ShortOfTotal;
            return afterFailure(failure);
        }
        if (bytesRead_ < rangeEnd_) {
            failure.cause = ReadFailure::Cause::ShortOfRange;
            failure.rangeEnd = rangeEnd_;
            return afterFailure(failure);
        }
        return succeed();
    }
    failure.curlCode = result;
    failure.osError = request_->osError();
    if (responseLength_ >= 0)
        failure.remaining = responseLength_ - responseReceived_;
    failure.host = request_->host();
    failure.limit = limits_.connect;
    afterFailure(failure);
}

void CurlFileRead::checkSilence()
{
    // Each byte restarts the clock, not the timer: with a 30 s limit and 12 s of quiet the timer
    // is set again for 18 s.
    const auto quiet = std::chrono::milliseconds(sinceLastByte_.elapsed());
    if (quiet < limits_.silence) {
        silenceCheck_.start(limits_.silence - quiet);
        return;
    }
    stopTry();
    ReadFailure failure = failureHere();
    failure.cause = ReadFailure::Cause::Silence;
    failure.limit = limits_.silence;
    afterFailure(failure);
}

void CurlFileRead::afterFailure(ReadFailure failure)
{
    // Failures that waitsForNetwork accepts wait for the network first; of the rest only cuts are
    // retried, each taking the next back-off delay until the list is used up.
    if (waitsForNetwork(failure))
        return waitForNetwork(failure);
    if (!isCut(failure) || triesAfterCuts_ >= limits_.backOff.size())
        return fail(failure);
    backOff_.start(limits_.backOff[triesAfterCuts_++]);
}

void CurlFileRead::waitForNetwork(const ReadFailure& failure)
{
    const std::string reason = describe(failure);
    // When the wait declines, the failure ends the read.
    if (!networkWait_.wait(reason))
        return fail(failure);
    AsyncProperty property{name_,   bytesRead_, bytesMax_, ReadStatus::WaitingForNetwork,
                           nullptr, reason};
    property.NextTryMs = networkWait_.delay().count();
    report_(property, false);
}

void CurlFileRead::succeed()
{
    // An empty file, or a resume with nothing left, sent no body byte, so the beginning is said
    // here.
    if (!begun_) {
        begun_ = true;
        say(ReadStatus::BeginDownloadData);
    }
    // Once everything has arrived the total is known, announced or not.
    bytesMax_ = bytesRead_;
    say(ReadStatus::EndDownloadData);
    // The staged file moves into the completion's Value, after the last progress report still
    // carried its descriptor.
    report_({name_, bytesRead_, bytesMax_, ReadStatus::EndDownloadData, std::move(staged_), {}},
            true);
}

// Afterwards staged_ is empty, which keep takes as already ended.
void CurlFileRead::fail(const ReadFailure& failure)
{
    // The staged bytes go with the report: reports still waiting before it name their file.
    report_(
        {name_, bytesRead_, bytesMax_, ReadStatus::Error, std::move(staged_), describe(failure)},
        true);
}

void CurlFileRead::say(int statusCode)
{
    AsyncProperty property{name_, bytesRead_, bytesMax_, statusCode, nullptr, {}};
    if (staged_) {
        property.StagedFd = staged_->fd();
        property.Restarts = staged_->restarts();
    }
    report_(property, false);
}

void CurlFileRead::onConnecting()
{
    multi_.markConnecting(request_->handle(), true);
    // Said once per read, not once per try.
    if (!std::exchange(saidConnecting_, true))
        say(ReadStatus::Connecting);
}

void CurlFileRead::onRequestSent()
{
    multi_.markConnecting(request_->handle(), false);
    if (!std::exchange(saidRequestSent_, true))
        say(ReadStatus::SendingRequest);
    sinceLastByte_.start();
    // Silence counts from the request sent, not from connecting.
    silenceCheck_.start(limits_.silence);
}

bool CurlFileRead::onHeaderLine(std::size_t size)
{
    sinceLastByte_.start();
    headerBytes_ += size;
    // headerBytes_ sums every header block of this try, redirects included.
    if (headerBytes_ <= MaxHeaderBytes)
        return true;
    // false refuses the response; refusal_ tells onTryEnded why.
    ReadFailure refusal = failureHere();
    refusal.cause = ReadFailure::Cause::EndlessHead;
    refusal_ = refusal;
    return false;
}

bool CurlFileRead::onHead(const ResponseHead& head)
{
    answered_ = true;
    answeredThisTry_ = true;
    networkWait_.reached();
    ReadFailure refusal = failureHere();
    if (head.lengthWithChunks) {
        refusal.cause = ReadFailure::Cause::LengthWithChunks;
        refusal_ = refusal;
        return false;
    }
    if (from_ > 0 && head.status == 206)
        return takeResumed(head);
    // Nothing is left from where the file stopped: a cut that fell after the last byte.
    if (from_ > 0 && head.status == 416 && head.unsatisfiedTotal == bytesRead_ &&
        (bytesMax_ == 0 || bytesMax_ == bytesRead_)) {
        // Say 5000 bytes are held and the server answers 416 for a total of 5000: the file is
        // complete, and the error body is skipped.
        discardBody_ = true;
        return true;
    }
    // From 0 any 2xx but 206 counts as the whole file; when resuming only 200 does, so a 204 then
    // is refused.
    const bool whole =
        from_ > 0 ? head.status == 200 : head.status / 100 == 2 && head.status != 206;
    if (!whole) {
        refusal.cause = ReadFailure::Cause::HttpStatus;
        refusal.status = head.status;
        refusal.statusText = head.statusText;
        refusal_ = refusal;
        return false;
    }
    takeWhole(head);
    // takeWhole may have refused through refusal_ when the staged bytes could not be restarted.
    return !refusal_;
}

bool CurlFileRead::takeResumed(const ResponseHead& head)
{
    ReadFailure refusal = failureHere();
    // A server that ignores If-Range sends the range of whatever it has now.
    if (namesOtherVersion(head, version_)) {
        refusal.cause = ReadFailure::Cause::OtherVersion;
        refusal_ = refusal;
        // Clearing the version makes the next try start from 0.
        version_.clear();
        return false;
    }
    // The range must start exactly at the held bytes: a reply from 4000 when 4096 are held is
    // refused.
    if (!head.contentRange || head.contentRange->first != bytesRead_) {
        refusal.cause = ReadFailure::Cause::WrongResume;
        refusal.resumedAt = head.contentRange ? head.contentRange->first : -1;
        refusal_ = refusal;
        return false;
    }
    const std::int64_t total = head.contentRange->total;
    if (bytesMax_ > 0 && total != bytesMax_) {
        refusal.cause = ReadFailure::Cause::OtherTotal;
        refusal.otherTotal = total;
        refusal_ = refusal;
        return false;
    }
    responseLength_ = head.contentLength;
    // For "bytes 4096-9999/10000" rangeEnd_ and bytesMax_ both become 10000; a negative total
    // leaves bytesMax_ as it was.
    rangeEnd_ = head.contentRange->last + 1;
    if (total >= 0)
        bytesMax_ = total;
    return true;
}

void CurlFileRead::takeWhole(const ResponseHead& head)
{
    responseLength_ = head.contentLength;
    // A negative length leaves the total unannounced, at 0.
    bytesMax_ = std::max<std::int64_t>(head.contentLength, 0);
    version_ = head.version;
    if (bytesRead_ > 0) {
        // The server sends the whole file again: it replaces what was staged.
        bytesRead_ = 0;
        if (const auto error = staged_->restart()) {
            ReadFailure refusal = failureHere();
            refusal.cause = ReadFailure::Cause::FileWrite;
            refusal.fileError = error;
            refusal_ = refusal;
            return;
        }
    }
    // Without a note the bytes cannot be taken up later, but this read goes on all the same.
    staged_->note({address_, version_, bytesMax_});
}

bool CurlFileRead::onBody(const char* data, std::size_t size)
{
    sinceLastByte_.start();
    // The body of the accepted 416 is read and dropped.
    if (discardBody_)
        return true;
    // With 10000 announced and 9900 held, a 200-byte chunk is refused rather than written.
    if (bytesMax_ > 0 && bytesRead_ + static_cast<std::int64_t>(size) > bytesMax_) {
        ReadFailure refusal = failureHere();
        refusal.cause = ReadFailure::Cause::BeyondTotal;
        refusal_ = refusal;
        return false;
    }
    if (const auto error = staged_->append(data, size)) {
        ReadFailure refusal = failureHere();
        refusal.cause = ReadFailure::Cause::FileWrite;
        refusal.fileError = error;
        refusal_ = refusal;
        return false;
    }
    bytesRead_ += static_cast<std::int64_t>(size);
    responseReceived_ += static_cast<std::int64_t>(size);
    // The read's first body byte says the beginning, later ones the progress.
    if (std::exchange(begun_, true))
        say(ReadStatus::DownloadingData);
    else
        say(ReadStatus::BeginDownloadData);
    return true;
}

} // namespace drevolk
