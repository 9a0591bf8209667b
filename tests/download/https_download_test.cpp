// SPDX-License-Identifier: GPL-3.0-or-later
// The real read facility over TLS: a certificate the system trusts gives the exact bytes; one it
// does not trust gives a failed download and no file.
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "download/event_log.h"
#include "download/file_view.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// One response over TLS for every request, then the connection is closed.
class TlsSite : public QObject {
public:
    TlsSite(const QSslCertificate& certificate, const QSslKey& key, std::string body)
        : body_(std::move(body))
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        server_.setSslConfiguration(configuration);
        connect(&server_, &QSslServer::pendingConnectionAvailable, this, &TlsSite::answer);
    }
    // The port is chosen by the system, so address() must be called only after listen succeeds.
    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    std::string address() const
    {
        return "https://127.0.0.1:" + std::to_string(server_.serverPort()) + "/get_video.php";
    }

private:
    void answer()
    {
        // Each accepted socket is given this site as parent, so it lives no longer than the site.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request_ += socket->readAll();
                // Bytes are gathered until the blank line that ends the request headers; only then
                // does the server answer.
                if (!request_.contains("\r\n\r\n"))
                    return;
                // The Content-Length header matches the body exactly, and "Connection: close"
                // together with the disconnect ends the exchange after one response.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                              QByteArray::number(static_cast<qint64>(body_.size())) +
                              "\r\nConnection: close\r\n\r\n");
                socket->write(body_.data(), static_cast<qint64>(body_.size()));
                socket->disconnectFromHost();
            });
        }
    }

    QSslServer server_;
    std::string body_;
    QByteArray request_;
};

struct Credentials {
    // Built from an empty byte array, so a default Credentials has a null certificate and a null
    // key, which makes the test skip.
    QSslCertificate certificate{QByteArray()};
    QSslKey key;
};

// A fresh certificate for 127.0.0.1, made with the openssl tool; empty when that is missing.
Credentials makeCredentials(const TempFolder& folder)
{
    const QString key = QString::fromStdString(folder.file("key.pem"));
    const QString certificate = QString::fromStdString(folder.file("certificate.pem"));
    QProcess openssl;
    // This makes a self-signed P-256 certificate with an unencrypted key, valid for one day. The
    // IP subjectAltName lets host checking accept 127.0.0.1.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A timeout, a missing tool or a nonzero exit all give empty credentials.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return Credentials{};
    QFile keyFile(key), certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        return Credentials{};
    // Both files are in PEM format, and the key is read as an EC key to match "-newkey ec".
    return {QSslCertificate(&certificateFile, QSsl::Pem), QSslKey(&keyFile, QSsl::Ec, QSsl::Pem)};
}

TEST(HttpsDownload, TrustedSiteGivesTheBytesAndAnUntrustedOneNothing)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend in this Qt";
    TempFolder secrets;
    const Credentials credentials = makeCredentials(secrets);
    if (credentials.certificate.isNull() || credentials.key.isNull())
        GTEST_SKIP() << "the openssl tool could not make a certificate";
    // The 300000 bytes follow a varying pattern instead of repeating one value, so dropped or
    // misplaced data shows up in the comparison.
    std::string body(300000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 251);

    // The untrusted pass runs first. Each pass builds its own site, read facility, downloader and
    // folder, so nothing carries over between them.
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        ReadLimits limits;
        if (trusted)
            limits.trustedCertificates = secrets.file("certificate.pem");

        TlsSite site(credentials.certificate, credentials.key, body);
        ASSERT_TRUE(site.listen());
        CurlAsyncRead facility(limits);
        RecordingMessageBox messages;
        DownYouTube downloader(facility, messages);
        std::vector<std::string> log;
        recordEvents(downloader, log);
        TempFolder folder;
        const std::string file = folder.file("a.flv");

        downloader.BeginDownload(site.address(), file);
        // The all-complete line is the last event of a download, so the wait ends when the log's
        // last line starts with "all-".
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !log.empty() && log.back().starts_with("all-"); }, 60000));

        if (trusted) {
            // An empty list means success; the untrusted pass shows the same ",FILE" form as the
            // failed downloads in the process test.
            EXPECT_EQ(log.back(), "all-complete()");
            EXPECT_TRUE(contentOf(file) == body);
        }
        else {
            EXPECT_EQ(log.back(), "all-complete(," + file + ")");
            // An empty folder means no file and no hidden partial bytes remain.
            EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
        }
    }
}

} // namespace
} // namespace drevolk::test
