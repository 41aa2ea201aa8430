// document.cpp -- the document pipeline: one HTML file in, one record out
// (or, for a document longer than one record holds, one record per part).
//
// ProcessDocument reads a document as text, has it rendered into the item
// stream, cuts the stream into parts when it passes what one record holds,
// and keeps each body under a key that ties it to its title and to the
// document that led to it; the records themselves are compressed and laid
// out once every document is converted (records.cpp). Part k > 1 of a long
// document is kept under "<title>::[<path>/<k>]".
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "article/article.h"
#include "common/common.h"
#include "converter/converter.h"
#include "database/database.h"
#include "links/links.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

// The whole file as one text: a page in UTF-16 decoded to UTF-8 (it then
// declares UTF-8 by its byte-order mark), every line end a single carriage
// return. Lines are read in pieces of at most 999 characters, which are
// simply joined. Throws std::bad_alloc when the text does not fit in memory.
void documentLoadText(FILE* file, std::string& text) {
    CommonReadBytes(file, text);
    CharsetDecodeUTF16(text);
    CommonTextLineEnds(text, '\r', 999);
}

// documentLoadText, with the message when the text buffer cannot be had.
bool documentReadText(FILE* file, std::string& text) {
    try {
        documentLoadText(file, text);
    } catch (const std::bad_alloc&) {
        struct stat status;
        long size = ::fstat(::fileno(file), &status) == 0 ? static_cast<long>(status.st_size) : 0;
        std::printf("Failed to allocate %ld bytes\n", size);
        return false;
    }
    return true;
}

// Whether a document is read in the modern profile: as the run says, or, by
// default, in reader mode or when the page is of today's HTML.
bool documentIsModern(const std::string& text, size_t mark) {
    if (documentProfile != PROFILE_AUTO) return documentProfile == PROFILE_MODERN;
    return readerMode || ArticlePageIsModern(text.data() + mark, text.size() - mark);
}

// Whether a document is read as UTF-8: it says so, or, read in the modern
// profile and declaring no character set, its bytes are UTF-8 (as a page
// saved without the header that named its set).
bool documentIsUTF8(const std::string& text, size_t mark, bool modern) {
    if (CharsetDeclaresUTF8(text.data(), text.size())) return true;
    return modern && ArticleSniffsUTF8(text.data() + mark, text.size() - mark);
}

// The title a document named without one takes from its <title>, when it is
// read in the modern profile and has one; "" otherwise.
std::string documentOwnTitle(const std::string& text) {
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    if (!documentIsModern(text, mark)) return std::string();
    return ModernTitle(text.data() + mark, text.size() - mark, documentIsUTF8(text, mark, true));
}

// The title of the first document, which names the database, read before the
// database is made. Nothing is printed: the document is read again, with its
// messages, when it is converted.
std::string documentPeekTitle(const std::string& path) {
    FILE* file = CommonOpenRead(path);
    if (file == nullptr) return std::string();
    DocumentKind kind = DocumentKindOf(file);
    if (kind != DOCUMENT_TEXT || documentProfile == PROFILE_CLASSIC) {
        std::string title = kind == DOCUMENT_ZIP ? BookTitleOf(file) : std::string();
        std::fclose(file);
        return title;
    }
    std::string text;
    try {
        documentLoadText(file, text);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    std::fclose(file);
    return documentOwnTitle(text);
}

// What one record of this document may hold, and the room its links to
// named places may need once settled.
PartLimits documentLimits(const std::string& name) {
    PartLimits limits;
    if (compressRecords) limits.bytes = kCompressLimit;
    limits.linkRoom = [name](const std::string& href, size_t ownParts) {
        return RecordsLinkRoom(href, name, ownParts);
    };
    return limits;
}

// Whether a document must be stored as parts. A document read in the classic
// profile is looked at only when it passed the line or byte mark while it
// was rendered, and then not for its named anchors; a page of the modern
// profile is always measured, named anchors and settled links included.
bool documentNeedsParts(const unsigned char* stream, size_t length, const PartLimits& limits, bool modern) {
    if (!modern && !lineLimitReached && !displayLimitReached) return false;
    PartLimits trigger = limits;
    if (!modern) trigger.namedAnchors = 0;
    return !RenderStreamFits(stream, length, trigger);
}

// Keeps the record or records of a rendered document: one, or one per part
// when it passes what a record holds ("<title>::[<path>/<k>]" for part k > 1).
// path is the one the document is found by (where links to it lead); name
// the one its messages give.
void documentKeep(const unsigned char* stream, size_t length, const std::string& key, const std::string& keyTitle,
                  const std::string& path, const std::string& name, bool modern) {
    PartLimits limits = documentLimits(path);
    std::string whole(reinterpret_cast<const char*>(stream), length);
    if (documentNeedsParts(stream, length, limits, modern)) {
        std::vector<std::string> parts = RenderSplitParts(stream, length, limits, path);
        if (parts.size() > 1) {
            std::printf("This document is stored in %d parts.\n\n", static_cast<int>(parts.size()));
            RecordsNoteParts(path, parts);
            for (size_t k = 1; k <= parts.size(); ++k)
                RecordsAdd(k == 1 ? key : keyTitle + "::[" + RenderPartReference(path, k) + "]", name,
                           std::move(parts[k - 1]));
            return;
        }
        // One part: the stream, or the stream with its overlong lines made
        // smaller.
        whole.swap(parts.front());
    }
    RecordsNoteWhole(path);
    RecordsAdd(key, name, std::move(whole));
}

// Marks a document converted. A document named with a directory part (the
// caller set the current document directory) was registered under its joined
// path: that entry is marked, so that the cross-link pass does not convert it
// a second time and its short name makes no entry of its own. Any other
// document is marked under its name, which is its registered path already.
void documentMarkConverted(const std::string& name, CrossLink* self, bool namedWithDirectory) {
    if (namedWithDirectory)
        CrossLinkMarkEntryConverted(self);
    else
        CrossLinkMarkConverted(name);
}

}  // namespace

void ProcessDocument(const std::string& documentName, const char* title, const char* referringTitle,
                     bool crossLinked) {
    std::string name = documentName;
    const char* directory = GetDocumentDirectory();
    const bool namedWithDirectory = directory != nullptr;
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
    // A book is converted from the zip; any other file that is plainly not
    // text is refused rather than stored as noise.
    DocumentKind kind = DocumentKindOf(file);
    if (kind != DOCUMENT_TEXT) {
        if (kind == DOCUMENT_ZIP)
            ConvertBook(file, path, name, title, referringTitle, crossLinked);
        else
            std::printf("'%s' is not an HTML document\n", path.c_str());
        std::fclose(file);
        return;
    }

    // A cross-linked name carries its own directory; links found in the
    // document are resolved against it.
    std::string nameDirectory, shortName;
    if (CommonSplitPath(name, nameDirectory, shortName)) SetDocumentDirectory(nameDirectory.c_str());
    if (referringTitle == nullptr) SetReferringTitle(title != nullptr ? title : name.c_str());
    CrossLink* self = CrossLinkRegisterDocument(shortName);

    std::string text;
    bool haveText = documentReadText(file, text);
    std::fclose(file);
    if (!haveText) {
        // Without its text the document is skipped; it still counts as
        // attempted so that the cross-link pass does not offer it again.
        documentMarkConverted(name, self, namedWithDirectory);
        SetDocumentDirectory(nullptr);
        return;
    }

    // A document that declares UTF-8 is decoded and mapped onto the
    // handheld's character set; its byte-order mark is not part of the text.
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    RenderSettings settings(renderImages, currentDocumentName);
    settings.modern = documentIsModern(text, mark);
    HTMLParserSetUTF8(documentIsUTF8(text, mark, settings.modern));
    settings.reader = readerMode;
    if (readerMode && documentProfile == PROFILE_CLASSIC && !readerClassicSaid) {
        std::fputs("Reader mode does not apply to pages read in the classic profile\n", stdout);
        readerClassicSaid = true;
    }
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
    // The path the record is found by: the one the document was registered
    // under, which is where links to it lead.
    const std::string* registered = namedWithDirectory && self != nullptr ? &self->path : nullptr;
    std::string key = DocumentRecordKey(name, title, referringTitle, crossLinked, registered);
    if (referringTitle == nullptr) LowerCase(name);
    const std::string& storedPath = registered != nullptr ? *registered : name;

    documentKeep(stream, displayEnd, key, referringTitle != nullptr ? referringTitle : titlePart, storedPath, name,
                 settings.modern);
    documentMarkConverted(name, self, namedWithDirectory);
    SetDocumentDirectory(nullptr);
}

std::string DocumentRecordKey(std::string name, const char* title, const char* referringTitle, bool crossLinked,
                              const std::string* registeredPath) {
    std::string titlePart = crossLinked ? "[" + name + "]" : name;
    if (title != nullptr) titlePart = title;
    if (referringTitle != nullptr) return std::string(referringTitle) + "::" + titlePart;
    LowerCase(name);
    return titlePart + "@@[" + (registeredPath != nullptr ? *registeredPath : name) + "]";
}

void StoreDocumentStream(const unsigned char* stream, size_t length, bool modern, const std::string& key,
                         const std::string& keyTitle, const std::string& name) {
    documentKeep(stream, length, key, keyTitle, name, name, modern);
}
