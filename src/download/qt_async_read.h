#pragma once

#include "download/async_read.h"

#include <QNetworkAccessManager>
#include <vector>

namespace drevolk {

class HttpFileRead;

// Reads http and https addresses with Qt's network access, following redirects. Each read's name is
// the path of the file its bytes are meant for: they are staged in that file's folder as they
// arrive, so memory stays flat, and the completion's Value commits them under that name.
//
// Reports: 2 when a connection starts, 11 when the request is sent, 4 at the first bytes of the
// body, 5 as more arrive, 6 when all have arrived. Completion 6, or 0 on any failure, with its
// reason: an error status, a broken connection, a body shorter or longer than its announced length,
// a body with neither a length nor chunked framing (its end could not be told from a cut), or bytes
// that could not be written.
class QtAsyncRead : public AsyncReadFacility {
    Q_OBJECT
public:
    explicit QtAsyncRead(QObject* parent = nullptr);
    ~QtAsyncRead() override;

    std::optional<AsyncReadError> AsyncRead(const std::string& target,
                                            const std::string& propertyName) override;
    bool CancelAsyncRead(const std::string& propertyName) override;

private:
    void onFinished(HttpFileRead* read, const AsyncProperty& property);
    void forget(HttpFileRead* read);

    QNetworkAccessManager manager_;
    std::vector<HttpFileRead*> running_;
};

} // namespace drevolk
