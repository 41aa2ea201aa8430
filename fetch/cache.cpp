// cache.cpp -- the fetch cache: per URL a body file and a file of the
// validators the server sent (ETag, Last-Modified), named by a hash of the
// URL inside the cache directory and nowhere else. Files are written under a
// temporary name and renamed, so that a run cut short leaves no half entry.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/common.h"
#include "fetch/fetch_cache.h"

namespace {

std::string cacheKey(const std::string& url) {
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : url) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool cacheReadAll(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    bool good = !std::ferror(file);
    std::fclose(file);
    return good;
}

bool cacheWriteAll(const std::string& path, const std::string& bytes, std::string& error) {
    std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write '" + temporary + "': " + CommonErrorText(errno);
        return false;
    }
    bool good = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    good = std::fclose(file) == 0 && good;
    if (!good || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + CommonErrorText(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Creates the directory and its parents (private to the user).
bool cacheMakeDirectory(const std::string& directory, std::string& error) {
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        std::string part = directory.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create '" + part + "': " + CommonErrorText(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

std::string cacheBase(const std::string& directory, const std::string& url) {
    return directory + "/" + cacheKey(url);
}

}  // namespace

bool FetchCacheLoad(const std::string& directory, const std::string& url, FetchCacheEntry& entry) {
    if (directory.empty()) return false;
    std::string meta;
    if (!cacheReadAll(cacheBase(directory, url) + ".meta", meta)) return false;
    // url, ETag, Last-Modified, Content-Type, Content-Location: one per line
    // (entries kept by earlier versions stop after Last-Modified)
    std::vector<std::string> lines;
    for (size_t at = 0; at < meta.size();) {
        size_t end = meta.find('\n', at);
        if (end == std::string::npos) break;
        lines.push_back(meta.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 3 || lines[0] != url) return false;
    entry.etag = lines[1];
    entry.lastModified = lines[2];
    if (lines.size() >= 5) {
        entry.contentType = lines[3];
        entry.contentLocation = lines[4];
    }
    return cacheReadAll(cacheBase(directory, url) + ".body", entry.body);
}

bool FetchCacheStore(const std::string& directory, const std::string& url, const FetchCacheEntry& entry,
                     std::string& error) {
    if (directory.empty()) return true;
    for (const std::string* field : {&url, &entry.etag, &entry.lastModified, &entry.contentType, &entry.contentLocation})
        if (field->find('\n') != std::string::npos) return true;  // cannot be written as one line each: simply not kept
    if (!cacheMakeDirectory(directory, error)) return false;
    std::string base = cacheBase(directory, url);
    return cacheWriteAll(base + ".body", entry.body, error) &&
           cacheWriteAll(base + ".meta",
                         url + "\n" + entry.etag + "\n" + entry.lastModified + "\n" + entry.contentType + "\n" +
                             entry.contentLocation + "\n",
                         error);
}
