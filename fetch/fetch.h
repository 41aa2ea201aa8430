// fetch.h -- getting feeds and pages from the web (libcurl), and keeping
// them in a cache directory between runs so that a server is asked only for
// what changed (ETag / Last-Modified, answered by 304 Not Modified). The
// response's Content-Type and Content-Location are kept with the body: they
// say how to read it and where its relative links lead.
//
// Only http and https are ever spoken, for the first request and for every
// redirect; certificates are verified; responses may be compressed. Local
// files are read by FetchReadFile with the same size limit.
#pragma once

#include <cstddef>
#include <string>

struct FetchSettings {
    std::string cacheDirectory;     // "" keeps nothing between runs
    std::string userAgent;          // "wirefeed/<version>"
    long connectMilliseconds = 10000;
    long totalMilliseconds = 60000;
    long maxRedirects = 5;
    size_t maxBytes = 10 * 1024 * 1024;
};

struct FetchResult {
    bool ok = false;
    std::string body;
    std::string error;         // why it failed, for a message naming the URL
    std::string finalUrl;      // where the body came from after redirects
    std::string contentType;   // the response's Content-Type, as sent ("" for a file)
    std::string contentLocation;  // the response's Content-Location, as sent
    bool fromCache = false;    // the server said 304: the cached copy was used
    std::string cacheWarning;  // the cache could not be read or written (body still good)
};

// The settings wirefeed fetches with (the limits above, its user agent).
FetchSettings FetchDefaultSettings();

// GET the URL (http or https only), conditional when the cache holds it.
FetchResult FetchGet(const FetchSettings& settings, const std::string& url);

// Reads a local file, refusing one larger than settings.maxBytes.
FetchResult FetchReadFile(const FetchSettings& settings, const std::string& path);
