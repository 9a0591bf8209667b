// One read over a network access manager whose replies the test scripts, for the judgements Qt
// would otherwise make first.
#include "download/http_file_read.h"
#include "file_view.h"
#include "support/temp_folder.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace drevolk::test {
namespace {

struct Script {
    int status = 200;
    // When length is empty, no Content-Length header is set at all, which is a different case from
    // a length of zero.
    std::optional<qint64> length;
    QByteArray transferEncoding;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Delivers the whole scripted response at once from the event loop, then finishes.
class ScriptedReply : public QNetworkReply {
public:
    // Every field of the script is copied into the reply here, so changing network.script
    // afterwards does not affect replies already created.
    ScriptedReply(const QNetworkRequest& request, const Script& script, QObject* parent)
        : QNetworkReply(parent), body_(script.body)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, script.status);
        if (script.length)
            setHeader(QNetworkRequest::ContentLengthHeader, *script.length);
        if (!script.transferEncoding.isEmpty())
            setRawHeader(QByteArrayLiteral("Transfer-Encoding"), script.transferEncoding);
        // Unbuffered makes each read go straight to readData.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // The queued call runs only after createRequest returns, so the reader has connected its
        // slots by then. It emits headers first, then the body, then any error, then finished, the
        // order a real reply follows.
        QMetaObject::invokeMethod(
            this,
            [this, error = script.error] {
                emit metaDataChanged();
                if (!body_.isEmpty())
                    emit readyRead();
                if (error != NoError) {
                    setError(error, QStringLiteral("Connection closed"));
                    emit errorOccurred(error);
                }
                setFinished(true);
                emit finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    // For a 500-byte body with 300 bytes already read, this gives 200 plus whatever the base class
    // still holds.
    qint64 bytesAvailable() const override
    {
        return body_.size() - offset_ + QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // This caps the copy at what is left. A 500-byte body read with a maxSize of 300 gives 300
        // and then 200, after which it returns 0.
        const qint64 count = std::min(maxSize, body_.size() - offset_);
        std::memcpy(data, body_.constData() + offset_, static_cast<std::size_t>(count));
        offset_ += count;
        return count;
    }

private:
    QByteArray body_;
    qint64 offset_ = 0;
};

class ScriptedNetwork : public QNetworkAccessManager {
public:
    Script script;

protected:
    // Every request, whatever its operation, gets the current script.
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override
    {
        return new ScriptedReply(request, script, this);
    }
};

TEST(HttpFileRead, JudgesTheBodyByItsFraming)
{
    struct Case {
        const char* what;
        Script script;
        int status;
        std::string description;
        const char* address = "http://site.invalid/a.flv";
    };
    // 500 bytes, against which the cases announce 500, 1000 or 400.
    const QByteArray half(500, 'x');
    const std::vector<Case> cases = {
        {"whole body", {200, 500, {}, half}, 6, ""},
        {"shorter than announced, no error from the network",
         {200, 1000, {}, half},
         0,
         "Connection closed after 500 of 1000 bytes"},
        {"shorter than announced, the network's error",
         {200, 1000, {}, half, QNetworkReply::RemoteHostClosedError},
         0,
         "Connection closed after 500 of 1000 bytes: Connection closed"},
        {"longer than announced",
         {200, 400, {}, half},
         0,
         "Received 500 bytes, more than the 400 announced"},
        {"chunked, no length", {200, {}, "chunked", half}, 6, ""},
        // Over http such a body is read again on a socket of our own; no TLS there.
        {"neither length nor chunked, https",
         {200, {}, {}, half},
         0,
         "The server announced no length, so a cut body could not be told from a whole one",
         "https://site.invalid/a.flv"},
        {"error status", {404, 500, {}, half}, 0, "HTTP status 404"},
    };
    ScriptedNetwork network;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        TempFolder folder;
        // This is set before start, because the reply copies the script when the request is made.
        network.script = each.script;
        HttpFileRead read(folder.file("a.flv"), nullptr);
        std::optional<AsyncProperty> end;
        QObject::connect(&read, &HttpFileRead::Finished, &read,
                         [&](const AsyncProperty& property) { end = property; });

        read.start(network, QUrl(QString::fromUtf8(each.address)));
        // Waits for Finished. The queued reply needs the event loop that qWaitFor runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return end.has_value(); }, 10000));

        EXPECT_EQ(end->StatusCode, each.status);
        EXPECT_EQ(end->Description, each.description);
        // Only the cases expected to give status 6 should carry a Value.
        EXPECT_EQ(end->Value != nullptr, each.status == 6);
        // Cleared so that the next case waits for its own Finished, not the one left from this
        // case.
        end.reset();
        // Runs pending deferred deletions, so objects scheduled for deletion during the read are
        // gone before the folder is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(entriesOf(folder.path()).isEmpty()) << "nothing but a commit names a file";
    }
}

} // namespace
} // namespace drevolk::test
