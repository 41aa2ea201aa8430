// fetch.cpp -- one GET with libcurl under the tool's limits: http and https
// only (redirects included, at most settings.maxRedirects of them),
// certificates verified, connect and total timeouts, a cap on the bytes
// received (counted after decompression, so a small compressed body cannot
// grow past it), any compression curl knows accepted. A cached copy makes
// the request conditional; a 304 answer hands the cached body back.
#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/common.h"
#include "fetch/fetch.h"
#include "fetch/fetch_cache.h"
#include "fetch/fetch_transfer.h"

#ifndef WIREFEED_VERSION
#define WIREFEED_VERSION "0"
#endif

namespace {

// Makes the result from the answer: the body, the cached body on 304, or
// the status as the reason for failing.
void fetchAnswer(const FetchSettings& settings, const std::string& url, long status, FetchTransfer& transfer,
                 FetchCacheEntry& cached, bool haveCached, FetchResult& result) {
    if (status == 304 && haveCached) {
        result.ok = true;
        result.fromCache = true;
        result.body = std::move(cached.body);
        result.contentType = cached.contentType;
        result.contentLocation = cached.contentLocation;
        return;
    }
    if (!FetchStatusOk(status, result)) return;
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

FetchSettings FetchDefaultSettings() {
    FetchSettings settings;
    settings.userAgent = std::string("wirefeed/") + WIREFEED_VERSION;
    return settings;
}

FetchResult FetchGet(const FetchSettings& settings, const std::string& url) {
    FetchResult result;
    result.finalUrl = url;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.error = "libcurl could not be started";
        return result;
    }
    FetchTransfer transfer;
    transfer.maxBytes = settings.maxBytes;
    FetchConfigure(curl, settings, url, transfer);

    FetchCacheEntry cached;
    bool haveCached = FetchCacheLoad(settings.cacheDirectory, url, cached);
    struct curl_slist* headers = nullptr;
    if (haveCached && !cached.etag.empty())
        headers = curl_slist_append(headers, ("If-None-Match: " + cached.etag).c_str());
    if (haveCached && !cached.lastModified.empty())
        headers = curl_slist_append(headers, ("If-Modified-Since: " + cached.lastModified).c_str());
    if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    long status = 0;
    if (FetchOutcome(curl, curl_easy_perform(curl), settings, transfer, status, result))
        fetchAnswer(settings, url, status, transfer, cached, haveCached, result);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

FetchResult FetchReadFile(CommonListings& listings, const FetchSettings& settings, const std::string& path) {
    FetchResult result;
    result.finalUrl = path;
    FILE* file = CommonOpenRead(listings, path);
    if (file == nullptr) {
        result.error = CommonErrorText(errno);
        return result;
    }
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (result.body.size() + got > settings.maxBytes) {
            std::fclose(file);
            result.body.clear();
            result.error = "the file is larger than " + FetchLimitText(settings.maxBytes);
            return result;
        }
        result.body.append(buffer, got);
    }
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) {
        result.error = CommonErrorText(error);
        return result;
    }
    result.ok = true;
    return result;
}
