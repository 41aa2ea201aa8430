// common.cpp -- working directory, case-insensitive file names, text reads.
#include "common/ascii.h"
#include "common/common.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string commonLower(const std::string& text) {
    std::string lowered = text;
    LowerCase(lowered);
    return lowered;
}

// The listing of a directory, read again when the directory changed since it
// was cached: a listing is used only while the directory is the same one
// (device and inode) with the same modification time. known, when given, is
// the directory's status taken in the same lookup. Returns nullptr when the
// directory cannot be read.
const CommonListing* commonListing(CommonListings& listings, const std::string& directory,
                                   const struct stat* known) {
    std::string path = directory.empty() ? "." : directory;
    struct stat status;
    if (known != nullptr)
        status = *known;
    else if (::stat(path.c_str(), &status) != 0)
        return nullptr;
    if (!S_ISDIR(status.st_mode)) return nullptr;
    if (path[0] != '/' && listings.workingDirectory.empty())
        listings.workingDirectory = CommonWorkingDirectory();
    std::string key = path[0] == '/' ? path : listings.workingDirectory + "/" + path;
    auto found = listings.byDirectory.find(key);
    if (found != listings.byDirectory.end()) {
        const CommonListing& cached = found->second;
        if (cached.modifiedSeconds == static_cast<long long>(status.st_mtim.tv_sec) &&
            cached.modifiedNanoseconds == static_cast<long long>(status.st_mtim.tv_nsec) &&
            cached.device == static_cast<unsigned long long>(status.st_dev) &&
            cached.inode == static_cast<unsigned long long>(status.st_ino))
            return &cached;
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return nullptr;
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    CommonListing listing;
    listing.modifiedSeconds = static_cast<long long>(status.st_mtim.tv_sec);
    listing.modifiedNanoseconds = static_cast<long long>(status.st_mtim.tv_nsec);
    listing.device = static_cast<unsigned long long>(status.st_dev);
    listing.inode = static_cast<unsigned long long>(status.st_ino);
    for (const std::string& name : names) listing.byLowerName.emplace(commonLower(name), name);
    CommonListing& stored = listings.byDirectory[key];
    stored = std::move(listing);
    return &stored;
}

// Resolves, component by component, a path that was just found not to exist
// as written. Each component that exists as written is kept (its status then
// validates the listing of the next one); any other is looked up in its
// directory's listing. Returns the path as written when it cannot be
// resolved.
std::string commonResolveMissing(CommonListings& listings, const std::string& path) {
    if (path.empty()) return path;
    std::string resolved;
    size_t start = 0;
    if (path[0] == '/') {
        resolved = "/";
        start = 1;
    }
    bool asWritten = true;  // resolved so far is the path's own beginning
    struct stat directory;  // the status of resolved, when haveDirectory
    bool haveDirectory = false;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        bool last = slash == std::string::npos;
        std::string component = path.substr(start, last ? std::string::npos : slash - start);
        std::string candidate = resolved + component;
        bool known = false;
        if (!component.empty() && component != "." && component != "..") {
            struct stat status;
            // The whole path as written is already known to be missing.
            if (!(last && asWritten) && ::stat(candidate.c_str(), &status) == 0) {
                directory = status;
                known = true;
            } else {
                const CommonListing* listing = commonListing(listings, resolved, haveDirectory ? &directory : nullptr);
                if (listing == nullptr) return path;
                auto match = listing->byLowerName.find(commonLower(component));
                if (match == listing->byLowerName.end()) return path;
                candidate = resolved + match->second;
                asWritten = false;
            }
        }
        if (last) return candidate;
        resolved = candidate + "/";
        haveDirectory = known;
        start = slash + 1;
    }
    return resolved;
}

// After a system call on the path as written failed with error: the path as
// it exists on disk. A path that is missing as written ("no such file") is
// resolved at once, any other first looked for as written.
std::string commonResolveAfter(CommonListings& listings, const std::string& path, int error) {
    return error == ENOENT ? commonResolveMissing(listings, path) : CommonResolvePath(listings, path);
}

// Opens a file for reading, byte for byte. A directory is refused with
// EISDIR, also one that could not have been opened.
FILE* commonOpenFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    int error = errno;
    struct stat status;
    bool directory = file != nullptr ? ::fstat(::fileno(file), &status) == 0 && S_ISDIR(status.st_mode)
                                     : error != ENOENT && ::stat(path.c_str(), &status) == 0 &&
                                           S_ISDIR(status.st_mode);
    if (directory) {
        if (file != nullptr) std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    errno = error;
    return file;
}

}  // namespace

void LowerCase(std::string& text) {
    for (char& c : text)
        c = CommonLowerChar(c);
}

void LowerCase(char* text) {
    for (; *text; ++text)
        *text = CommonLowerChar(*text);
}

std::string CommonWorkingDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

const char* CommonPackageVersion() { return LEAF_PACKAGE_VERSION; }

std::string CommonErrorText(int error) { return std::strerror(error); }

std::string CommonResolvePath(CommonListings& listings, const std::string& path) {
    struct stat status;
    if (path.empty() || ::stat(path.c_str(), &status) == 0) return path;
    return commonResolveMissing(listings, path);
}

std::string CommonRealPath(const std::string& path) {
    if (path.empty()) return std::string();
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

bool CommonPathExists(CommonListings& listings, const std::string& path) {
    struct stat status;
    if (path.empty()) return false;
    if (::stat(path.c_str(), &status) == 0) return true;
    std::string resolved = commonResolveMissing(listings, path);
    return resolved != path && ::stat(resolved.c_str(), &status) == 0;
}

bool CommonFileIdentity(CommonListings& listings, const std::string& path, unsigned long long& device,
                        unsigned long long& inode) {
    struct stat status;
    if (path.empty()) return false;
    if (::stat(path.c_str(), &status) != 0) {
        std::string resolved = commonResolveMissing(listings, path);
        if (resolved == path || ::stat(resolved.c_str(), &status) != 0) return false;
    }
    if (!S_ISREG(status.st_mode)) return false;
    device = static_cast<unsigned long long>(status.st_dev);
    inode = static_cast<unsigned long long>(status.st_ino);
    return true;
}

// The path as written is tried first; only when that fails is it resolved
// and, if that gives another path, tried again.
bool ChangeDirectory(CommonListings& listings, const std::string& path) {
    std::string entered = path;
    bool changed = ::chdir(path.c_str()) == 0;
    if (!changed) {
        int error = errno;
        entered = commonResolveAfter(listings, path, error);
        if (entered != path)
            changed = ::chdir(entered.c_str()) == 0;
        else
            errno = error;
    }
    if (changed) {
        listings.workingDirectory = !entered.empty() && entered[0] == '/' ? entered : std::string();
        return true;
    }
    std::string cwd = CommonWorkingDirectory().substr(0, 299);
    std::printf("Failed to change directory to '%s' (cwd = '%s')\n", path.c_str(), cwd.c_str());
    return false;
}

FILE* CommonOpenRead(CommonListings& listings, const std::string& path) {
    FILE* file = commonOpenFile(path);
    if (file != nullptr || errno == EISDIR) return file;
    int error = errno;
    std::string resolved = commonResolveAfter(listings, path, error);
    if (resolved == path) {
        errno = error;
        return nullptr;
    }
    return commonOpenFile(resolved);
}

bool CommonReadTextPiece(FILE* file, std::string& piece, size_t maxChars) {
    piece.clear();
    bool readAny = false;
    while (piece.size() < maxChars) {
        int c = std::getc(file);
        if (c == EOF) break;
        readAny = true;
        if (c == '\r') {
            int next = std::getc(file);
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, file);
        }
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    size_t zero = piece.find('\0');
    if (zero != std::string::npos) piece.resize(zero);
    return readAny;
}

void CommonReadText(FILE* file, std::string& text, char lineEnd, size_t maxChars) {
    CommonReadBytes(file, text);
    CommonTextLineEnds(text, lineEnd, maxChars);
}

void CommonReadBytes(FILE* file, std::string& text) {
    struct stat status;
    size_t size = ::fstat(::fileno(file), &status) == 0 && status.st_size > 0
                      ? static_cast<size_t>(status.st_size)
                      : 0;
    // Read straight from the descriptor, past the stream's buffer: one byte
    // more than the file holds, so that the first read takes it all and the
    // next meets the end; a file that grew meanwhile is read on.
    text.resize(size + 1);
    size_t used = 0;
    for (;;) {
        ssize_t got = ::read(::fileno(file), &text[used], text.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += static_cast<size_t>(got);
        if (used == text.size()) text.resize(2 * text.size());
    }
    text.resize(used);
}

void CommonTextLineEnds(std::string& text, char lineEnd, size_t maxChars) {
    const size_t used = text.size();

    // Without carriage returns and zero bytes, where the pieces end does not
    // matter: only the line feeds change.
    if (std::memchr(text.data(), '\r', used) == nullptr && std::memchr(text.data(), '\0', used) == nullptr) {
        text.resize(used);
        char* end = text.data() + used;
        for (char* at = text.data(); (at = static_cast<char*>(std::memchr(at, '\n', end - at))) != nullptr;)
            *at++ = lineEnd;
        return;
    }
    // Else the text is converted over the bytes already read, which works as
    // the conversion never lengthens it. A piece ends after its line feed or
    // its maxChars-th character; a zero byte drops the rest of its piece.
    size_t write = 0;
    size_t count = 0;       // characters of the current piece
    bool dropping = false;  // a zero byte was met in the current piece
    for (size_t read = 0; read < used; ++read) {
        char c = text[read];
        if (c == '\r' && read + 1 < used && text[read + 1] == '\n') c = text[++read];
        ++count;
        if (c == '\0') dropping = true;
        if (!dropping) text[write++] = c == '\n' ? lineEnd : c;
        if (c == '\n' || count == maxChars) {
            count = 0;
            dropping = false;
        }
    }
    text.resize(write);
}

void CommonForgetListings(CommonListings& listings) {
    listings.byDirectory.clear();
    listings.workingDirectory.clear();
}

std::string CommonTrim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

bool CommonStartsWith(const std::string& text, const char* prefix, size_t at) {
    size_t length = std::strlen(prefix);
    return at <= text.size() && text.compare(at, length, prefix) == 0;
}

void CommonForwardSlashes(std::string& path) {
    for (char& c : path)
        if (c == '\\') c = '/';
}

std::string CommonOutputPath(const std::string& path) {
    std::string output = path.find('.') == std::string::npos ? path + ".pdb" : path;
    CommonForwardSlashes(output);
    return output;
}

bool CommonSplitPath(const std::string& path, std::string& directory, std::string& name) {
    size_t slash = path.rfind('/');
    bool split = slash != std::string::npos;
    std::string before = split ? path.substr(0, slash) : std::string();
    std::string after = split ? path.substr(slash + 1) : path;
    directory.swap(before);
    name.swap(after);
    return split;
}

size_t CommonSkipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

size_t CommonReadQuotedPath(const std::string& text, size_t at, std::string& path) {
    path.clear();
    bool quoted = false;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t')) break;
        path.push_back(c == '\\' ? '/' : c);
    }
    return at;
}

void CommonAppendUTF8(std::string& out, uint32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string CommonEscapeHTML(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}
