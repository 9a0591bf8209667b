// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/network_wait.h"
#include "download/async_read.h"
#include "download/curl_request.h"
#include "download/read_failure.h"
#include "download/read_limits.h"
#include "download/staged_file.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace drevolk {

class CurlMulti;

// One named read of an address into a file staged beside its target, over as many requests as a
// cut connection needs: a try after a cut asks for the rest only when the server named a strong
// version of the file, and starts over otherwise, or when the rest came from another version. The
// file is whole only when its bytes reach the total the first answer named (or, without one, when
// the last answer's framing says so) and the end of the range a resumed answer named. A try that
// cannot reach the site at all waits for the network, the bytes staged so far kept. Bytes an
// earlier read kept for the same file are taken up as if this read had cut them. Its reports form
// one sequence (2, 11 and 4 once each, then 5s, then 6 and the completion, or the completion 0;
// the reports that it waits for the network anywhere between) and are only handed to `report`,
// which must not call back into this read.
class CurlFileRead : public QObject, private CurlRequest::Listener {
    Q_OBJECT
public:
    using Report = std::function<void(const AsyncProperty& property, bool completion)>;

    CurlFileRead(std::string address, std::string name, const ReadLimits& limits, CurlMulti& multi,
                 WaitClock& clock, Reachability& reachability, Report report);
    ~CurlFileRead() override;

    // Stages the file and sends the first request; a failure is reported like any other.
    void start();
    // Stops at once, the staged bytes kept for a later read of the same name; false when they
    // could not be kept. Nothing is reported.
    bool keep();

    const std::string& name() const { return name_; }

private:
    void startTry();
    void onTryEnded(CURLcode result);
    void checkSilence();
    void stopTry();
    void afterFailure(ReadFailure failure);
    void waitForNetwork(const ReadFailure& failure);
    // A failure at this point of the read, its cause yet to be said.
    ReadFailure failureHere() const;
    void succeed();
    void fail(const ReadFailure& failure);
    void say(int statusCode);

    void onConnecting() override;
    void onRequestSent() override;
    bool onHeaderLine(std::size_t size) override;
    bool onHead(const ResponseHead& head) override;
    bool onBody(const char* data, std::size_t size) override;
    bool takeResumed(const ResponseHead& head);
    void takeWhole(const ResponseHead& head);

    std::string address_;
    std::string name_;
    const ReadLimits& limits_;
    CurlMulti& multi_;
    Report report_;
    std::unique_ptr<StagedFile> staged_;
    // Shared with the multi handle, which keeps it for as long as curl holds it.
    std::shared_ptr<CurlRequest> request_;
    QTimer silenceCheck_;
    QElapsedTimer sinceLastByte_;
    QTimer backOff_;
    NetworkWait networkWait_;
    std::size_t triesAfterCuts_ = 0;
    // Where the running try asked to start, 0 for the whole file.
    std::int64_t from_ = 0;
    std::int64_t bytesRead_ = 0;
    // The file's total as its first answer (or, when that named none, the first resumed answer)
    // named it; 0 while none.
    std::int64_t bytesMax_ = 0;
    // Of the running try's response: its length line (-1: none) and the body bytes it brought.
    std::int64_t responseLength_ = -1;
    std::int64_t responseReceived_ = 0;
    // One past the last byte the running try's resumed answer named; 0 for a whole answer.
    std::int64_t rangeEnd_ = 0;
    // Header bytes of the running try.
    std::size_t headerBytes_ = 0;
    // The version of the staged bytes, for If-Range.
    std::string version_;
    // Why the running try was refused from inside curl.
    std::optional<ReadFailure> refusal_;
    // The running try's body is not part of the file.
    bool discardBody_ = false;
    // The server has answered with a header block, in any try, and in the running one.
    bool answered_ = false;
    bool answeredThisTry_ = false;
    bool saidConnecting_ = false;
    bool saidRequestSent_ = false;
    bool begun_ = false;
};

} // namespace drevolk
