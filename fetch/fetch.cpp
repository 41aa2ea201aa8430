// fetch.cpp -- one GET (made as every transfer is, transfer.cpp), the
// settings wirefeed fetches with, and a local file read under the same size
// limit.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/common.h"
#include "fetch/fetch.h"

#ifndef WIREFEED_VERSION
// Used when the build supplies no version, giving the user agent "wirefeed/0".
#define WIREFEED_VERSION "0"
#endif

FetchSettings FetchDefaultSettings() {
    FetchSettings settings;
    settings.userAgent = std::string("wirefeed/") + WIREFEED_VERSION;
    return settings;
}

FetchResult FetchGet(const FetchSettings& settings, const std::string& url) {
    FetchResult result;
    // The one URL goes through the many-URL path. stop always answers false, so the transfer
    // starts, and the result stays a failure unless done moves one in.
    FetchGetMany(
        settings, FetchMany(), {url}, [&result](size_t, FetchResult& done) { result = std::move(done); },
        [] { return false; });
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
        // The limit is checked before appending, so a file of exactly maxBytes is read. One byte
        // more clears the body and fails.
        if (result.body.size() + got > settings.maxBytes) {
            std::fclose(file);
            result.body.clear();
            result.error = "the file is larger than " + FetchLimitText(settings.maxBytes);
            return result;
        }
        result.body.append(buffer, got);
    }
    bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which could change it, so the read error is the one reported.
    int error = errno;
    std::fclose(file);
    if (failed) {
        result.error = CommonErrorText(error);
        return result;
    }
    result.ok = true;
    return result;
}
