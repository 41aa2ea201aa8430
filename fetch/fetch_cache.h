// fetch_cache.h -- used inside fetch/ only: the cache entry of one URL.
#pragma once

#include <string>

struct FetchCacheEntry {
    std::string body;
    std::string etag;
    std::string lastModified;
    std::string contentType;
    std::string contentLocation;
};

// The entry kept for the URL; false when there is none (or no cache).
bool FetchCacheLoad(const std::string& directory, const std::string& url, FetchCacheEntry& entry);
// Keeps the entry; false with a reason when it cannot be written.
bool FetchCacheStore(const std::string& directory, const std::string& url, const FetchCacheEntry& entry,
                     std::string& error);
