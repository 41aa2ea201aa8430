// fetch_transfer.h -- used inside fetch/ only: one transfer's state, its
// set-up and its outcome.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

#include "fetch/fetch.h"
#include "fetch/fetch_cache.h"

struct FetchTransfer {
    FetchTransfer() = default;
    FetchTransfer(const FetchTransfer&) = delete;
    FetchTransfer& operator=(const FetchTransfer&) = delete;
    ~FetchTransfer() { curl_slist_free_all(conditions); }

    std::string body;
    size_t maxBytes = 0;
    bool tooLarge = false;
    std::string etag;
    std::string lastModified;
    std::string contentType;
    std::string contentLocation;
    // The copy an earlier run kept, which makes the request conditional.
    FetchCacheEntry cached;
    bool haveCached = false;
    struct curl_slist* conditions = nullptr;  // If-None-Match, If-Modified-Since
};

// Sets a handle up for a GET of url under the settings' limits, its body
// and headers collected in transfer; conditional when the settings' cache
// holds the url.
void FetchConfigure(CURL* curl, const FetchSettings& settings, const std::string& url, FetchTransfer& transfer);
// What a finished transfer came to: the body (the cached one after a 304,
// the new one kept in the cache), or why it failed.
FetchResult FetchFinish(CURL* curl, CURLcode code, const FetchSettings& settings, const std::string& url,
                        FetchTransfer& transfer);
