#include "download/http_file_read.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace drevolk {

namespace {

// Qt keeps a reply's whole body unless bounded; the bound also sets how far the network runs ahead
// of the disk.
constexpr qint64 ReadBufferSize = 2 * 1024 * 1024;
constexpr std::size_t ChunkSize = 128 * 1024;

} // namespace

HttpFileRead::HttpFileRead(std::string name, QObject* parent)
    : QObject(parent), name_(std::move(name)), chunk_(ChunkSize)
{
}

HttpFileRead::~HttpFileRead()
{
    dropReply();
}

void HttpFileRead::start(QNetworkAccessManager& manager, const QUrl& url)
{
    std::error_code error;
    staged_ = StagedFile::createFor(name_, error);
    if (!staged_) {
        // Reported from the event loop, so the caller has recorded the read before it hears of it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (running_)
                    fail();
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The file's own bytes: with a compressed transfer Qt would unpack them and the announced
    // length could not be checked.
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    reply_ = manager.get(request);
    reply_->setReadBufferSize(ReadBufferSize);
    connect(reply_, &QNetworkReply::socketStartedConnecting, this,
            [this] { report(ReadStatus::Connecting); });
    connect(reply_, &QNetworkReply::requestSent, this,
            [this] { report(ReadStatus::SendingRequest); });
    connect(reply_, &QNetworkReply::readyRead, this, &HttpFileRead::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpFileRead::onFinished);
}

void HttpFileRead::cancel()
{
    running_ = false;
    dropReply();
    staged_.reset();
}

void HttpFileRead::onReadyRead()
{
    noteAnnouncedLength();
    if (!statusAccepted()) {
        fail();
        return;
    }
    if (!takeAvailable())
        return;
    if (begun_) {
        report(ReadStatus::DownloadingData);
        return;
    }
    begun_ = true;
    report(ReadStatus::BeginDownloadData);
}

void HttpFileRead::onFinished()
{
    noteAnnouncedLength();
    if (reply_->error() != QNetworkReply::NoError || !statusAccepted()) {
        fail();
        return;
    }
    if (!takeAvailable())
        return;
    // A body cut short would pass for a whole, shorter file.
    if (announced_ >= 0 && bytesRead_ != announced_) {
        fail();
        return;
    }
    dropReply();
    if (!begun_) {
        begun_ = true;
        report(ReadStatus::BeginDownloadData);
    }
    // Once everything has arrived the total is known, announced or not.
    announced_ = bytesRead_;
    report(ReadStatus::EndDownloadData);
    if (!running_)
        return;
    running_ = false;
    AsyncProperty property{name_, bytesRead_, bytesRead_, ReadStatus::EndDownloadData,
                           std::move(staged_)};
    emit Finished(property);
}

bool HttpFileRead::statusAccepted() const
{
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

bool HttpFileRead::takeAvailable()
{
    while (reply_->bytesAvailable() > 0) {
        const qint64 count = reply_->read(chunk_.data(), static_cast<qint64>(chunk_.size()));
        if (count <= 0)
            break;
        if (staged_->append(chunk_.data(), static_cast<std::size_t>(count))) {
            fail();
            return false;
        }
        bytesRead_ += count;
    }
    return true;
}

void HttpFileRead::report(int statusCode)
{
    if (running_)
        emit Progress(
            {name_, bytesRead_, std::max<std::int64_t>(announced_, 0), statusCode, nullptr});
}

void HttpFileRead::fail()
{
    running_ = false;
    dropReply();
    staged_.reset();
    emit Finished(
        {name_, bytesRead_, std::max<std::int64_t>(announced_, 0), ReadStatus::Error, nullptr});
}

void HttpFileRead::dropReply()
{
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpFileRead::noteAnnouncedLength()
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    announced_ = length.isValid() ? length.toLongLong() : -1;
}

} // namespace drevolk
