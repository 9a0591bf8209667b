// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/read_limits.h"
#include "download/response_head.h"

#include <cstddef>
#include <cstdint>
#include <curl/curl.h>
#include <string>

namespace drevolk {

// One GET of an address on a curl easy handle, redirects followed, its events passed to a listener
// from inside curl's callbacks: the listener only notes them, it calls no curl function.
class CurlRequest {
public:
    class Listener {
    public:
        virtual void onConnecting() = 0;
        virtual void onRequestSent() = 0;
        // A line of a header block arrived; false ends the request.
        virtual bool onHeaderLine(std::size_t size) = 0;
        // The final response's header block is complete; false refuses the response and ends the
        // request.
        virtual bool onHead(const ResponseHead& head) = 0;
        // False ends the request.
        virtual bool onBody(const char* data, std::size_t size) = 0;

    protected:
        ~Listener() = default;
    };

    // `from` > 0 asks for the bytes from there on, and `version` (when not empty) for them only
    // if the file is still that version.
    CurlRequest(const std::string& address, const ReadLimits& limits, std::int64_t from,
                const std::string& version, Listener& listener);
    ~CurlRequest();

    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    CURL* handle() const { return easy_; }
    // Why curl could not be set up for the request; CURLE_OK when it was.
    CURLcode setUpError() const { return setUpError_; }
    // From now on the listener hears nothing more, and anything curl still does with the request
    // ends it.
    void detach() { listener_ = nullptr; }
    // The system's error of the last failed call on the connection, 0 if none.
    int osError() const;
    // The host of the address the request reached last.
    std::string host() const;

private:
    static std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBodyBytes(char* data, std::size_t size, std::size_t count, void* self);
    static int onSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose);
    static int onBeforeRequest(void* self, char*, char*, int, int);
    template <typename Value> void set(CURLoption option, Value value);
    bool headEnded();
    bool isRedirect() const;
    std::string headerValue(const char* name) const;

    CURL* easy_;
    curl_slist* addresses_ = nullptr;
    curl_slist* ifRange_ = nullptr;
    CURLcode setUpError_ = CURLE_OK;
    Listener* listener_;
    ResponseHead head_;
};

} // namespace drevolk
