// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/async_read.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drevolk::test {

// Received bytes held in memory, committed with an ordinary write.
class BytesContent : public ReceivedContent {
public:
    explicit BytesContent(std::string bytes) : bytes_(std::move(bytes)) {}
    std::error_code commit(const std::string& path) override;

private:
    std::string bytes_;
};

// A read facility that reports exactly what the test tells it to, and notes every call it gets in
// `calls` ("read URL NAME", "cancel NAME", "keep NAME"), a log the test may share with its other
// records.
class ScriptedAsyncRead : public AsyncReadFacility {
public:
    explicit ScriptedAsyncRead(std::vector<std::string>& calls) : calls_(calls) {}

    std::optional<AsyncReadError> AsyncRead(const std::string& target,
                                            const std::string& propertyName) override;
    bool CancelAsyncRead(const std::string& propertyName) override;
    // Noted as "keep NAME"; fails for the names in `unkeepable`.
    bool KeepAsyncRead(const std::string& propertyName) override;

    void progress(const std::string& name, int statusCode, std::int64_t bytesRead,
                  std::int64_t bytesMax);
    // A completion; with status 6 its Value holds `bytes`.
    void complete(const std::string& name, int statusCode, const std::string& bytes = {});
    void complete(const AsyncProperty& property);

    // When set, AsyncRead fails with it.
    std::optional<AsyncReadError> rejection;
    std::vector<std::string> unkeepable;

private:
    std::vector<std::string>& calls_;
};

} // namespace drevolk::test
