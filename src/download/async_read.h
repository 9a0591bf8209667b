// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace drevolk {

// The bytes a finished read received. The real facility keeps them in a file, never in memory as a
// whole; the receiver only decides where they go.
class ReceivedContent {
public:
    virtual ~ReceivedContent() = default;
    // Makes the received bytes the whole content of the file at `path`, replacing any file of that
    // name. Works once; the error when the file could not be made, and then nothing at `path`
    // changed.
    virtual std::error_code commit(const std::string& path) = 0;
    // Leaves the bytes, flushed, where a later read of the same file takes them up; bytes held
    // anywhere else cannot be kept.
    virtual std::error_code keep()
    {
        return std::make_error_code(std::errc::operation_not_supported);
    }
};

// One report about a read.
struct AsyncProperty {
    std::string PropertyName;
    std::int64_t BytesRead = 0;
    // The announced total, 0 while none has been announced.
    std::int64_t BytesMax = 0;
    int StatusCode = 0;
    // Set in a completion with status 6; a completion with status 0 may carry the bytes that
    // arrived, never to be committed.
    std::shared_ptr<ReceivedContent> Value;
    // Why the read failed, for a person to read; set in a completion with status 0.
    std::string Description;
    // In the reports of a running read: the file its bytes are staged in, readable, whose first
    // BytesRead bytes have arrived; -1 when there is none. Valid only while the report is handled.
    int StagedFd = -1;
    // How often the staged bytes were dropped because the transfer started over.
    std::uint32_t Restarts = 0;
    // In a report that the read waits for the network: the time until its next try; Description
    // says why it waits.
    std::int64_t NextTryMs = 0;
};

// Status codes of the reports: 0 marks a failure.
namespace ReadStatus {
inline constexpr int Error = 0;
inline constexpr int Connecting = 2;
inline constexpr int BeginDownloadData = 4;
inline constexpr int DownloadingData = 5;
inline constexpr int EndDownloadData = 6;
inline constexpr int SendingRequest = 11;
// Ours, beyond the codes the facility shares: the read could not reach the site and waits for the
// network before its next try.
inline constexpr int WaitingForNetwork = 200;
} // namespace ReadStatus

// Why a read could not start.
struct AsyncReadError {
    int Number = 0;
    std::string Description;
};

// Reads addresses in the background, on the event loop, and reports on each read by its name.
class AsyncReadFacility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts reading `target` under `propertyName` and returns at once, or says why it cannot
    // start.
    virtual std::optional<AsyncReadError> AsyncRead(const std::string& target,
                                                    const std::string& propertyName) = 0;
    // Stops every running read of that name; no report about it follows. False when none was
    // running.
    virtual bool CancelAsyncRead(const std::string& propertyName) = 0;
    // Stops every running read of that name at once, its bytes kept where a later read of the
    // same name takes them up; no report about it follows. False when some bytes could not be
    // kept. A facility that keeps nothing only stops the reads.
    virtual bool KeepAsyncRead(const std::string& propertyName)
    {
        CancelAsyncRead(propertyName);
        return false;
    }

signals:
    void AsyncReadProgress(const AsyncProperty& property);
    // Once per read that was not cancelled: status 6 on success, 0 on failure.
    void AsyncReadComplete(const AsyncProperty& property);
};

} // namespace drevolk
