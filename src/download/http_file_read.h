#pragma once

#include "download/async_read.h"
#include "download/staged_file.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace drevolk {

class PlainHttpBodyRead;

// One read of an address over HTTP(S), its body staged beside the file it is meant for. A body that
// only the connection's end can mark (no length, no chunked framing) is read again over a socket of
// our own at a plain http address, and refused at an https one.
class HttpFileRead : public QObject {
    Q_OBJECT
public:
    HttpFileRead(std::string name, QObject* parent);
    ~HttpFileRead() override;

    // Starts the read, or reports a failure soon after when the bytes have nowhere to go.
    void start(QNetworkAccessManager& manager, const QUrl& url);
    // Stops the read and drops what it received; it reports nothing more.
    void cancel();

    const std::string& name() const { return name_; }

signals:
    void Progress(const AsyncProperty& property);
    // Once, unless cancelled first.
    void Finished(const AsyncProperty& property);

private:
    void onReadyRead();
    void onFinished();
    bool answeredOk() const;
    // Whether only the connection's end marks the body's end.
    bool endsWithTheConnection() const;
    bool readsAgainPlainly() const;
    // Drops the reply unread and reads its final address again over a socket of our own.
    void readAgainPlainly();
    void onPlainBody(std::string_view bytes, std::int64_t announced);
    std::optional<std::string> refusal() const;
    // Why a body that ended after `received` bytes is not whole.
    std::string cutShort(std::int64_t received) const;
    bool takeAvailable();
    bool store(const char* data, std::size_t size);
    void reportArrival();
    void succeed();
    void report(int statusCode);
    void fail(std::string description);
    // Drops the reply or the second read, whichever runs, without a word from it.
    void dropTransfer();
    void noteAnnouncedLength();

    std::string name_;
    std::unique_ptr<StagedFile> staged_;
    QPointer<QNetworkReply> reply_;
    PlainHttpBodyRead* plainRead_ = nullptr;
    std::vector<char> chunk_;
    std::int64_t bytesRead_ = 0;
    // -1 while no length has been announced.
    std::int64_t announced_ = -1;
    bool running_ = true;
    bool begun_ = false;
};

} // namespace drevolk
