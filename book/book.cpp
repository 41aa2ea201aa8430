// book.cpp -- reading an EPUB book from memory: the zip through libzip, the
// container, package, navigation and NCX files through expat.
//
// The package names the title, the authors, the manifest (id -> path and
// media type) and the spine (the reading order). The table of contents comes
// from the EPUB 3 navigation document (nav epub:type="toc"), else the EPUB 2
// NCX. Sizes are checked against the limits before anything is inflated, and
// each read stops at the size the zip declares, so a lying header cannot make
// a read grow without bound.
#include "book/book.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/common.h"

struct BookZip {
    zip_t* archive = nullptr;
    ~BookZip() {
        if (archive != nullptr) zip_discard(archive);
    }
};

Book::Book() = default;
Book::~Book() = default;

namespace {

const char kMimetype[] = "application/epub+zip";

// ---- XML through expat ----

// A start or end of an element, or text, with names reduced to their local
// part ("dc:title" -> "title", "epub:type" -> "type").
struct BookXmlHandlers {
    std::function<void(const std::string&, const std::map<std::string, std::string>&)> start;
    std::function<void(const std::string&)> end;
    std::function<void(const std::string&)> text;
};

std::string bookLocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? std::string(colon + 1) : std::string(name);
}

void XMLCALL bookXmlStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* handlers = static_cast<BookXmlHandlers*>(data);
    if (!handlers->start) return;
    std::map<std::string, std::string> values;
    for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
        values.emplace(bookLocalName(attributes[i]), attributes[i + 1]);
    handlers->start(bookLocalName(name), values);
}

void XMLCALL bookXmlEnd(void* data, const XML_Char* name) {
    auto* handlers = static_cast<BookXmlHandlers*>(data);
    if (handlers->end) handlers->end(bookLocalName(name));
}

void XMLCALL bookXmlText(void* data, const XML_Char* text, int length) {
    auto* handlers = static_cast<BookXmlHandlers*>(data);
    if (handlers->text && length > 0) handlers->text(std::string(text, static_cast<size_t>(length)));
}

// An entity the document uses but never declares (navigation documents write
// &nbsp; and its kin as HTML does): a no-break space reads as a blank, the
// others as nothing.
void XMLCALL bookXmlSkipped(void* data, const XML_Char* name, int /*parameter*/) {
    auto* handlers = static_cast<BookXmlHandlers*>(data);
    if (handlers->text && std::strcmp(name, "nbsp") == 0) handlers->text(" ");
}

// Parses one XML document. External entities and DTDs are never loaded (no
// handler fetches them); undeclared entities are skipped rather than fatal.
// False with the error as "line N: text".
bool bookParseXml(const std::string& xml, BookXmlHandlers& handlers, std::string& error) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        error = "out of memory";
        return false;
    }
    XML_SetUserData(parser, &handlers);
    XML_SetElementHandler(parser, bookXmlStart, bookXmlEnd);
    XML_SetCharacterDataHandler(parser, bookXmlText);
    XML_SetSkippedEntityHandler(parser, bookXmlSkipped);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
    XML_UseForeignDTD(parser, XML_TRUE);
    bool ok = true;
    size_t at = 0;
    // expat takes lengths as int: the document goes in pieces.
    const size_t kPiece = 1 << 20;
    do {
        size_t piece = std::min(kPiece, xml.size() - at);
        bool last = at + piece == xml.size();
        if (XML_Parse(parser, xml.data() + at, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE) ==
            XML_STATUS_ERROR) {
            error = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                    XML_ErrorString(XML_GetErrorCode(parser));
            ok = false;
            break;
        }
        at += piece;
    } while (at < xml.size());
    XML_ParserFree(parser);
    return ok;
}

// Appends text with its blanks collapsed to single spaces.
void bookAppendCollapsed(std::string& out, const std::string& text) {
    for (char c : text) {
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
}

bool bookHasToken(const std::string& list, const std::string& token) {
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos) end = list.size();
        if (list.compare(at, end - at, token) == 0) return true;
        at = end + 1;
    }
    return false;
}

std::string bookDirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int bookHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string bookPercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && bookHexValue(text[i + 1]) >= 0 &&
            bookHexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(bookHexValue(text[i + 1]) * 16 + bookHexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// ---- The zip ----

bool bookFail(Book& book, const std::string& why) {
    book.error = why;
    return false;
}

// Reads entry index whole, within the entry limit.
bool bookReadIndex(Book& book, zip_int64_t index, const std::string& name, std::string& out) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(book.zip->archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        return bookFail(book, "is a damaged zip file (" + std::string(zip_strerror(book.zip->archive)) + ")");
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return bookFail(book, "is encrypted");
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > book.limits.entryBytes)
        return bookFail(book, "has an entry larger than " + std::to_string(book.limits.entryBytes >> 20) +
                                  " MB ('" + name + "')");
    zip_file_t* file = zip_fopen_index(book.zip->archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr)
        return bookFail(book, "is a damaged zip file (" + std::string(zip_strerror(book.zip->archive)) + ")");
    out.resize(static_cast<size_t>(stat.size));
    zip_int64_t got = stat.size > 0 ? zip_fread(file, out.data(), stat.size) : 0;
    std::string fileError = got < 0 ? zip_file_strerror(file) : "";
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
        return bookFail(book, "is a damaged zip file (" + (got < 0 ? fileError : "'" + name + "' is cut short") +
                                  ")");
    return true;
}

// The archive is a book: its entry "mimetype" holds the EPUB type. The
// format puts that entry first, but books repacked by tools (the ones Debian
// ships among them) have it anywhere, so its place is not required.
bool bookIsEpub(Book& book) {
    zip_int64_t index = zip_name_locate(book.zip->archive, "mimetype", ZIP_FL_ENC_RAW);
    if (index < 0) return false;
    size_t entryBytes = book.limits.entryBytes;
    book.limits.entryBytes = 1024;
    std::string type;
    bool read = bookReadIndex(book, index, "mimetype", type);
    book.limits.entryBytes = entryBytes;
    return read && CommonTrim(type) == kMimetype;
}

// Every entry within the entry limit, all of them within the book limit.
bool bookCheckSizes(Book& book) {
    zip_int64_t count = zip_get_num_entries(book.zip->archive, 0);
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(book.zip->archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            return bookFail(book, "is a damaged zip file (" + std::string(zip_strerror(book.zip->archive)) + ")");
        std::string name = (stat.valid & ZIP_STAT_NAME) ? stat.name : "?";
        if (stat.size > book.limits.entryBytes)
            return bookFail(book, "has an entry larger than " + std::to_string(book.limits.entryBytes >> 20) +
                                      " MB ('" + name + "')");
        total += stat.size;
        if (total > book.limits.bookBytes)
            return bookFail(book, "is larger than " + std::to_string(book.limits.bookBytes >> 20) +
                                      " MB uncompressed");
    }
    return true;
}

bool bookHasEntry(Book& book, const std::string& path) {
    return zip_name_locate(book.zip->archive, path.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

// Reads an XML entry and parses it; missing gives "missing", else the XML
// error. False with book.error set.
bool bookReadXml(Book& book, const std::string& path, BookXmlHandlers& handlers, const std::string& missing) {
    if (!bookHasEntry(book, path)) return bookFail(book, missing);
    std::string xml;
    if (!BookRead(book, path, xml)) return false;
    std::string error;
    if (!bookParseXml(xml, handlers, error))
        return bookFail(book, "has malformed XML in '" + path + "' (" + error + ")");
    return true;
}

// ---- Container and package ----

bool bookFindPackage(Book& book, std::string& package) {
    BookXmlHandlers handlers;
    handlers.start = [&](const std::string& name, const std::map<std::string, std::string>& attributes) {
        auto path = attributes.find("full-path");
        if (name == "rootfile" && package.empty() && path != attributes.end()) package = path->second;
    };
    if (!bookReadXml(book, "META-INF/container.xml", handlers, "has no META-INF/container.xml")) return false;
    if (package.empty()) return bookFail(book, "names no package file in META-INF/container.xml");
    return true;
}

struct BookManifestItem {
    std::string href;  // as written
    std::string mediaType;
    std::string properties;
};

struct BookPackage {
    std::string directory;  // of the package file
    std::map<std::string, BookManifestItem> manifest;
    std::vector<std::pair<std::string, bool>> spine;  // idref, linear
    std::string ncxId;
};

bool bookReadPackage(Book& book, const std::string& path, BookPackage& package) {
    package.directory = bookDirectoryOf(path);
    std::string* collecting = nullptr;
    std::string text;
    bool haveTitle = false;
    BookXmlHandlers handlers;
    handlers.start = [&](const std::string& name, const std::map<std::string, std::string>& attributes) {
        auto value = [&](const char* key) {
            auto found = attributes.find(key);
            return found == attributes.end() ? std::string() : found->second;
        };
        if (name == "title" || name == "creator") {
            text.clear();
            collecting = &text;
        } else if (name == "item") {
            package.manifest.emplace(value("id"), BookManifestItem{value("href"), value("media-type"),
                                                                   value("properties")});
        } else if (name == "itemref") {
            package.spine.emplace_back(value("idref"), value("linear") != "no");
        } else if (name == "spine") {
            package.ncxId = value("toc");
        }
    };
    handlers.text = [&](const std::string& piece) {
        if (collecting != nullptr) collecting->append(piece);
    };
    handlers.end = [&](const std::string& name) {
        if (collecting == nullptr || (name != "title" && name != "creator")) return;
        std::string value;
        bookAppendCollapsed(value, text);
        value = CommonTrim(value);
        if (name == "title" && !haveTitle && !value.empty()) {
            book.title = value;
            haveTitle = true;
        } else if (name == "creator" && !value.empty()) {
            book.authors.push_back(value);
        }
        collecting = nullptr;
    };
    return bookReadXml(book, path, handlers, "names a package file '" + path + "' that is not in the book");
}

// The spine as paths inside the book: linear items first, in order, then
// the others. Items the manifest lacks, that lead out of the book or are
// missing from the zip are passed over and noted, so the rest of the book is
// still read.
bool bookBuildSpine(Book& book, const BookPackage& package) {
    if (package.spine.size() > book.limits.spineItems)
        return bookFail(book, "has more than " + std::to_string(book.limits.spineItems) + " spine items");
    std::set<std::string> seen;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [idref, linear] : package.spine) {
            if (linear != (pass == 0)) continue;
            auto item = package.manifest.find(idref);
            if (item == package.manifest.end()) {
                book.skipped.push_back("has a spine item '" + idref +
                                       "' that its manifest does not list; it was skipped");
                continue;
            }
            BookSpineItem spineItem;
            std::string fragment;
            std::string base = package.directory.empty() ? "x" : package.directory + "/x";
            if (!BookResolve(base, item->second.href, true, spineItem.path, fragment)) {
                book.skipped.push_back("has a spine item '" + item->second.href +
                                       "' that leads outside the book; it was skipped");
                continue;
            }
            BookResolve(base, item->second.href, false, spineItem.reference, fragment);
            spineItem.mediaType = item->second.mediaType;
            if (!bookHasEntry(book, spineItem.path)) {
                book.skipped.push_back("has a spine item '" + spineItem.path +
                                       "' that is not in the book; it was skipped");
                continue;
            }
            // Some books list one document once per section (manifest items
            // with fragments): it is read once, where it first comes.
            if (!seen.insert(spineItem.path).second) continue;
            book.spine.push_back(spineItem);
        }
    }
    return true;
}

// DRM names the documents it encrypts in META-INF/encryption.xml; a font
// alone (font obfuscation) does not stop the book.
bool bookCheckEncryption(Book& book) {
    if (!bookHasEntry(book, "META-INF/encryption.xml")) return true;
    std::vector<std::string> encrypted;
    BookXmlHandlers handlers;
    handlers.start = [&](const std::string& name, const std::map<std::string, std::string>& attributes) {
        auto uri = attributes.find("URI");
        if (name != "CipherReference" || uri == attributes.end()) return;
        std::string path, fragment;
        if (BookResolve("x", uri->second, true, path, fragment)) encrypted.push_back(path);
    };
    if (!bookReadXml(book, "META-INF/encryption.xml", handlers, "")) return false;
    for (const BookSpineItem& item : book.spine)
        if (std::find(encrypted.begin(), encrypted.end(), item.path) != encrypted.end())
            return bookFail(book, "is encrypted");
    return true;
}

// ---- Table of contents ----

// Where a table-of-contents reference in the document at base leads, as a
// path inside the book spelt as the package spells paths, with its fragment.
std::string bookTocTarget(const std::string& base, const std::string& href) {
    std::string path, fragment;
    if (href.empty() || !BookResolve(base, href, false, path, fragment)) return std::string();
    return path + fragment;
}

// EPUB 3: the <nav> whose epub:type holds "toc"; each <li>'s first <a> or
// <span> is an entry, as deep as its <ol> is nested.
void bookReadNav(Book& book, const std::string& path) {
    std::string xml;
    if (!BookRead(book, path, xml)) return;
    std::vector<BookTocEntry> toc;
    int navDepth = 0;     // nesting of <nav> elements inside the toc nav
    int olDepth = 0;
    int labelDepth = 0;   // nesting inside the <a> or <span> being read
    bool entryOpen = false;  // the current <li> has its entry
    BookXmlHandlers handlers;
    handlers.start = [&](const std::string& name, const std::map<std::string, std::string>& attributes) {
        if (name == "nav") {
            auto type = attributes.find("type");
            if (navDepth > 0 || (type != attributes.end() && bookHasToken(type->second, "toc"))) ++navDepth;
            return;
        }
        if (navDepth == 0) return;
        if (labelDepth > 0) {
            ++labelDepth;
        } else if (name == "ol") {
            ++olDepth;
        } else if (name == "li") {
            entryOpen = false;
        } else if ((name == "a" || name == "span") && !entryOpen && olDepth > 0) {
            BookTocEntry entry;
            auto href = attributes.find("href");
            if (href != attributes.end()) entry.target = bookTocTarget(path, href->second);
            entry.depth = olDepth - 1;
            toc.push_back(entry);
            entryOpen = true;
            labelDepth = 1;
        }
    };
    handlers.end = [&](const std::string& name) {
        if (navDepth == 0) return;
        if (labelDepth > 0) {
            --labelDepth;
        } else if (name == "nav") {
            --navDepth;
        } else if (name == "ol") {
            --olDepth;
        }
    };
    handlers.text = [&](const std::string& piece) {
        if (labelDepth > 0) bookAppendCollapsed(toc.back().label, piece);
    };
    std::string error;
    if (!bookParseXml(xml, handlers, error)) return;  // the NCX or the spine stand in
    for (BookTocEntry& entry : toc) entry.label = CommonTrim(entry.label);
    book.toc = std::move(toc);
}

// EPUB 2: navPoints, nested; each has a navLabel's text and a content src.
void bookReadNcx(Book& book, const std::string& path) {
    std::string xml;
    if (!BookRead(book, path, xml)) return;
    std::vector<BookTocEntry> toc;
    std::vector<size_t> open;  // entries of the navPoints being read
    bool inLabel = false, inText = false;
    BookXmlHandlers handlers;
    handlers.start = [&](const std::string& name, const std::map<std::string, std::string>& attributes) {
        if (name == "navPoint") {
            BookTocEntry entry;
            entry.depth = static_cast<int>(open.size());
            open.push_back(toc.size());
            toc.push_back(entry);
        } else if (name == "navLabel" && !open.empty() && toc[open.back()].label.empty()) {
            inLabel = true;
        } else if (name == "text" && inLabel) {
            inText = true;
        } else if (name == "content" && !open.empty() && toc[open.back()].target.empty()) {
            auto src = attributes.find("src");
            if (src != attributes.end()) toc[open.back()].target = bookTocTarget(path, src->second);
        }
    };
    handlers.end = [&](const std::string& name) {
        if (name == "navPoint" && !open.empty()) open.pop_back();
        if (name == "navLabel") inLabel = false;
        if (name == "text") inText = false;
    };
    handlers.text = [&](const std::string& piece) {
        if (inText && !open.empty()) bookAppendCollapsed(toc[open.back()].label, piece);
    };
    std::string error;
    if (!bookParseXml(xml, handlers, error)) return;
    for (BookTocEntry& entry : toc) entry.label = CommonTrim(entry.label);
    book.toc = std::move(toc);
}

// Whether a table of contents serves: at least half of its entries that
// lead somewhere lead to a document of the reading order (some books ship
// tables whose paths name nothing in them).
bool bookTocServes(const Book& book) {
    size_t leading = 0, toSpine = 0;
    for (const BookTocEntry& entry : book.toc) {
        if (entry.target.empty()) continue;
        ++leading;
        std::string path = entry.target.substr(0, entry.target.find('#'));
        for (const BookSpineItem& item : book.spine)
            if (item.reference == path) {
                ++toSpine;
                break;
            }
    }
    return leading > 0 && 2 * toSpine >= leading;
}

void bookReadToc(Book& book, const BookPackage& package) {
    std::string base = package.directory.empty() ? "x" : package.directory + "/x";
    std::string navPath, ncxPath, fragment;
    for (const auto& [id, item] : package.manifest) {
        if (navPath.empty() && bookHasToken(item.properties, "nav"))
            BookResolve(base, item.href, true, navPath, fragment);
        if (ncxPath.empty() && (id == package.ncxId || item.mediaType == "application/x-dtbncx+xml"))
            BookResolve(base, item.href, true, ncxPath, fragment);
    }
    std::string error = book.error;
    if (!navPath.empty() && bookHasEntry(book, navPath)) bookReadNav(book, navPath);
    if (!bookTocServes(book) && !ncxPath.empty() && bookHasEntry(book, ncxPath)) bookReadNcx(book, ncxPath);
    if (!bookTocServes(book)) book.toc.clear();
    book.error = error;  // a table of contents that cannot be read is only missed
}

}  // namespace

bool BookLooksLikeZip(const char* data, size_t size) {
    return size >= 4 && data[0] == 'P' && data[1] == 'K' &&
           ((data[2] == 3 && data[3] == 4) || (data[2] == 5 && data[3] == 6) || (data[2] == 7 && data[3] == 8));
}

bool BookOpen(Book& book, const char* data, size_t size, bool& notBook) {
    notBook = false;
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &zipError);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &zipError) : nullptr;
    if (archive == nullptr) {
        std::string why = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        if (source != nullptr) zip_source_free(source);
        return bookFail(book, "is a damaged zip file (" + why + ")");
    }
    zip_error_fini(&zipError);
    book.zip = std::make_unique<BookZip>();
    book.zip->archive = archive;
    if (!bookIsEpub(book)) {
        notBook = true;
        return bookFail(book, "is not an HTML document");
    }
    if (!bookCheckSizes(book)) return false;
    std::string packagePath;
    BookPackage package;
    if (!bookFindPackage(book, packagePath) || !bookReadPackage(book, packagePath, package)) return false;
    if (!bookBuildSpine(book, package) || !bookCheckEncryption(book)) return false;
    bookReadToc(book, package);
    return true;
}

bool BookRead(Book& book, const std::string& path, std::string& out) {
    if (book.zip == nullptr) return bookFail(book, "is not open");
    zip_int64_t index = zip_name_locate(book.zip->archive, path.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return bookFail(book, "has no entry '" + path + "'");
    return bookReadIndex(book, index, path, out);
}

bool BookResolve(const std::string& base, const std::string& reference, bool decode, std::string& path,
                 std::string& fragment) {
    size_t hash = reference.find('#');
    std::string target = reference.substr(0, hash);
    fragment = hash == std::string::npos ? std::string() : reference.substr(hash);
    size_t colon = target.find(':');
    if (colon != std::string::npos && target.find('/') > colon) return false;  // a scheme
    if (!target.empty() && target[0] == '/') return false;
    if (target.find('?') != std::string::npos) return false;
    std::string joined = target.empty() ? base : bookDirectoryOf(base);
    if (!target.empty()) joined = joined.empty() ? target : joined + "/" + target;
    if (decode) joined = bookPercentDecode(joined);
    std::vector<std::string> segments;
    size_t at = 0;
    while (at <= joined.size()) {
        size_t slash = joined.find('/', at);
        if (slash == std::string::npos) slash = joined.size();
        std::string segment = joined.substr(at, slash - at);
        if (segment == "..") {
            if (segments.empty()) return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = slash + 1;
    }
    path.clear();
    for (const std::string& segment : segments) path += (path.empty() ? "" : "/") + segment;
    return !path.empty();
}
