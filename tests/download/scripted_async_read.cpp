// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/scripted_async_read.h"

#include <algorithm>
#include <fstream>

namespace drevolk::test {

// The file is truncated, so an older, longer file shrinks to exactly these bytes. Checking good()
// after close() catches a failed open, write or flush alike, and each is reported as io_error.
std::error_code BytesContent::commit(const std::string& path)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    file.close();
    return file.good() ? std::error_code() : std::make_error_code(std::errc::io_error);
}

std::optional<AsyncReadError> ScriptedAsyncRead::AsyncRead(const std::string& target,
                                                           const std::string& propertyName)
{
    // The call is logged before the answer, so even rejected reads show up in the shared log.
    calls_.push_back("read " + target + " " + propertyName);
    return rejection;
}

// The cancel is logged, and false is reported whatever reads were started.
bool ScriptedAsyncRead::CancelAsyncRead(const std::string& propertyName)
{
    calls_.push_back("cancel " + propertyName);
    return false;
}

bool ScriptedAsyncRead::KeepAsyncRead(const std::string& propertyName)
{
    calls_.push_back("keep " + propertyName);
    // Keeping succeeds unless the name is listed in unkeepable.
    return std::find(unkeepable.begin(), unkeepable.end(), propertyName) == unkeepable.end();
}

void ScriptedAsyncRead::progress(const std::string& name, int statusCode, std::int64_t bytesRead,
                                 std::int64_t bytesMax)
{
    // A progress report never carries content: its Value is null.
    emit AsyncReadProgress({name, bytesRead, bytesMax, statusCode, nullptr, {}});
}

void ScriptedAsyncRead::complete(const std::string& name, int statusCode, const std::string& bytes)
{
    // BytesRead and BytesMax both take the full size; for example, a 3-byte body reports 3 of 3.
    // Only an EndDownloadData status gets content, so other statuses arrive with a null Value.
    const auto size = static_cast<std::int64_t>(bytes.size());
    complete({name,
              size,
              size,
              statusCode,
              statusCode == ReadStatus::EndDownloadData ? std::make_shared<BytesContent>(bytes)
                                                        : nullptr,
              {}});
}

// Lets a test send a hand-built property, for example one with its own counts or description.
void ScriptedAsyncRead::complete(const AsyncProperty& property)
{
    emit AsyncReadComplete(property);
}

} // namespace drevolk::test
