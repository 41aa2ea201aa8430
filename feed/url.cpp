// url.cpp -- references resolved against a base URL the way a browser
// resolves them (RFC 3986, section 5), and the check that a URL is one the
// tool may fetch: http or https, nothing else.
#include <cctype>
#include <string>

#include "common/common.h"
#include "feed/feed.h"

namespace {

// The has-flags tell an absent part from an empty one: "x?" sets hasQuery with an empty query, so
// urlJoin writes the "?" back.
struct UrlParts {
    std::string scheme;  // lowercased, without ':'; empty for a relative reference
    bool hasAuthority = false;
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

// The scheme of a reference, lowercased, or "" when it has none.
std::string urlScheme(const std::string& text, size_t& after) {
    // When there is no scheme, after stays 0, so urlSplit reads the whole text as a relative
    // reference.
    after = 0;
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::string();
    size_t at = 1;
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '+' ||
                                text[at] == '-' || text[at] == '.'))
        ++at;
    // A run of scheme characters with no ':' after it, such as "page.html", is a path, not a
    // scheme.
    if (at >= text.size() || text[at] != ':') return std::string();
    std::string scheme;
    for (size_t i = 0; i < at; ++i)
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
    after = at + 1;
    return scheme;
}

UrlParts urlSplit(const std::string& text) {
    UrlParts parts;
    size_t at = 0;
    parts.scheme = urlScheme(text, at);
    // The fragment is cut off first, so a '?' after the '#' belongs to it: "a#b?c" has path "a",
    // no query and fragment "b?c".
    size_t hash = text.find('#', at);
    std::string rest = text.substr(at, hash == std::string::npos ? std::string::npos : hash - at);
    if (hash != std::string::npos) {
        parts.hasFragment = true;
        parts.fragment = text.substr(hash + 1);
    }
    size_t question = rest.find('?');
    if (question != std::string::npos) {
        parts.hasQuery = true;
        parts.query = rest.substr(question + 1);
        rest.resize(question);
    }
    // The authority runs to the next '/': "//h/x" gives authority "h" and path "/x", while "//h"
    // leaves the path empty.
    if (rest.compare(0, 2, "//") == 0) {
        size_t slash = rest.find('/', 2);
        parts.hasAuthority = true;
        parts.authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    parts.path = rest;
    return parts;
}

std::string urlRemoveDots(const std::string& path) {
    std::string input = path, output;
    while (!input.empty()) {
        // Each branch removes at least one character from input, so the loop always ends.
        if (input.compare(0, 3, "../") == 0) input.erase(0, 3);
        else if (input.compare(0, 2, "./") == 0) input.erase(0, 2);
        else if (input.compare(0, 3, "/./") == 0) input.erase(0, 2);
        else if (input == "/.") input = "/";
        else if (input.compare(0, 4, "/../") == 0 || input == "/..") {
            // Both "/../" and "/.." drop the last segment already output, along with its slash.
            // Output "/a/b" with input "/../c" becomes "/a" and "/c", which ends as "/a/c".
            input = input.size() == 3 ? "/" : input.substr(3);
            size_t last = output.rfind('/');
            output.resize(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") input.clear();
        else {
            // Moves the first segment, with its leading slash if it has one, to output.
            size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input = next == std::string::npos ? std::string() : input.substr(next);
        }
    }
    return output;
}

std::string urlJoin(const UrlParts& parts) {
    // Every call passes parts with a scheme: FeedResolveUrl joins an absolute reference, or a base
    // it has checked.
    std::string text = parts.scheme + ":";
    if (parts.hasAuthority) text += "//" + parts.authority;
    text += parts.path;
    if (parts.hasQuery) text += "?" + parts.query;
    if (parts.hasFragment) text += "#" + parts.fragment;
    return text;
}

}  // namespace

std::string FeedResolveUrl(const std::string& base, const std::string& reference) {
    UrlParts ref = urlSplit(CommonTrim(reference));
    if (!ref.scheme.empty()) {
        ref.path = urlRemoveDots(ref.path);
        return urlJoin(ref);
    }
    UrlParts target = urlSplit(CommonTrim(base));
    // A relative reference cannot be resolved without an absolute base, so the result is "".
    if (target.scheme.empty()) return std::string();
    // The fragment always comes from the reference, so the base's fragment is dropped even when
    // the reference has none.
    target.hasFragment = ref.hasFragment;
    target.fragment = ref.fragment;
    if (ref.hasAuthority) {
        target.authority = ref.authority;
        target.hasAuthority = true;
        target.path = urlRemoveDots(ref.path);
        target.hasQuery = ref.hasQuery;
        target.query = ref.query;
    } else if (ref.path.empty()) {
        if (ref.hasQuery) {
            target.hasQuery = true;
            target.query = ref.query;
        }
    } else {
        if (ref.path[0] == '/') {
            target.path = urlRemoveDots(ref.path);
        } else {
            size_t slash = target.path.rfind('/');
            // A base with an authority and an empty path merges as "/" + ref. Otherwise the base
            // path up to its last '/' is kept: base "/a/b.html" and "c/../d" give "/a/c/../d",
            // which becomes "/a/d".
            std::string merged = target.hasAuthority && target.path.empty()
                                     ? "/" + ref.path
                                     : (slash == std::string::npos ? std::string() : target.path.substr(0, slash + 1)) + ref.path;
            target.path = urlRemoveDots(merged);
        }
        target.hasQuery = ref.hasQuery;
        target.query = ref.query;
    }
    return urlJoin(target);
}

bool FeedIsWebUrl(const std::string& url) {
    size_t after = 0;
    std::string scheme = urlScheme(url, after);
    return (scheme == "http" || scheme == "https") && url.compare(after, 2, "//") == 0 &&
           url.size() > after + 2;
}
