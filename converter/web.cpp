// web.cpp -- pages from the web: a document named by an http(s) address is
// fetched, and so are the pages its links lead to, level by level, within
// the run's depth (0 unless given: the page alone), on the same scheme, host
// and port, and (unless --no-below) under the folder of the page's address.
// Followed links obey the site's robots.txt. The response's Content-Type
// decides: HTML and XHTML are pages, read in the modern profile with the
// response's charset; an EPUB named by the user is a book; anything else is
// reported and skipped.
//
// Every page is fetched before any is rendered, so that a link is kept
// exactly when its page was fetched: it is written with that page's record
// path (its address without the scheme), and every other link keeps its
// label as text. A page's content never leads to a local file or to another
// scheme: references are resolved as addresses, and only http(s) ones are
// ever asked for.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/common.h"
#include "converter/converter.h"
#include "converter/input.h"
#include "fetch/fetch.h"
#include "links/links.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

// The product token robots.txt names the program by.
const char kAgent[] = "leafconv";

enum WebKind { WEB_PAGE, WEB_XHTML, WEB_BOOK, WEB_OTHER };

struct WebPage {
    FetchAddress address;  // where it came from, after redirects
    FetchAddress base;     // what its links resolve against: its <base href>, else its address
    std::vector<std::string> hrefs;  // of its links, in the order they stand
    std::string path;      // its record path
    std::string text;      // decoded (UTF-8 behind a byte-order mark, or its own bytes)
    bool xhtml = false;
    int depth = 0;
};

// One address named, and the pages reached from it.
struct WebCrawl {
    ConvertRun& run;
    FetchSettings settings;
    int maxDepth = 0;
    bool below = true;
    FetchAddress site;          // the named page's final address: scheme, host, port
    std::string folder;         // its path up to the last "/"
    std::vector<WebPage> pages;
    std::unordered_map<std::string, size_t> byAddress;  // asked or final address -> page
    std::unordered_set<std::string> asked;              // every address asked for or refused
    std::unordered_set<std::string> paths;              // canonical record paths taken
    size_t fetched = 0;         // transfers finished, for the progress line
    size_t failures = 0;
    size_t waiting = 0;
    bool progress = false;      // standard error is a terminal
};

// What a media type (as FetchContentMediaType gives it) makes of a response.
WebKind webKindOf(const std::string& type) {
    if (type == "text/html") return WEB_PAGE;
    if (type == "application/xhtml+xml") return WEB_XHTML;
    if (type == "application/epub+zip") return WEB_BOOK;
    return WEB_OTHER;
}

// The one line that rewrites itself while fetching, on a terminal only.
void webProgress(const WebCrawl& crawl, bool last = false) {
    if (!crawl.progress) return;
    if (last) {
        std::fprintf(stderr, "\r%79s\r", "");
    } else {
        std::fprintf(stderr, "\rFetched %zu, waiting %zu, %zu KB, %zu failed ", crawl.fetched, crawl.waiting,
                     crawl.run.web.bytes / 1024, crawl.failures);
    }
    std::fflush(stderr);
}

// Whether the run may start one more transfer; the first refusal is said.
bool webMayFetch(ConvertRun& run) {
    const WebLimits& limits = run.web.limits;
    bool full = run.web.documents >= limits.documents || run.web.bytes >= limits.bytes;
    if (full && !run.web.stopped) {
        std::fflush(stdout);
        std::string reached = run.web.documents >= limits.documents
                                  ? std::to_string(limits.documents) + " documents"
                                  : FetchLimitText(limits.bytes);
        std::printf("Stopped fetching at %s; links to the pages not fetched are kept as text.\n", reached.c_str());
        run.web.stopped = true;
    }
    return !full;
}

// A page's record path: its address without the scheme (and without a
// closing "/"), made unique among the run's paths as the registry compares
// them.
std::string webRecordPath(WebCrawl& crawl, const FetchAddress& address) {
    std::string path = address.host + (FetchAddressOwnPort(address) ? "" : ":" + address.port) + address.path;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!address.query.empty()) path += "?" + address.query;
    std::string unique = path;
    for (int n = 2;; ++n) {
        std::string canonical = unique;
        MakeCanonical(canonical);
        if (crawl.paths.insert(canonical).second) return unique;
        unique = path + "~" + std::to_string(n);
    }
}

// The site's robots.txt, fetched once per site in the run: missing (a 4xx
// answer) allows everything; one that cannot be had for another reason
// allows nothing.
const FetchRobots& webRobots(WebCrawl& crawl, const FetchAddress& address) {
    std::string site = address.scheme + "://" + address.host + ":" + address.port;
    auto found = crawl.run.web.robots.find(site);
    if (found != crawl.run.web.robots.end()) return found->second;
    FetchRobots robots;
    FetchResult result = FetchGet(crawl.settings, site + "/robots.txt");
    if (result.ok) robots = FetchRobotsRead(result.body, kAgent);
    else robots.disallowAll = !(result.status >= 400 && result.status < 500);
    return crawl.run.web.robots.emplace(site, robots).first->second;
}

// Whether the address is on the named page's site: its scheme, host and port.
bool webOnSite(const WebCrawl& crawl, const FetchAddress& address) {
    return address.scheme == crawl.site.scheme && address.host == crawl.site.host && address.port == crawl.site.port;
}

// Whether a link's address is followed: on the named page's site, under its
// folder when asked, and allowed by the site's robots.txt (said when not).
bool webFollows(WebCrawl& crawl, const FetchAddress& address) {
    if (!webOnSite(crawl, address)) return false;
    if (crawl.below && !CommonStartsWith(address.path, crawl.folder.c_str())) return false;
    std::string target = address.path + (address.query.empty() ? "" : "?" + address.query);
    if (FetchRobotsAllow(webRobots(crawl, address), target)) return true;
    std::printf("'%s' is not fetched: the site's robots.txt disallows it\n", address.url.c_str());
    return false;
}

// The address a link's href leads to, without its fragment; false when it is
// no http(s) address. The modern reading has escaped an address's letters
// beyond ASCII as UTF-8 already; a byte beyond ASCII still left is taken as
// the handheld's and asked for in UTF-8, as browsers ask.
bool webResolve(const FetchAddress& base, const std::string& href, FetchAddress& address) {
    return FetchAddressResolve(base, CharsetHandheldToUTF8(href.substr(0, href.find('#'))), address);
}

// Reads the page's links and its base, as browsers take it: the first
// <base> with an href, resolved against the page's address, wherever it
// stands; one that is no http(s) address leaves the page's own.
void webReadLinks(WebPage& page) {
    size_t mark = CharsetByteOrderMark(page.text.data(), page.text.size());
    ModernReader reader;
    ModernInit(reader, page.text.data() + mark, page.text.size() - mark,
               CharsetDeclaresUTF8(page.text.data(), page.text.size()), page.xhtml);
    ModernToken token;
    bool based = false;
    page.base = page.address;
    while (ModernNextToken(reader, token)) {
        if (token.kind != MODERN_START) continue;
        bool link = token.name == "a" || token.name == "area";
        if (!link && (based || token.name != "base")) continue;
        for (size_t i = 0; i < token.attributeCount; ++i) {
            if (token.attributes[i].name != "href") continue;
            if (link) {
                page.hrefs.push_back(token.attributes[i].value);
            } else {
                based = true;
                FetchAddress base;
                if (webResolve(page.address, token.attributes[i].value, base)) page.base = base;
            }
            break;
        }
    }
}

// The addresses the pages of one depth link to that are followed, each once.
std::vector<std::string> webNextLevel(WebCrawl& crawl, int depth) {
    std::vector<std::string> next;
    for (size_t i = 0; i < crawl.pages.size(); ++i) {
        if (crawl.pages[i].depth != depth) continue;
        for (const std::string& href : crawl.pages[i].hrefs) {
            FetchAddress address;
            if (!webResolve(crawl.pages[i].base, href, address)) continue;
            if (!crawl.asked.insert(address.url).second) continue;
            if (webFollows(crawl, address)) next.push_back(address.url);
        }
    }
    return next;
}

// Takes a fetched page in: decoded with its charset, under its record path.
// False (said) when it is no page.
bool webTakePage(WebCrawl& crawl, const std::string& asked, FetchResult& result, int depth) {
    std::string type = FetchContentMediaType(result.contentType);
    WebKind kind = webKindOf(type);
    if (kind == WEB_BOOK && depth == 0) return false;  // a book named: read as a book
    if (kind != WEB_PAGE && kind != WEB_XHTML) {
        std::printf("'%s' is %s, not a page\n", asked.c_str(), type.empty() ? "of no stated type" : type.c_str());
        return false;
    }
    FetchAddress landed;
    if (!FetchAddressRead(result.finalUrl, landed)) return false;
    auto same = crawl.byAddress.find(landed.url);
    if (same != crawl.byAddress.end()) {
        crawl.byAddress.emplace(asked, same->second);
        return true;
    }
    if (depth > 0 && !webOnSite(crawl, landed)) return false;  // a redirect off the site: not followed
    WebPage& page = crawl.pages.emplace_back();
    page.address = landed;
    page.depth = depth;
    page.xhtml = kind == WEB_XHTML;
    page.text = std::move(result.body);
    CharsetReadDocument(page.text, true, crawl.run.charset, true, FetchContentTypeCharset(result.contentType));
    webReadLinks(page);
    page.path = webRecordPath(crawl, landed);
    crawl.byAddress.emplace(asked, crawl.pages.size() - 1);
    crawl.byAddress.emplace(landed.url, crawl.pages.size() - 1);
    crawl.asked.insert(landed.url);
    return true;
}

// Fetches the addresses, all at once, and takes in the pages in the order
// the addresses stand (so the run says the same whatever finishes first).
void webFetchLevel(WebCrawl& crawl, const std::vector<std::string>& addresses, int depth,
                   std::vector<FetchResult>& results) {
    results.assign(addresses.size(), FetchResult());
    std::vector<bool> started(addresses.size(), false);
    crawl.waiting = addresses.size();
    FetchMany limits;
    size_t next = 0;
    FetchGetMany(
        crawl.settings, limits, addresses,
        [&](size_t index, FetchResult& result) {
            crawl.run.web.bytes += result.body.size();
            if (!result.ok) ++crawl.failures;
            ++crawl.fetched;
            --crawl.waiting;
            results[index] = std::move(result);
            webProgress(crawl);
        },
        [&]() {
            if (!webMayFetch(crawl.run)) return true;
            ++crawl.run.web.documents;
            started[next++] = true;
            return false;
        });
    webProgress(crawl, true);  // the messages below stand on lines of their own
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (!started[i]) continue;
        if (!results[i].ok) {
            std::printf("Sorry, I can't fetch '%s': %s\n", addresses[i].c_str(), results[i].error.c_str());
            continue;
        }
        webTakePage(crawl, addresses[i], results[i], depth);
    }
    crawl.waiting = 0;
}

// The reference a link on page is written with: the record path of the page
// it leads to (and its fragment), or "" when that page was not fetched.
std::string webLinkTarget(const WebCrawl& crawl, const WebPage& page, const std::string& href) {
    if (href.empty() || href == "#") return std::string();
    FetchAddress address;
    if (!webResolve(page.base, href, address)) return std::string();
    auto found = crawl.byAddress.find(address.url);
    if (found == crawl.byAddress.end()) return std::string();
    size_t hash = href.find('#');
    return crawl.pages[found->second].path + (hash == std::string::npos ? "" : href.substr(hash));
}

// Renders a fetched page and keeps its records: the named one under its
// title (given, or its own) and its path, every other one under the named
// one's title and its path.
void webRenderPage(WebCrawl& crawl, size_t index, const char* title, const std::string& keyTitle) {
    WebPage& page = crawl.pages[index];
    if (index > 0) {
        std::printf("Processing '%s' ... \n", page.address.url.c_str());
        std::fflush(stdout);
    }
    CommonTextLineEnds(page.text, '\r');
    InputPage input;
    input.text = &page.text;
    input.name = page.address.url;
    input.selfReference = page.path;
    input.modern = true;
    input.reader = crawl.run.options.reader;
    input.xhtml = page.xhtml;
    input.utf8 = CharsetDeclaresUTF8(page.text.data(), page.text.size());
    input.resolveLink = [&crawl, &page](const std::string& href) { return webLinkTarget(crawl, page, href); };
    const unsigned char* stream = StoreRender(crawl.run, input);
    std::string().swap(page.text);
    std::string key = index == 0 ? DocumentRecordKey(page.path, title, nullptr, false)
                                 : keyTitle + "::[" + page.path + "]";
    StoreKeep(crawl.run, stream, crawl.run.render.stream.end, true, key, keyTitle, page.path, page.address.url);
}

// The title the named page gives the database and its records: the one
// given, or its <title>; "" for none.
std::string webOwnTitle(const WebPage& page) {
    size_t mark = CharsetByteOrderMark(page.text.data(), page.text.size());
    return ModernTitle(page.text.data() + mark, page.text.size() - mark,
                       CharsetDeclaresUTF8(page.text.data(), page.text.size()), page.xhtml);
}

// A book named by its address: read as a book file is, named by its
// record path.
void webConvertBook(ConvertRun& run, DocumentContext& context, const std::string& address,
                    const std::string& name, const std::string& bytes, const DocumentRequest& request) {
    FILE* file = std::tmpfile();
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::printf("Sorry, I can't keep the book '%s' while it is read\n", address.c_str());
        if (file != nullptr) std::fclose(file);
        return;
    }
    std::rewind(file);
    if (run.database == nullptr) {
        std::string title = request.title != nullptr ? request.title : kBookReader.peekTitle(run.options, file);
        InputCreateDatabase(run, title.empty() ? address : title);
    }
    DocumentRequest book = request;
    book.name = name;
    kBookReader.convert(run, context, file, address, book);
    std::fclose(file);
}

// Fetches the named page; false (said) when there is nothing to convert.
bool webFetchNamed(WebCrawl& crawl, DocumentContext& context, const std::string& address,
                   const DocumentRequest& request) {
    FetchAddress named;
    if (!FetchAddressRead(address, named)) {
        std::printf("Sorry, I can't fetch '%s': it is no web address\n", address.c_str());
        return false;
    }
    std::vector<FetchResult> results;
    crawl.asked.insert(named.url);
    webFetchLevel(crawl, {named.url}, 0, results);
    FetchResult& result = results.front();
    if (result.ok && webKindOf(FetchContentMediaType(result.contentType)) == WEB_BOOK) {
        FetchAddress landed;
        if (!FetchAddressRead(result.finalUrl, landed)) landed = named;
        webConvertBook(crawl.run, context, address, webRecordPath(crawl, landed), result.body, request);
        return false;
    }
    if (crawl.pages.empty()) return false;
    crawl.site = crawl.pages.front().address;
    crawl.folder = crawl.site.path.substr(0, crawl.site.path.rfind('/') + 1);
    return true;
}

}  // namespace

bool WebIsAddress(const std::string& name) { return FetchIsWebAddress(name); }

void WebConvert(ConvertRun& run, DocumentContext& context, const std::string& address,
                const DocumentRequest& request) {
    std::printf("Processing '%s' ... \n", address.c_str());
    std::fflush(stdout);
    WebCrawl crawl{run, run.web.limits.response, 0, true, {}, {}, {}, {}, {}, {}, 0, 0, 0, false};
    crawl.settings.userAgent = std::string(kAgent) + "/" + LEAF_PACKAGE_VERSION;
    crawl.maxDepth = run.options.depth >= 0 ? run.options.depth : 0;
    crawl.below = run.options.below != 0;
    crawl.progress = ::isatty(2) != 0;

    bool pages = webFetchNamed(crawl, context, address, request);
    for (int depth = 0; pages && depth < crawl.maxDepth; ++depth) {
        std::vector<std::string> next = webNextLevel(crawl, depth);
        if (next.empty()) break;
        std::vector<FetchResult> results;
        webFetchLevel(crawl, next, depth + 1, results);
    }
    if (!pages) {
        if (run.database == nullptr) InputCreateDatabase(run, request.title != nullptr ? request.title : address);
        return;
    }
    std::string own = webOwnTitle(crawl.pages.front());
    const char* title = request.title != nullptr ? request.title : own.empty() ? nullptr : own.c_str();
    if (run.database == nullptr) InputCreateDatabase(run, title != nullptr ? title : address);
    std::string keyTitle = title != nullptr ? title : crawl.pages.front().path;
    for (size_t i = 0; i < crawl.pages.size(); ++i) webRenderPage(crawl, i, title, keyTitle);
}
