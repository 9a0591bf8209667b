/*
 * Runs one HTTP(S) GET for a named read, writing the body into a staged file and reporting through
 * Progress and Finished. The reply's readyRead and finished signals drive onReadyRead and
 * onFinished. Each of them first refreshes the announced length, then either hands the read to a
 * PlainHttpBodyRead, refuses it, or passes the available bytes to store. running_ gates Progress
 * and the Finished of a success, so after cancel or fail those stay silent. dropTransfer detaches
 * whichever transfer runs, so it cannot call back once the read has ended.
 */
#include "download/http_file_read.h"

#include "download/plain_http_body_read.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <utility>

namespace drevolk {

namespace {

// Qt keeps a reply's whole body unless bounded; the bound also sets how far the network runs ahead
// of the disk.
constexpr qint64 ReadBufferSize = 2 * 1024 * 1024;
// The one buffer reused for every read from the reply. Because takeAvailable loops, a 300 KiB
// backlog is taken in reads of 128, 128 and 44 KiB.
constexpr std::size_t ChunkSize = 128 * 1024;

} // namespace

// The chunk buffer is allocated once here and reused by every takeAvailable.
HttpFileRead::HttpFileRead(std::string name, QObject* parent)
    : QObject(parent), name_(std::move(name)), chunk_(ChunkSize)
{
}

HttpFileRead::~HttpFileRead()
{
    // Detaches and aborts the reply and disposes the second read, so neither calls back into a
    // destroyed object.
    dropTransfer();
}

void HttpFileRead::start(QNetworkAccessManager& manager, const QUrl& url)
{
    std::error_code error;
    // On failure staged_ stays null and error holds the reason used in the queued report below.
    staged_ = StagedFile::createFor(name_, error);
    if (!staged_) {
        // Reported from the event loop, so the caller has recorded the read before it hears of it.
        QMetaObject::invokeMethod(
            this,
            [this, reason = "Cannot create the file: " + error.message()] {
                // Skipped when cancel ran first, since cancel clears running_. With this as the
                // context object, Qt also drops the call if the read is destroyed before it runs.
                if (running_)
                    fail(reason);
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // Follows redirects except from https to http; reply_->url() later gives the final address,
    // which readAgainPlainly reads again.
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
    dropTransfer();
    staged_.reset();
}

void HttpFileRead::onReadyRead()
{
    // Refreshed on each batch because refusal, endsWithTheConnection and the reports all read
    // announced_.
    noteAnnouncedLength();
    // Checked before refusal: a plain http body with no length would be refused there, yet can be
    // read again instead.
    if (readsAgainPlainly())
        return readAgainPlainly();
    if (const auto reason = refusal()) {
        fail(*reason);
        return;
    }
    // On false, store has already failed the read.
    if (!takeAvailable())
        return;
    reportArrival();
}

void HttpFileRead::onFinished()
{
    noteAnnouncedLength();
    // No status means no answer arrived, so there are no headers to judge and Qt's own error is
    // reported as it stands.
    const bool answered = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (answered && readsAgainPlainly())
        return readAgainPlainly();
    if (const auto reason = answered ? refusal() : std::nullopt) {
        fail(*reason);
        return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
        const std::string qtReason = reply_->errorString().toStdString();
        // Bytes still buffered in the reply did arrive, so they count as received.
        const std::int64_t received = bytesRead_ + reply_->bytesAvailable();
        fail(answered ? cutShort(received) + ": " + qtReason : qtReason);
        return;
    }
    if (!takeAvailable())
        return;
    // A body cut short would pass for a whole, shorter file.
    if (announced_ >= 0 && bytesRead_ != announced_) {
        // With 1000 announced, 600 read gives "Connection closed after 600 of 1000 bytes", and
        // 1200 read gives the "more than" message.
        fail(bytesRead_ < announced_
                 ? cutShort(bytesRead_)
                 : "Received " + std::to_string(bytesRead_) + " bytes, more than the " +
                       std::to_string(announced_) + " announced");
        return;
    }
    succeed();
}

void HttpFileRead::succeed()
{
    // An empty body never produced an arrival, so BeginDownloadData is sent here before
    // EndDownloadData.
    dropTransfer();
    if (!begun_) {
        begun_ = true;
        report(ReadStatus::BeginDownloadData);
    }
    // Once everything has arrived the total is known, announced or not.
    announced_ = bytesRead_;
    report(ReadStatus::EndDownloadData);
    if (!running_)
        return;
    // Cleared before emitting, so a handler of Finished that reaches this read again finds it
    // ended.
    running_ = false;
    // staged_ is moved into the property, so the file goes to the receiver with Finished.
    AsyncProperty property{
        name_, bytesRead_, bytesRead_, ReadStatus::EndDownloadData, std::move(staged_), {}};
    emit Finished(property);
}

bool HttpFileRead::answeredOk() const
{
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

bool HttpFileRead::endsWithTheConnection() const
{
    // Example: no Content-Length and no chunked Transfer-Encoding gives true. A Content-Length of
    // 0 gives false, because announced_ is then 0.
    return announced_ < 0 &&
           !reply_->rawHeader(QByteArrayLiteral("Transfer-Encoding")).toLower().contains("chunked");
}

// Qt reports a reset of such a body like an orderly close, so a cut body would pass for a whole,
// shorter file; our own socket tells the two apart, but speaks no TLS.
bool HttpFileRead::readsAgainPlainly() const
{
    return answeredOk() && endsWithTheConnection() &&
           reply_->url().scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0;
}

void HttpFileRead::readAgainPlainly()
{
    // Taken before dropTransfer clears reply_.
    const QUrl url = reply_->url();
    dropTransfer();
    // Not a child: it may have to outlive this read for a moment.
    plainRead_ = new PlainHttpBodyRead;
    connect(plainRead_, &PlainHttpBodyRead::BodyReceived, this, &HttpFileRead::onPlainBody);
    // Ended leads to succeed, whose dropTransfer disposes the second read from within its own
    // handler; dispose then defers the deletion.
    connect(plainRead_, &PlainHttpBodyRead::Ended, this, &HttpFileRead::succeed);
    connect(plainRead_, &PlainHttpBodyRead::Failed, this, &HttpFileRead::fail);
    plainRead_->start(url);
}

void HttpFileRead::onPlainBody(std::string_view bytes, std::int64_t announced)
{
    // The second read's own Content-Length, -1 when none, replaces the one from Qt's reply.
    announced_ = announced;
    if (store(bytes.data(), bytes.size()))
        reportArrival();
}

std::optional<std::string> HttpFileRead::refusal() const
{
    if (!answeredOk()) {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray reason =
            reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        // Example: a 404 with reason phrase "Not Found" yields "HTTP status 404 Not Found".
        return "HTTP status " + std::to_string(status) +
               (reason.isEmpty() ? std::string() : " " + reason.toStdString());
    }
    if (endsWithTheConnection())
        return "The server announced no length, so a cut body could not be told from a whole one";
    return std::nullopt;
}

bool HttpFileRead::takeAvailable()
{
    // Empties the reply's buffer on each call, so the bounded read buffer lets Qt fetch more.
    while (reply_->bytesAvailable() > 0) {
        const qint64 count = reply_->read(chunk_.data(), static_cast<qint64>(chunk_.size()));
        if (count <= 0)
            break;
        if (!store(chunk_.data(), static_cast<std::size_t>(count)))
            return false;
    }
    return true;
}

bool HttpFileRead::store(const char* data, std::size_t size)
{
    // staged_ is set here, since start makes no reply without a staged file.
    if (const auto error = staged_->append(data, size)) {
        fail("Cannot write the file: " + error.message());
        return false;
    }
    bytesRead_ += static_cast<std::int64_t>(size);
    return true;
}

void HttpFileRead::reportArrival()
{
    // The first stored batch sends BeginDownloadData, and every later one sends DownloadingData.
    if (begun_) {
        report(ReadStatus::DownloadingData);
        return;
    }
    begun_ = true;
    report(ReadStatus::BeginDownloadData);
}

std::string HttpFileRead::cutShort(std::int64_t received) const
{
    const std::string of = announced_ >= 0 ? " of " + std::to_string(announced_) : std::string();
    return "Connection closed after " + std::to_string(received) + of + " bytes";
}

void HttpFileRead::report(int statusCode)
{
    // Max is reported as 0 while no length is announced, never as -1.
    if (running_)
        emit Progress(
            {name_, bytesRead_, std::max<std::int64_t>(announced_, 0), statusCode, nullptr, {}});
}

void HttpFileRead::fail(std::string description)
{
    running_ = false;
    dropTransfer();
    // A failed read hands no file to the receiver; its staged bytes are dropped.
    staged_.reset();
    emit Finished({name_, bytesRead_, std::max<std::int64_t>(announced_, 0), ReadStatus::Error,
                   nullptr, std::move(description)});
}

void HttpFileRead::dropTransfer()
{
    // exchange clears the member before dispose, so a call back during dispose finds no second
    // read.
    if (PlainHttpBodyRead* plainRead = std::exchange(plainRead_, nullptr))
        plainRead->dispose();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Disconnected before abort, since abort makes the reply emit finished, which would otherwise
    // run onFinished on a read being dropped.
    reply->disconnect(this);
    reply->abort();
    // deleteLater, because this can run inside one of the reply's own signal handlers.
    reply->deleteLater();
}

void HttpFileRead::noteAnnouncedLength()
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // -1 marks no Content-Length, as endsWithTheConnection and cutShort expect.
    announced_ = length.isValid() ? length.toLongLong() : -1;
}

} // namespace drevolk
