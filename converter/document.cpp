// document.cpp -- the document pipeline: one HTML file in, one record out
// (or, for a document longer than one record holds, one record per part).
//
// ProcessDocument reads a document as text, has it rendered into the item
// stream, compresses the stream when asked and it is small enough, and stores
// it under a key that ties it to its title and to the document that led to
// it. Part k > 1 of a long document is stored under "<title>::[<path>/<k>]".
// CreateHTMLRecord lays out the record bytes:
//   key, NUL, ["X" when compressed], decimal body length, NUL, body.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "converter/converter.h"
#include "database/database.h"
#include "links/links.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

// Streams longer than this are stored plain even when compression is on.
const long kCompressLimit = 15000;
// A record's size travels as an unsigned 16-bit number.
const size_t kMaxRecordSize = 65535;

// The whole file as one text: every line end becomes a single carriage
// return. Lines are read in pieces of at most 999 characters, which are
// simply joined. False when the text buffer cannot be had.
bool documentReadText(FILE* file, std::string& text) {
    try {
        CommonReadText(file, text, '\r', 999);
    } catch (const std::bad_alloc&) {
        struct stat status;
        long size = ::fstat(::fileno(file), &status) == 0 ? static_cast<long>(status.st_size) : 0;
        std::printf("Failed to allocate %ld bytes\n", size);
        return false;
    }
    return true;
}

// Whether a document is read in the modern profile: as the run says, or, by
// default, when it begins with a modern doctype.
bool documentIsModern(const std::string& text, size_t mark) {
    if (documentProfile != PROFILE_AUTO) return documentProfile == PROFILE_MODERN;
    return ModernHasDoctype(text.data() + mark, text.size() - mark);
}

// The title a document named without one takes from its <title>, when it is
// read in the modern profile and has one; "" otherwise.
std::string documentOwnTitle(const std::string& text) {
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    if (!documentIsModern(text, mark)) return std::string();
    return ModernTitle(text.data() + mark, text.size() - mark, CharsetDeclaresUTF8(text.data(), text.size()));
}

// The title of the first document, which names the database, read before the
// database is made. Nothing is printed: the document is read again, with its
// messages, when it is converted.
std::string documentPeekTitle(const std::string& path) {
    if (documentProfile == PROFILE_CLASSIC) return std::string();
    FILE* file = CommonOpenRead(path);
    if (file == nullptr) return std::string();
    std::string text;
    try {
        CommonReadText(file, text, '\r', 999);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    std::fclose(file);
    return documentOwnTitle(text);
}

// Stores one record body under the key, compressed when compression is on
// and the body is small enough, and counts it in the totals.
void documentStore(const unsigned char* stream, long length, const std::string& key, const std::string& name) {
    CompressionBuffer compressed(static_cast<uint32_t>(kCompressLimit));
    compressed.length = static_cast<uint32_t>(kCompressLimit);
    const unsigned char* body = stream;
    const size_t streamLength = static_cast<size_t>(length);
    bool isCompressed = false;
    if (compressRecords && length > kCompressLimit) {
        std::printf("Document '%s' (%ld) exceeds %ld bytes! It will not be compressed.\n", name.c_str(),
                    length, kCompressLimit);
    }
    if (!compressRecords || length > kCompressLimit) {
        totalUncompressed += static_cast<int32_t>(length);
        totalStored += static_cast<int32_t>(length);
    } else {
        totalUncompressed += static_cast<int32_t>(length);
        // Compress replaces the buffer when it succeeds; when it cannot get
        // memory (it says so) the body is stored plain rather than marked
        // compressed.
        const unsigned char* before = compressed.buffer;
        if (before != nullptr) {
            if (length > 0) std::memcpy(compressed.buffer, stream, static_cast<size_t>(length));
            compressed.length = static_cast<uint32_t>(length);
            compressed.Compress();
        }
        if (before != nullptr && compressed.buffer != before) {
            length = static_cast<long>(compressed.length);
            body = compressed.buffer;
            anyCompressed = true;
            isCompressed = true;
        }
        totalStored += static_cast<int32_t>(length);
    }
    PilotDBRecord* last = database != nullptr ? database->lastRecord : nullptr;
    if (CreateHTMLRecord(database, body, key, length, isCompressed) && database->lastRecord != last)
        RememberFragmentLinks(database->lastRecord, stream, streamLength);
}

}  // namespace

void ProcessDocument(const std::string& documentName, const char* title, const char* referringTitle,
                     bool crossLinked) {
    std::string name = documentName;
    const char* directory = GetDocumentDirectory();
    std::string path = directory != nullptr ? std::string(directory) + "/" + name : name;
    if (database == nullptr) {
        std::string databaseName = title != nullptr ? title : name;
        if (title == nullptr && !crossLinked) {
            std::string own = documentPeekTitle(path);
            if (!own.empty()) databaseName = own;
        }
        database = PilotDBCreate(outputPath, "LFCV", "DATA", databaseName, 0, 0, 0);
        if (database == nullptr) {
            std::fflush(stdout);
            std::exit(255);
        }
    }
    currentDocumentName = name;
    std::printf("Processing '%s' ... \n", name.c_str());
    std::fflush(stdout);

    FILE* file = CommonOpenRead(path);
    if (file == nullptr) {
        int error = errno;
        std::printf("Sorry, I can't read '%s'; error is %s\n", path.c_str(), CommonErrorText(error).c_str());
        std::printf("Current directory is '%s'\n", CommonWorkingDirectory().c_str());
        return;
    }

    // A cross-linked name carries its own directory; links found in the
    // document are resolved against it.
    std::string nameDirectory, shortName;
    if (CommonSplitPath(name, nameDirectory, shortName)) SetDocumentDirectory(nameDirectory.c_str());
    if (referringTitle == nullptr) SetReferringTitle(title != nullptr ? title : name.c_str());
    CrossLinkRegisterLink(shortName);

    std::string text;
    bool haveText = documentReadText(file, text);
    std::fclose(file);
    if (!haveText) {
        // Without its text the document is skipped; it still counts as
        // attempted so that the cross-link pass does not offer it again.
        CrossLinkMarkConverted(name);
        SetDocumentDirectory(nullptr);
        return;
    }

    // A document that declares UTF-8 is decoded and mapped onto the
    // handheld's character set; its byte-order mark is not part of the text.
    HTMLParserSetUTF8(CharsetDeclaresUTF8(text.data(), text.size()));
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    RenderSettings settings(renderImages, currentDocumentName);
    settings.modern = documentIsModern(text, mark);
    settings.reader = readerMode;
    settings.selfReference = shortName;

    // A page of the modern profile named without a title is titled by its
    // <title>, and so are the records of the pages its links lead to.
    std::string ownTitle;
    if (settings.modern && title == nullptr && !crossLinked) {
        ownTitle = ModernTitle(text.data() + mark, text.size() - mark, HTMLParserIsUTF8());
        if (!ownTitle.empty()) {
            title = ownTitle.c_str();
            if (referringTitle == nullptr) SetReferringTitle(title);
        }
    }

    const unsigned char* stream = RenderDocument(text.c_str() + mark, settings);
    std::string().swap(text);

    std::string titlePart = crossLinked ? "[" + name + "]" : name;
    if (title != nullptr) titlePart = title;
    std::string key;
    if (referringTitle == nullptr) {
        LowerCase(name);
        key = titlePart + "@@[" + name + "]";
    } else {
        key = std::string(referringTitle) + "::" + titlePart;
    }

    long length = static_cast<long>(displayEnd);
    // A document past what one record holds is stored as parts; so is a
    // page of the modern profile with more named places than a record takes.
    // (A page of the modern profile is only looked at closely when it may
    // not fit: one that began no 501st line, holds at most 200 named
    // anchors and is within the byte limit fits as it is.)
    PartLimits limits;
    if (compressRecords) limits.bytes = static_cast<size_t>(kCompressLimit);
    bool mayNotFit = lineLimitReached || displayLimitReached;
    if (settings.modern)
        mayNotFit = mayNotFit || namedAnchorCount > limits.namedAnchors ||
                    static_cast<size_t>(length) >= limits.bytes;
    if (mayNotFit) {
        PartLimits trigger = limits;
        if (!settings.modern) trigger.namedAnchors = 0;
        if (!RenderStreamFits(stream, static_cast<size_t>(length), trigger)) {
            std::string keyTitle = referringTitle != nullptr ? referringTitle : titlePart;
            std::vector<std::string> parts =
                RenderSplitParts(stream, static_cast<size_t>(length), limits, name);
            if (parts.size() > 1) {
            std::printf("This document is stored in %d parts.\n\n", static_cast<int>(parts.size()));
            for (size_t k = 1; k <= parts.size(); ++k) {
                const std::string& part = parts[k - 1];
                std::string partKey = k == 1 ? key : keyTitle + "::[" + RenderPartReference(name, k) + "]";
                documentStore(reinterpret_cast<const unsigned char*>(part.data()),
                              static_cast<long>(part.size()), partKey, name);
            }
            RememberDocumentParts(name, parts);
            CrossLinkMarkConverted(name);
            SetDocumentDirectory(nullptr);
            return;
            }
        }
    }
    documentStore(stream, length, key, name);
    CrossLinkMarkConverted(name);
    SetDocumentDirectory(nullptr);
}

bool CreateHTMLRecord(PilotDB* db, const unsigned char* body, const std::string& key, long bodyLength,
                      bool compressed) {
    if (db == nullptr) return false;
    std::string digits;
    FormatDecimal(digits, bodyLength);
    size_t size = key.size() + digits.size() + static_cast<size_t>(bodyLength) + (compressed ? 3 : 2);
    if (size > kMaxRecordSize) {
        // The database counts record sizes in 16 bits; a bigger record
        // would be stored cut short.
        ReportMessage("CreateHTMLRecord() -- record too large");
        return false;
    }
    std::vector<unsigned char> record;
    try {
        record.reserve(size);
    } catch (const std::bad_alloc&) {
        ReportMessage("CreateHTMLRecord() -- failed to allocate memory for record");
        return false;
    }
    record.insert(record.end(), key.begin(), key.end());
    record.push_back(0);
    if (compressed) record.push_back('X');
    record.insert(record.end(), digits.begin(), digits.end());
    record.push_back(0);
    if (bodyLength > 0) record.insert(record.end(), body, body + bodyLength);
    PilotDBAddRecord(db, record.data(), static_cast<uint16_t>(record.size()));
    return true;
}
