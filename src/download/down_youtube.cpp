// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/down_youtube.h"

#include "download/read_failure.h"

#include <algorithm>

namespace drevolk {

namespace {

// The number shown with the warning when too many downloads are tracked.
constexpr int TooManyReads = 6;

} // namespace

DownYouTube::DownYouTube(AsyncReadFacility& facility, MessageBox& messageBox, QObject* parent)
    : QObject(parent), facility_(facility), messageBox_(messageBox)
{
    SizeIt();
    // Both lists keep an unused entry at index 0, so a tracked read's index is the same in each.
    resetLists();
    connect(&facility_, &AsyncReadFacility::AsyncReadProgress, this,
            &DownYouTube::onAsyncReadProgress);
    connect(&facility_, &AsyncReadFacility::AsyncReadComplete, this,
            &DownYouTube::onAsyncReadComplete);
}

DownYouTube::~DownYouTube()
{
    // A size above 1 means at least one read is tracked beyond the placeholder.
    if (saveFiles_.size() > 1)
        CancelAllDownload();
}

void DownYouTube::BeginDownload(const std::string& URL, const std::string& SaveFile)
{
    const std::string routine = ":Error in call to BeginDownload().";
    // The size counts the placeholder too, so the limit is hit once MaxTrackedReads reads are
    // already tracked.
    if (saveFiles_.size() > MaxTrackedReads) {
        showWarning(TooManyReads, routine, "Too many downloads tracked at once");
        return;
    }
    // On a refused read nothing is tracked; on success the name and its Pending status are pushed
    // at the same index.
    if (const auto error = facility_.AsyncRead(URL, SaveFile)) {
        showWarning(error->Number, routine, error->Description);
        return;
    }
    saveFiles_.push_back(SaveFile);
    downStatus_.push_back(Pending);
}

bool DownYouTube::CancelAllDownload()
{
    // The lists as they were: a stage handler may start or cancel downloads meanwhile.
    const std::vector<std::string> tracked(saveFiles_.begin() + 1, saveFiles_.end());
    // The copy skips the placeholder; one "Cancelling" stage is emitted for each read.
    for (const std::string& name : tracked) {
        facility_.CancelAsyncRead(name);
        emit DownloadStage("Cancelling");
    }
    resetLists();
    return true;
}

bool DownYouTube::KeepAllDownload()
{
    const std::vector<std::string> tracked(saveFiles_.begin() + 1, saveFiles_.end());
    bool kept = true;
    for (const std::string& name : tracked)
        kept = facility_.KeepAsyncRead(name) && kept;
    resetLists();
    return kept;
}

void DownYouTube::resize(const QSize& size)
{
    size_ = size;
    SizeIt();
}

void DownYouTube::onAsyncReadProgress(const AsyncProperty& property)
{
    // Not a report on the read's progress: nothing arrived.
    if (property.StatusCode == ReadStatus::WaitingForNetwork) {
        emit DownloadWaiting(property.PropertyName, property.Description, property.NextTryMs);
        return;
    }
    // A total of 0 means it is not yet known, so no progress is sent then.
    if (property.BytesMax != 0)
        emit DownloadProgress(property.BytesRead, property.BytesMax, property.PropertyName);
    switch (property.StatusCode) {
    case ReadStatus::Error:
        emit DownloadStage("Error!!");
        // An error report cancels the read at once.
        facility_.CancelAsyncRead(property.PropertyName);
        break;
    case ReadStatus::Connecting:
        emit DownloadStage("Connecting...");
        break;
    case ReadStatus::BeginDownloadData:
        emit DownloadStage("Beginning to Download");
        // This goes out even while the total is unknown, and a second time when it is known.
        emit DownloadProgress(property.BytesRead, property.BytesMax, property.PropertyName);
        break;
    case ReadStatus::EndDownloadData:
        emit DownloadStage("Complete!");
        break;
    case ReadStatus::SendingRequest:
        emit DownloadStage("Attempting Connection");
        break;
    default:
        break;
    }
    // The staged file is passed on only when the report carries a descriptor for it.
    if (property.StagedFd >= 0)
        emit DownloadArriving(property.PropertyName, property.StagedFd, property.BytesRead,
                              property.Restarts);
}

void DownYouTube::onAsyncReadComplete(const AsyncProperty& property)
{
    int endStatus = property.StatusCode;
    if (endStatus == ReadStatus::Error) {
        facility_.CancelAsyncRead(property.PropertyName);
        emit DownloadError(property.PropertyName, property.Description);
    }
    else if (endStatus == ReadStatus::EndDownloadData) {
        emit DownloadStage("Finalizing");
        // A completion without a staged file is treated as a failed save.
        const std::error_code error = property.Value
                                          ? property.Value->commit(property.PropertyName)
                                          : std::make_error_code(std::errc::no_message_available);
        if (!error) {
            emit DownloadComplete(property.BytesMax, property.PropertyName);
        }
        else {
            // Bytes that never reached their file are a failed download, not a completed one.
            endStatus = ReadStatus::Error;
            ReadFailure failure;
            failure.cause = ReadFailure::Cause::FileSave;
            failure.fileError = error;
            emit DownloadError(property.PropertyName, describe(failure));
        }
    }
    const auto entry = std::find(saveFiles_.begin() + 1, saveFiles_.end(), property.PropertyName);
    // A name no longer tracked, for example after the lists were reset, changes nothing; a status
    // is stored only when it fits in a byte.
    if (entry != saveFiles_.end() && endStatus >= 0 && endStatus <= 255)
        downStatus_[entry - saveFiles_.begin()] = static_cast<std::uint8_t>(endStatus);
    CheckAllComplete();
}

void DownYouTube::CheckAllComplete()
{
    // The first entry stands for the placeholder, matching the lists' layout.
    std::vector<std::string> failed(1);
    for (std::size_t i = 1; i < downStatus_.size(); ++i) {
        if (downStatus_[i] == ReadStatus::Error)
            failed.push_back(saveFiles_[i]);
        else if (downStatus_[i] != ReadStatus::EndDownloadData)
            return;
    }
    // This clears the lists, emitting "Cancelling" once for each finished read.
    CancelAllDownload();
    emit DownloadAllComplete(failed);
}

void DownYouTube::SizeIt()
{
    size_ = QSize(32, 32);
}

void DownYouTube::resetLists()
{
    saveFiles_.assign(1, std::string());
    downStatus_.assign(1, 0);
}

void DownYouTube::showWarning(int number, const std::string& routine,
                              const std::string& description)
{
    // The text starts with the number followed by `routine`, which begins with a colon, then a
    // blank line and the description.
    messageBox_.show(std::to_string(number) + routine + "\r\n\r\nError Description: " + description,
                     MessageStyle::Critical, "Warning");
}

} // namespace drevolk
