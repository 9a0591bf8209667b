/*
 * Starts HTTP and HTTPS reads for named properties and keeps each one in running_ until it
 * finishes or is cancelled. Each read is an HttpFileRead parented to this object; its Progress is
 * forwarded as is. Its Finished first drops it from running_, then becomes AsyncReadComplete.
 * Deletion is always deferred, so a read is never destroyed inside its own signal.
 */
#include "download/qt_async_read.h"

#include "download/http_file_read.h"

#include <QUrl>
#include <algorithm>

namespace drevolk {

namespace {

constexpr int AddressRejected = 1;

bool isReadableAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

} // namespace

QtAsyncRead::QtAsyncRead(QObject* parent) : AsyncReadFacility(parent) {}

QtAsyncRead::~QtAsyncRead()
{
    // Any read still running is cancelled before Qt deletes the children.
    for (HttpFileRead* read : running_)
        read->cancel();
}

std::optional<AsyncReadError> QtAsyncRead::AsyncRead(const std::string& target,
                                                     const std::string& propertyName)
{
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(target), QUrl::TolerantMode);
    if (!isReadableAddress(url))
        return AsyncReadError{AddressRejected, "Not an http or https address: " + target};
    auto* read = new HttpFileRead(propertyName, this);
    running_.push_back(read);
    connect(read, &HttpFileRead::Progress, this, &QtAsyncRead::AsyncReadProgress);
    connect(read, &HttpFileRead::Finished, this,
            [this, read](const AsyncProperty& property) { onFinished(read, property); });
    read->start(manager_, url);
    return std::nullopt;
}

bool QtAsyncRead::CancelAsyncRead(const std::string& propertyName)
{
    // The matches are gathered first because forget erases from running_ during the loop; every
    // read of that name is cancelled.
    std::vector<HttpFileRead*> named;
    std::copy_if(running_.begin(), running_.end(), std::back_inserter(named),
                 [&](const HttpFileRead* read) { return read->name() == propertyName; });
    for (HttpFileRead* read : named) {
        read->cancel();
        forget(read);
    }
    return !named.empty();
}

void QtAsyncRead::onFinished(HttpFileRead* read, const AsyncProperty& property)
{
    forget(read);
    emit AsyncReadComplete(property);
}

void QtAsyncRead::forget(HttpFileRead* read)
{
    running_.erase(std::remove(running_.begin(), running_.end(), read), running_.end());
    // Later: the read may be the sender of the report being handled.
    read->deleteLater();
}

} // namespace drevolk
