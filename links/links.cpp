// links.cpp -- the link registry.
//
// Every local document the converter meets, whether named on the command
// line or reached through a link, gets one entry here under its canonical
// reference. The cross-link pass walks the entries in registration order and
// converts each one that exists on disk and has not been converted yet. A
// link that names, under another spelling, a file that has an entry already
// is given that entry (found by device and inode), so each file is stored
// once.
//
// Canonical references are lower case, free of quotes, "file:" and fragments,
// and have "word/.." pairs removed with a one-word look-back. The rules are
// deliberately simple (and not idempotent); stored paths and lookups depend
// on them exactly as they are.
#include "common/ascii.h"
#include "links/links.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"

namespace {

const size_t kMaxReferenceLength = 10000;
const size_t kMaxWords = 1000;
const size_t kMaxCrossLinks = 2000;
const size_t kCwdShown = 499;

void linksRemoveAll(std::string& text, char c) {
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

// Whether a file or directory is at the path, and the identity of the
// regular file there, looked for through the context's listings (or, with
// none, through listings of this look alone).
bool linksPathExists(const LinkContext& context, const std::string& path) {
    CommonListings own;
    return CommonPathExists(context.listings != nullptr ? *context.listings : own, path);
}

bool linksFileIdentity(const LinkContext& context, const std::string& path, unsigned long long& device,
                       unsigned long long& inode) {
    CommonListings own;
    return CommonFileIdentity(context.listings != nullptr ? *context.listings : own, path, device, inode);
}

}  // namespace

// ---- Canonical references ----

void SplitIntoWords(PathWords& words, const std::string& text) {
    FreePathWords(words);
    size_t start = 0;
    while (start < text.size()) {
        size_t slash = text.find('/', start);
        size_t end = slash == std::string::npos ? text.size() : slash;
        if (words.words.size() >= kMaxWords) {
            std::printf("\nSplitIntoWords() -- number of words exceeds %d!\n", static_cast<int>(kMaxWords));
            return;
        }
        words.words.emplace_back(text, start, end - start);
        start = slash == std::string::npos ? end : slash + 1;
    }
}

const char* FirstPathWord(PathWords& words) {
    words.position = 0;
    return NextPathWord(words);
}

const char* NextPathWord(PathWords& words) {
    if (words.position >= words.words.size()) return nullptr;
    return words.words[words.position++].c_str();
}

void FreePathWords(PathWords& words) {
    words.words.clear();
    words.position = 0;
}

void MakeCanonical(std::string& reference) {
    if (reference.size() >= kMaxReferenceLength) {
        std::printf("MakeCanonical() -- reference is longer than %d bytes!\n",
                    static_cast<int>(kMaxReferenceLength));
        return;
    }
    std::string text = reference;
    LowerCase(text);
    linksRemoveAll(text, '"');
    linksRemoveAll(text, '\'');
    if (CommonStartsWith(text, "file:")) text.erase(0, 5);
    size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);

    // Rebuild with a one-word look-back: a ".." cancels only the word held
    // back just before it, never one already written out.
    PathWords words;
    SplitIntoWords(words, text);
    std::string result;
    const char* pending = FirstPathWord(words);
    for (const char* word = NextPathWord(words); word != nullptr; word = NextPathWord(words)) {
        bool dotdot = std::char_traits<char>::compare(word, "..", 3) == 0;
        if (dotdot && pending != nullptr && std::string_view(pending) != "..") {
            pending = nullptr;
            continue;
        }
        if (pending != nullptr) {
            result += pending;
            result += '/';
        }
        pending = word;
    }
    if (pending != nullptr) result += pending;
    reference.swap(result);
}

bool IsExternalReference(const std::string& text) {
    std::string lowered = text.substr(0, 7);
    LowerCase(lowered);
    return CommonStartsWith(lowered, "ftp:") || CommonStartsWith(lowered, "http:") ||
           CommonStartsWith(lowered, "https:") || CommonStartsWith(lowered, "mailto:") ||
           CommonStartsWith(lowered, "news:");
}

bool ReferenceHasScheme(const std::string& reference) {
    for (size_t i = 0; i < reference.size(); ++i) {
        char c = reference[i];
        if (c == ':') return i > 0 && !CommonStartsWith(reference, "file:") && !CommonStartsWith(reference, "FILE:");
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return false;
    }
    return false;
}

bool ReferenceNamesPage(const std::string& path) {
    static const char* const kEndings[] = {".htm", ".html", ".xhtml", ".shtml"};
    for (const char* ending : kEndings) {
        size_t n = std::strlen(ending);
        if (path.size() < n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            same = CommonLowerChar(path[path.size() - n + i]) == ending[i];
        }
        if (same) return true;
    }
    return false;
}

void ReferenceRemoveDotSegments(std::string& path) {
    size_t hash = path.find('#');
    std::string fragment = hash == std::string::npos ? std::string() : path.substr(hash);
    std::string rest = path.substr(0, hash);
    if (rest.find("./") == std::string::npos && rest.find("/.") == std::string::npos) return;
    std::vector<std::string> segments;
    size_t start = 0;
    bool absolute = !rest.empty() && rest[0] == '/';
    if (absolute) start = 1;
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        size_t end = slash == std::string::npos ? rest.size() : slash;
        std::string segment = rest.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty() && segments.back() != "..") segments.pop_back();
            else if (!absolute) segments.push_back(segment);
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) result.push_back('/');
        result += segments[i];
    }
    path = result + fragment;
}

// ---- The registry ----

CrossLink* CrossLinkFind(LinkRegistry& links, const std::string& reference) {
    std::string canonical = reference;
    MakeCanonical(canonical);
    auto found = links.index.find(canonical);
    return found == links.index.end() ? nullptr : &links.entries[found->second];
}

CrossLink* CrossLinkStore(LinkRegistry& links, const LinkContext& context, const std::string& canonicalReference) {
    if (IsExternalReference(canonicalReference)) return nullptr;
    bool available = !context.sealed && linksPathExists(context, canonicalReference);
    if (available && links.entries.size() - links.unavailable >= kMaxCrossLinks) {
        if (!links.fullReported) {
            std::printf("\nToo many linked documents: only the first %d are converted, and links to the "
                        "others are kept as text.\n",
                        static_cast<int>(kMaxCrossLinks));
            links.fullReported = true;
        }
        return nullptr;
    }
    CrossLink& entry = links.entries.emplace_back();
    entry.hasTitle = !context.referringTitle.empty();
    entry.title = context.referringTitle;
    entry.path = canonicalReference;
    entry.available = available;
    entry.converted = false;
    entry.depth = context.depth + 1;
    entry.root = context.root;
    if (!available) ++links.unavailable;
    links.index.emplace(canonicalReference, links.entries.size() - 1);
    unsigned long long device = 0, inode = 0;
    if (entry.available && linksFileIdentity(context, canonicalReference, device, inode))
        links.files.emplace(std::make_pair(device, inode), links.entries.size() - 1);
    if (!entry.available && !context.sealed) {
        std::printf("Cross-link '%s' is unavailable\n", entry.path.c_str());
        std::printf("Current directory is '%s'\n", CommonWorkingDirectory().substr(0, kCwdShown).c_str());
    }
    return &entry;
}

namespace {

// Registers a reference, joined to the directory when one is given, and
// returns its entry (none for an external reference or a full registry).
// Whether a link to a target not yet registered is followed: within the
// depth, and inside the named document's folder when that is asked for.
bool linksFollows(const LinkContext& context, const std::string& path) {
    if (context.maxDepth >= 0 && context.depth + 1 > context.maxDepth) return false;
    return !context.below || CrossLinkIsBelow(path, context.root);
}

CrossLink* linksRegister(LinkRegistry& links, const LinkContext& context, const std::string& reference,
                         const std::string& directory, std::string* storedPath, bool isLink) {
    if (storedPath != nullptr) storedPath->clear();
    std::string path = reference;
    MakeCanonical(path);
    if (IsExternalReference(path)) return nullptr;
    if (!directory.empty()) path = directory + "/" + path;
    MakeCanonical(path);
    CrossLink* entry = CrossLinkFind(links, path);
    if (entry == nullptr) {
        // The lookup canonicalises once more, which turns a path such as
        // 'a/../c.htm' into 'c.htm' and so misses the entry stored under
        // exactly 'a/../c.htm'; take that entry (the first with this path)
        // rather than store the path again and convert the page once per
        // link.
        auto exact = links.index.find(path);
        if (exact != links.index.end()) entry = &links.entries[exact->second];
    }
    if (entry == nullptr && storedPath != nullptr && !context.sealed) {
        // Another spelling of a file already registered ('./a.htm' for
        // 'a.htm'): no second entry, no second record, and the link is
        // written with the path stored. Without this, every "./" kept makes
        // a new spelling, which can fill the registry with copies.
        unsigned long long device = 0, inode = 0;
        if (linksFileIdentity(context, path, device, inode)) {
            auto same = links.files.find(std::make_pair(device, inode));
            if (same != links.files.end()) {
                entry = &links.entries[same->second];
                *storedPath = entry->path;
                size_t hash = reference.find('#');
                if (hash != std::string::npos) storedPath->append(reference, hash, std::string::npos);
            }
        }
    }
    if (entry == nullptr && isLink && !context.sealed && !linksFollows(context, path)) return nullptr;
    if (entry == nullptr) entry = CrossLinkStore(links, context, path);
    return entry;
}

bool linksAvailable(const CrossLink* entry) { return entry != nullptr && entry->available; }

}  // namespace

bool CrossLinkRegisterLink(LinkRegistry& links, const LinkContext& context, const std::string& reference,
                           std::string* storedPath) {
    return linksAvailable(linksRegister(links, context, reference, context.directory, storedPath, true));
}

bool CrossLinkRegisterJoined(LinkRegistry& links, const LinkContext& context, const std::string& joined,
                             std::string* storedPath) {
    return linksAvailable(linksRegister(links, context, joined, std::string(), storedPath, true));
}

CrossLink* CrossLinkRegisterDocument(LinkRegistry& links, const LinkContext& context, const std::string& name) {
    return linksRegister(links, context, name, context.directory, nullptr, false);
}

void CrossLinkMarkConverted(LinkRegistry& links, const LinkContext& context, const std::string& documentPath) {
    CrossLink* entry = CrossLinkFind(links, documentPath);
    std::string canonical = documentPath;
    MakeCanonical(canonical);
    if (IsExternalReference(canonical)) return;
    if (entry == nullptr) entry = CrossLinkStore(links, context, canonical);
    if (entry != nullptr) entry->converted = true;
}

void CrossLinkStoreInner(LinkRegistry& links, const std::string& reference) {
    std::string canonical = reference;
    MakeCanonical(canonical);
    if (canonical.empty() || IsExternalReference(canonical)) return;
    CrossLink* entry = CrossLinkFind(links, canonical);
    if (entry == nullptr) {
        auto exact = links.index.find(canonical);
        if (exact != links.index.end()) entry = &links.entries[exact->second];
    }
    if (entry == nullptr) {
        // Outside the registry's limit: the entry never starts a conversion,
        // and a book may hold more documents than the limit allows links.
        entry = &links.entries.emplace_back();
        entry->path = canonical;
        links.index.emplace(canonical, links.entries.size() - 1);
    }
    entry->available = true;
    entry->converted = true;
}

void CrossLinkMarkEntryConverted(CrossLink* entry) {
    if (entry != nullptr) entry->converted = true;
}

CrossLink* CrossLinkNextPending(LinkRegistry& links) {
    while (links.pendingFrom < links.entries.size()) {
        CrossLink& entry = links.entries[links.pendingFrom];
        if (entry.available && !entry.converted) return &entry;
        ++links.pendingFrom;
    }
    return nullptr;
}

std::string CrossLinkPath(const CrossLink* entry) { return entry->path; }

const char* CrossLinkTitle(const CrossLink* entry) {
    return entry->hasTitle ? entry->title.c_str() : nullptr;
}

void CrossLinkReset(LinkRegistry& links) {
    links = LinkRegistry();
}

size_t CrossLinkCount(const LinkRegistry& links) { return links.entries.size(); }

// ---- Folders ----

bool CrossLinkIsBelow(const std::string& path, const std::string& root) {
    if (root.empty()) return !(path == ".." || CommonStartsWith(path, "../") || CommonStartsWith(path, "/"));
    if (root.back() == '/') return CommonStartsWith(path, root.c_str());
    return path.size() > root.size() && CommonStartsWith(path, root.c_str()) && path[root.size()] == '/';
}

std::string CrossLinkFolder(const std::string& path) {
    std::string canonical = path;
    MakeCanonical(canonical);
    size_t slash = canonical.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : canonical.substr(0, slash);
}

void CrossLinkJoin(const LinkContext& context, const std::string& reference, std::string& joined) {
    joined.clear();
    if (!context.directory.empty()) {
        joined.append(context.directory);
        joined.push_back('/');
    }
    joined.append(reference);
}
