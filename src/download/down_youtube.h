// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/message_box.h"
#include "download/async_read.h"

#include <QObject>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

namespace drevolk {

// Downloads addresses to files through a read facility, tracks the reads it started and tells its
// owner how they go. A file is written only when its read has succeeded.
class DownYouTube : public QObject {
    Q_OBJECT
public:
    // Status of a tracked read that has not ended yet.
    static constexpr std::uint8_t Pending = 255;
    // Reads that can be tracked between two resets of the lists.
    static constexpr std::size_t MaxTrackedReads = 32767;

    DownYouTube(AsyncReadFacility& facility, MessageBox& messageBox, QObject* parent = nullptr);
    ~DownYouTube() override;

    void BeginDownload(const std::string& URL, const std::string& SaveFile);
    bool CancelAllDownload();
    // Stops every read at once, each one's bytes kept where a later BeginDownload of the same
    // SaveFile takes them up; no event follows. False when some bytes could not be kept.
    bool KeepAllDownload();

    // Parallel lists indexed from 1; element 0 is never used.
    const std::vector<std::string>& SaveFiles() const { return saveFiles_; }
    const std::vector<std::uint8_t>& DownStatus() const { return downStatus_; }

    // The control has no content; whatever size it is given, it stays 32 x 32.
    QSize size() const { return size_; }
    void resize(const QSize& size);

signals:
    void DownloadProgress(std::int64_t CurBytes, std::int64_t MaxBytes,
                          const std::string& SaveFile);
    // `detail`: why, for a person to read.
    void DownloadError(const std::string& SaveFile, const std::string& detail = {});
    void DownloadComplete(std::int64_t MaxBytes, const std::string& SaveFile);
    // FileNotDownload: the failed reads' files, indexed from 1; element 0 is empty.
    void DownloadAllComplete(const std::vector<std::string>& FileNotDownload);
    void DownloadStage(const std::string& sStage);
    // The first `bytes` bytes of the file have arrived, readable at `stagedFd` while this is
    // handled; `restarts` counts how often the file started over.
    void DownloadArriving(const std::string& SaveFile, int stagedFd, std::int64_t bytes,
                          std::uint32_t restarts);
    // The read could not reach the site, for `reason`, and tries again in `nextTryMs` or as soon
    // as the network is back; its bytes are kept meanwhile.
    void DownloadWaiting(const std::string& SaveFile, const std::string& reason,
                         std::int64_t nextTryMs);

private:
    void onAsyncReadProgress(const AsyncProperty& property);
    void onAsyncReadComplete(const AsyncProperty& property);
    void CheckAllComplete();
    void SizeIt();
    void resetLists();
    void showWarning(int number, const std::string& routine, const std::string& description);

    AsyncReadFacility& facility_;
    MessageBox& messageBox_;
    std::vector<std::string> saveFiles_;
    std::vector<std::uint8_t> downStatus_;
    QSize size_;
};

} // namespace drevolk
