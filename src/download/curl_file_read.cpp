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
                           CurlMulti& multi, Report report)
    : address_(std::move(address)), name_(std::move(name)), limits_(limits), multi_(multi),
      report_(std::move(report))
{
    silenceCheck_.setSingleShot(true);
    connect(&silenceCheck_, &QTimer::timeout, this, &CurlFileRead::checkSilence);
    backOff_.setSingleShot(true);
    connect(&backOff_, &QTimer::timeout, this, &CurlFileRead::startTry);
}

CurlFileRead::~CurlFileRead()
{
    stopTry();
}

void CurlFileRead::start()
{
    std::error_code error;
    staged_ = StagedFile::createFor(name_, error);
    if (!staged_) {
        ReadFailure failure;
        failure.cause = ReadFailure::Cause::FileCreate;
        failure.fileError = error;
        return fail(failure);
    }
    startTry();
}

void CurlFileRead::startTry()
{
    stopTry();
    from_ = bytesRead_;
    refusal_.reset();
    discardBody_ = false;
    responseLength_ = -1;
    responseReceived_ = 0;
    headerBytes_ = 0;
    request_ = std::make_unique<CurlRequest>(address_, limits_, from_, version_,
                                             static_cast<CurlRequest::Listener&>(*this));
    if (!multi_.add(request_->handle(), [this](CURLcode result) { onTryEnded(result); })) {
        ReadFailure failure;
        failure.curlCode = CURLE_FAILED_INIT;
        fail(failure);
    }
}

void CurlFileRead::stopTry()
{
    silenceCheck_.stop();
    if (request_)
        multi_.remove(request_->handle());
}

void CurlFileRead::onTryEnded(CURLcode result)
{
    silenceCheck_.stop();
    if (refusal_)
        return fail(*refusal_);
    if (result == CURLE_OK)
        return succeed();
    ReadFailure failure;
    failure.curlCode = result;
    failure.osError = request_->osError();
    failure.received = bytesRead_;
    if (responseLength_ >= 0)
        failure.remaining = responseLength_ - responseReceived_;
    failure.host = request_->host();
    failure.limit = limits_.connect;
    afterFailure(failure);
}

void CurlFileRead::checkSilence()
{
    const auto quiet = std::chrono::milliseconds(sinceLastByte_.elapsed());
    if (quiet < limits_.silence) {
        silenceCheck_.start(limits_.silence - quiet);
        return;
    }
    stopTry();
    ReadFailure failure;
    failure.cause = ReadFailure::Cause::Silence;
    failure.received = bytesRead_;
    failure.limit = limits_.silence;
    afterFailure(failure);
}

void CurlFileRead::afterFailure(ReadFailure failure)
{
    if (!isCut(failure) || triesAfterCuts_ >= limits_.backOff.size())
        return fail(failure);
    backOff_.start(limits_.backOff[triesAfterCuts_++]);
}

void CurlFileRead::succeed()
{
    if (!begun_) {
        begun_ = true;
        say(ReadStatus::BeginDownloadData);
    }
    // Once everything has arrived the total is known, announced or not.
    bytesMax_ = bytesRead_;
    say(ReadStatus::EndDownloadData);
    report_({name_, bytesRead_, bytesMax_, ReadStatus::EndDownloadData, std::move(staged_), {}},
            true);
}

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
    if (!std::exchange(saidConnecting_, true))
        say(ReadStatus::Connecting);
}

void CurlFileRead::onRequestSent()
{
    if (!std::exchange(saidRequestSent_, true))
        say(ReadStatus::SendingRequest);
    sinceLastByte_.start();
    silenceCheck_.start(limits_.silence);
}

bool CurlFileRead::onHeaderLine(std::size_t size)
{
    sinceLastByte_.start();
    headerBytes_ += size;
    if (headerBytes_ <= MaxHeaderBytes)
        return true;
    ReadFailure refusal;
    refusal.cause = ReadFailure::Cause::EndlessHead;
    refusal.received = bytesRead_;
    refusal_ = refusal;
    return false;
}

bool CurlFileRead::onHead(const ResponseHead& head)
{
    ReadFailure refusal;
    refusal.received = bytesRead_;
    if (head.lengthWithChunks) {
        refusal.cause = ReadFailure::Cause::LengthWithChunks;
        refusal_ = refusal;
        return false;
    }
    if (from_ > 0 && head.status == 206)
        return takeResumed(head);
    // Nothing is left from where the file stopped: a cut that fell after the last byte.
    if (from_ > 0 && head.status == 416 && head.unsatisfiedTotal == bytesRead_) {
        discardBody_ = true;
        return true;
    }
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
    return !refusal_;
}

bool CurlFileRead::takeResumed(const ResponseHead& head)
{
    if (!head.contentRange || head.contentRange->first != bytesRead_) {
        ReadFailure refusal;
        refusal.cause = ReadFailure::Cause::WrongResume;
        refusal.received = bytesRead_;
        refusal.resumedAt = head.contentRange ? head.contentRange->first : -1;
        refusal_ = refusal;
        return false;
    }
    responseLength_ = head.contentLength;
    if (head.contentRange->total >= 0)
        bytesMax_ = head.contentRange->total;
    return true;
}

void CurlFileRead::takeWhole(const ResponseHead& head)
{
    responseLength_ = head.contentLength;
    bytesMax_ = std::max<std::int64_t>(head.contentLength, 0);
    version_ = head.version;
    if (bytesRead_ == 0)
        return;
    // The server sends the whole file again: it replaces what was staged.
    bytesRead_ = 0;
    if (const auto error = staged_->restart()) {
        ReadFailure refusal;
        refusal.cause = ReadFailure::Cause::FileWrite;
        refusal.fileError = error;
        refusal_ = refusal;
    }
}

bool CurlFileRead::onBody(const char* data, std::size_t size)
{
    sinceLastByte_.start();
    if (discardBody_)
        return true;
    if (const auto error = staged_->append(data, size)) {
        ReadFailure refusal;
        refusal.cause = ReadFailure::Cause::FileWrite;
        refusal.fileError = error;
        refusal.received = bytesRead_;
        refusal_ = refusal;
        return false;
    }
    bytesRead_ += static_cast<std::int64_t>(size);
    responseReceived_ += static_cast<std::int64_t>(size);
    if (std::exchange(begun_, true))
        say(ReadStatus::DownloadingData);
    else
        say(ReadStatus::BeginDownloadData);
    return true;
}

} // namespace drevolk
