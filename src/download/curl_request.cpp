// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/curl_request.h"

#include <algorithm>
#include <cctype>

namespace drevolk {

namespace {

// How much curl hands over at a time: large enough for full speed, small enough that a cut loses
// little.
constexpr long ReceiveBuffer = 128 * 1024;

// Each byte is passed to tolower as an unsigned char, since a negative char value is undefined
// input for it; bytes that are not letters come back unchanged.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

CurlRequest::CurlRequest(const std::string& address, const ReadLimits& limits, std::int64_t from,
                         const std::string& version, Listener& listener)
    : easy_(curl_easy_init()), listener_(&listener)
{
    // With no easy handle, every later set() is skipped because setUpError_ is no longer CURLE_OK,
    // so returning here only saves the work.
    if (!easy_) {
        setUpError_ = CURLE_FAILED_INIT;
        return;
    }
    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, limits.maxRedirects);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_BUFFERSIZE, ReceiveBuffer);
    // One connection per request: a try after a cut must not inherit the broken one.
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_HEADERFUNCTION, &CurlRequest::onHeaderLine);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &CurlRequest::onBodyBytes);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_SOCKOPTFUNCTION, &CurlRequest::onSocketOpened);
    set(CURLOPT_SOCKOPTDATA, this);
    set(CURLOPT_PREREQFUNCTION, &CurlRequest::onBeforeRequest);
    set(CURLOPT_PREREQDATA, this);
    // When no certificate file is named, curl's own default trust store stays in use.
    if (!limits.trustedCertificates.empty())
        set(CURLOPT_CAINFO, limits.trustedCertificates.c_str());
    // A failed append keeps the list built so far, so the destructor still frees it, and marks the
    // request out of memory so that the remaining set() calls are skipped.
    for (const std::string& entry : limits.addressesOfNames)
        if (curl_slist* longer = curl_slist_append(addresses_, entry.c_str()))
            addresses_ = longer;
        else
            setUpError_ = CURLE_OUT_OF_MEMORY;
    if (addresses_)
        set(CURLOPT_RESOLVE, addresses_);
    // An open-ended range: from = 1000 gives "1000-", the bytes from offset 1000 to the end. curl
    // copies string options, so the local string may go.
    if (from > 0) {
        const std::string range = std::to_string(from) + "-";
        set(CURLOPT_RANGE, range.c_str());
        if (!version.empty()) {
            // Under If-Range, a server whose file no longer matches `version` sends the whole file
            // with 200 instead of the rest.
            ifRange_ = curl_slist_append(nullptr, ("If-Range: " + version).c_str());
            if (!ifRange_)
                setUpError_ = CURLE_OUT_OF_MEMORY;
            set(CURLOPT_HTTPHEADER, ifRange_);
        }
    }
}

CurlRequest::~CurlRequest()
{
    // Both curl_easy_cleanup and curl_slist_free_all accept null, so a constructor that stopped
    // early is still undone correctly here.
    curl_easy_cleanup(easy_);
    curl_slist_free_all(addresses_);
    curl_slist_free_all(ifRange_);
}

template <typename Value> void CurlRequest::set(CURLoption option, Value value)
{
    // The first refusal is the one to tell; the request is not sent at all then.
    if (setUpError_ == CURLE_OK)
        setUpError_ = curl_easy_setopt(easy_, option, value);
}

int CurlRequest::osError() const
{
    long error = 0;
    // A failed query reads as 0, the same as "no system error".
    if (curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &error) != CURLE_OK)
        return 0;
    return static_cast<int>(error);
}

std::string CurlRequest::host() const
{
    char* address = nullptr;
    CURLU* url = curl_url();
    std::string host;
    char* part = nullptr;
    // The effective address is the last one reached after redirects. Any failing step leaves
    // `host` empty, and curl_url_cleanup accepts the null a failed curl_url() returns.
    if (url && curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address &&
        curl_url_set(url, CURLUPART_URL, address, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(url);
    return host;
}

std::size_t CurlRequest::onHeaderLine(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<CurlRequest*>(self);
    // curl's data is not null-terminated, so it is copied with its length. Any return other than
    // size * count makes curl abort the transfer.
    const std::string line(data, size * count);
    if (!request->listener_ || !request->listener_->onHeaderLine(line.size()))
        return 0;
    // A status line starts a new block, so each interim answer or redirect hop overwrites the
    // previous head.
    if (line.rfind("HTTP/", 0) == 0) {
        request->head_ = {};
        request->head_.statusText = statusPhrase(line, request->head_.status);
    }
    else if (line == "\r\n" || line == "\n") {
        // The blank line closes the block; the listener's verdict on the head decides whether curl
        // goes on.
        if (!request->headEnded())
            return 0;
    }
    return size * count;
}

std::size_t CurlRequest::onBodyBytes(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<CurlRequest*>(self);
    // Once detached, the 0 returned for a non-empty chunk ends the transfer.
    return request->listener_ && request->listener_->onBody(data, size * count) ? size * count : 0;
}

int CurlRequest::onSocketOpened(void* self, curl_socket_t, curlsocktype)
{
    Listener* listener = static_cast<CurlRequest*>(self)->listener_;
    if (!listener)
        return CURL_SOCKOPT_ERROR;
    // This is called for every socket curl opens, so it can run more than once: for each redirect
    // hop or each further address tried.
    listener->onConnecting();
    return CURL_SOCKOPT_OK;
}

int CurlRequest::onBeforeRequest(void* self, char*, char*, int, int)
{
    Listener* listener = static_cast<CurlRequest*>(self)->listener_;
    if (!listener)
        return CURL_PREREQFUNC_ABORT;
    // This is called once a connection is up and before each request on it goes out, redirects
    // included.
    listener->onRequestSent();
    return CURL_PREREQFUNC_OK;
}

bool CurlRequest::headEnded()
{
    // An interim answer or a redirect that curl follows: the final head is yet to come.
    if (head_.status < 200 || isRedirect())
        return true;
    // strtoll gives 0 for text that is not a number, and any negative value is clamped to -1: "-5"
    // becomes -1. Without the header, contentLength keeps its prior value.
    const std::string length = headerValue("Content-Length");
    if (!length.empty())
        head_.contentLength = std::max<std::int64_t>(-1, std::strtoll(length.c_str(), nullptr, 10));
    // The match is lowercased and on a substring, so "gzip, Chunked" counts as chunked.
    head_.chunked = lowered(headerValue("Transfer-Encoding")).find("chunked") != std::string::npos;
    head_.lengthWithChunks = !length.empty() && head_.chunked;
    const std::string range = headerValue("Content-Range");
    head_.contentRange = parseContentRange(range);
    head_.unsatisfiedTotal = parseUnsatisfiedRange(range);
    head_.etag = headerValue("ETag");
    head_.lastModified = headerValue("Last-Modified");
    head_.version = strongValidator(head_.etag, head_.lastModified, headerValue("Date"));
    return listener_ && listener_->onHead(head_);
}

bool CurlRequest::isRedirect() const
{
    // A 3xx answer without a Location header is taken as the final answer.
    return head_.status >= 300 && head_.status < 400 && !headerValue("Location").empty();
}

std::string CurlRequest::headerValue(const char* name) const
{
    curl_header* header = nullptr;
    // Index 0 is the header's first occurrence, and request -1 is the latest response. An absent
    // header and an empty one both give "".
    if (curl_easy_header(easy_, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
        return {};
    return header->value;
}

} // namespace drevolk
