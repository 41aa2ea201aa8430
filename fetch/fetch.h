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
#include <functional>
#include <string>
#include <vector>

#include "common/common.h"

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
    long status = 0;           // the HTTP status of the last answer (0 when none came)
    bool fromCache = false;    // the server said 304: the cached copy was used
    std::string cacheWarning;  // the cache could not be read or written (body still good)
};

// The settings wirefeed fetches with (the limits above, its user agent).
FetchSettings FetchDefaultSettings();

// GET the URL (http or https only), conditional when the cache holds it:
// FetchGetMany with the one URL.
FetchResult FetchGet(const FetchSettings& settings, const std::string& url);

// Reads a local file (its name looked up through the listings), refusing one
// larger than settings.maxBytes.
FetchResult FetchReadFile(CommonListings& listings, const FetchSettings& settings, const std::string& path);

// A limit on bytes as messages name it: "10 MB", or the bytes when it is no
// whole number of megabytes.
std::string FetchLimitText(size_t bytes);

// The charset parameter of a Content-Type ("text/xml; charset=ISO-8859-1"),
// lowercased and unquoted; "" when there is none. (header.cpp)
std::string FetchContentTypeCharset(const std::string& contentType);
// The media type of a Content-Type ("text/html; charset=utf-8" ->
// "text/html"), lowercased, blanks around it left out. (header.cpp)
std::string FetchContentMediaType(const std::string& contentType);

// ---- Many at once (many.cpp) ----
// GETs the URLs over kept-alive connections (libcurl's multi interface), at
// most FetchMany::perHost transfers to one host and FetchMany::inFlight in
// all at a time, each as FetchGet asks for it (conditional when the cache
// holds it, kept in the cache). done(i, result) is called for urls[i] as
// each finishes, in the order they finish; before each transfer starts,
// stop() is asked whether to start no more (those not started are not
// fetched and done is not called for them).
struct FetchMany {
    long perHost = 4;
    long inFlight = 16;
};
void FetchGetMany(const FetchSettings& settings, const FetchMany& limits, const std::vector<std::string>& urls,
                  const std::function<void(size_t, FetchResult&)>& done, const std::function<bool()>& stop);

// ---- Addresses (address.cpp) ----
// An http or https address taken apart: scheme, host and port as compared
// for "the same site" (the port filled in when the address leaves it out),
// the path (at least "/") and the query ("" for none), and the whole address
// in its normal form, without its fragment.
struct FetchAddress {
    std::string url;
    std::string scheme;
    std::string host;
    std::string port;
    std::string path;
    std::string query;
    std::string fragment;
};
// Reads an absolute http(s) address; false for anything else (another
// scheme, no host, bad syntax).
bool FetchAddressRead(const std::string& text, FetchAddress& address);
// Resolves a reference found on the page at base, as a browser does; false
// unless the result is an http(s) address.
bool FetchAddressResolve(const FetchAddress& base, const std::string& reference, FetchAddress& address);
// Whether the text begins with "http://" or "https://" (any case).
bool FetchIsWebAddress(const std::string& text);
// Whether the address's port is its scheme's own (80 for http, 443 for
// https), which its one spelling leaves out.
bool FetchAddressOwnPort(const FetchAddress& address);

// ---- robots.txt (robots.cpp) ----
// The rules of one site's robots.txt that apply to an agent: the groups that
// name it, or else the groups for "*".
struct FetchRobotRule {
    std::string pattern;  // "*" stands for any run, a "$" at the end for the end
    bool allow = false;
};
struct FetchRobots {
    std::vector<FetchRobotRule> rules;
    bool disallowAll = false;  // the file could not be had for a reason that forbids all
};
// Reads a robots.txt for the agent's product token ("leafconv").
FetchRobots FetchRobotsRead(const std::string& text, const std::string& agent);
// Whether the rules allow the path (with its query): the longest matching
// pattern decides, an allowing one winning a tie; no match allows.
bool FetchRobotsAllow(const FetchRobots& robots, const std::string& pathAndQuery);
