// transfer.cpp -- one GET, as every request of the fetcher makes it: the
// handle's limits (http and https only, redirects included, at most
// settings.maxRedirects of them; certificates verified; connect and total
// timeouts; a cap on the bytes received, counted after decompression, so a
// small compressed body cannot grow past it; any compression curl knows
// accepted), the headers kept, and the outcome. A cached copy makes the
// request conditional; a 304 answer hands the cached body back, and a new
// body is kept for the next run.
#include <curl/curl.h>

#include <string>

#include "common/common.h"
#include "fetch/fetch.h"
#include "fetch/fetch_transfer.h"

namespace {


size_t fetchWrite(char* data, size_t size, size_t count, void* user) {
    FetchTransfer& transfer = *static_cast<FetchTransfer*>(user);
    size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    transfer.body.append(data, bytes);
    return bytes;
}

std::string fetchHeaderValue(const std::string& line, size_t colon) {
    size_t start = line.find_first_not_of(" \t", colon + 1);
    size_t end = line.find_last_not_of(" \t\r\n");
    if (start == std::string::npos || end == std::string::npos || end < start) return std::string();
    return line.substr(start, end - start + 1);
}

// Keeps the validators, type and location of the last response (each
// redirect starts afresh).
size_t fetchHeader(char* data, size_t size, size_t count, void* user) {
    FetchTransfer& transfer = *static_cast<FetchTransfer*>(user);
    std::string line(data, size * count);
    if (line.compare(0, 5, "HTTP/") == 0) {
        transfer.etag.clear();
        transfer.lastModified.clear();
        transfer.contentType.clear();
        transfer.contentLocation.clear();
    }
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        LowerCase(name);
        if (name == "etag") transfer.etag = fetchHeaderValue(line, colon);
        else if (name == "last-modified") transfer.lastModified = fetchHeaderValue(line, colon);
        else if (name == "content-type") transfer.contentType = fetchHeaderValue(line, colon);
        else if (name == "content-location") transfer.contentLocation = fetchHeaderValue(line, colon);
    }
    return size * count;
}

// What the transfer came to; false with result.error set when it failed,
// otherwise status and result.finalUrl are filled in.
bool fetchOutcome(CURL* curl, CURLcode code, const FetchSettings& settings, FetchTransfer& transfer, long& status,
                  FetchResult& result) {
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "the response is larger than " + FetchLimitText(settings.maxBytes);
        return false;
    }
    if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
        return false;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
        result.finalUrl = effective;
    return true;
}

// Makes the result from the answer: the body (kept in the cache), the
// cached body on 304, or the status as the reason for failing.
void fetchAnswer(const FetchSettings& settings, const std::string& url, long status, FetchTransfer& transfer,
                 FetchResult& result) {
    result.status = status;
    if (status == 304 && transfer.haveCached) {
        result.ok = true;
        result.fromCache = true;
        result.body = std::move(transfer.cached.body);
        result.contentType = transfer.cached.contentType;
        result.contentLocation = transfer.cached.contentLocation;
        return;
    }
    if (status < 200 || status >= 300) {
        result.error = "HTTP status " + std::to_string(status);
        return;
    }
    result.ok = true;
    result.contentType = transfer.contentType;
    result.contentLocation = transfer.contentLocation;
    FetchCacheEntry entry{std::move(transfer.body), transfer.etag, transfer.lastModified, transfer.contentType,
                          transfer.contentLocation};
    // a cache that cannot be written costs only the next run's saving: the
    // caller reports the warning and uses the body
    FetchCacheStore(settings.cacheDirectory, url, entry, result.cacheWarning);
    result.body = std::move(entry.body);
}

}  // namespace

std::string FetchLimitText(size_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    return std::to_string(bytes) + " bytes";
}

void FetchConfigure(CURL* curl, const FetchSettings& settings, const std::string& url, FetchTransfer& transfer) {
    transfer.maxBytes = settings.maxBytes;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectMilliseconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.totalMilliseconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBytes));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, fetchWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, fetchHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

    transfer.haveCached = FetchCacheLoad(settings.cacheDirectory, url, transfer.cached);
    if (transfer.haveCached && !transfer.cached.etag.empty())
        transfer.conditions = curl_slist_append(transfer.conditions, ("If-None-Match: " + transfer.cached.etag).c_str());
    if (transfer.haveCached && !transfer.cached.lastModified.empty())
        transfer.conditions =
            curl_slist_append(transfer.conditions, ("If-Modified-Since: " + transfer.cached.lastModified).c_str());
    if (transfer.conditions != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, transfer.conditions);
}

FetchResult FetchFinish(CURL* curl, CURLcode code, const FetchSettings& settings, const std::string& url,
                        FetchTransfer& transfer) {
    FetchResult result;
    result.finalUrl = url;
    long status = 0;
    if (fetchOutcome(curl, code, settings, transfer, status, result))
        fetchAnswer(settings, url, status, transfer, result);
    return result;
}
