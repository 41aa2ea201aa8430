// document.cpp -- the page reader: a page on disk, read as text (a page in
// UTF-16 decoded to UTF-8), registered so that no link converts it again,
// titled by its <title> when it is read in the modern profile and named
// without a title, then rendered and kept by the recipe of store.cpp: one
// record, or one per part for a page longer than one record holds.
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
#include "converter/input.h"
#include "links/links.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

bool documentIsModern(const ConvertOptions& options, const std::string& text, size_t mark);

// The whole file as one text: a page in UTF-16 or in another declared set
// decoded to UTF-8 (it then declares UTF-8 by its byte-order mark) and its
// letters the handheld lacks transliterated, every line end a single carriage
// return. Lines are read in pieces of at most 999 characters, which are
// simply joined. Throws std::bad_alloc when the text does not fit in memory.
// run counts what was transliterated; report: an unknown set is reported.
void documentLoadText(FILE* file, std::string& text, const ConvertOptions& options, CharsetRun& run, bool report) {
    CommonReadBytes(file, text);
    CharsetDecodeUTF16(text);
    CharsetReadDocument(text, documentIsModern(options, text, CharsetByteOrderMark(text.data(), text.size())), run,
                        report);
    CommonTextLineEnds(text, '\r', 999);
}

// documentLoadText, with the message when the text buffer cannot be had.
bool documentReadText(ConvertRun& run, FILE* file, std::string& text) {
    try {
        documentLoadText(file, text, run.options, run.charset, true);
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
bool documentIsModern(const ConvertOptions& options, const std::string& text, size_t mark) {
    if (options.profile != PROFILE_AUTO) return options.profile == PROFILE_MODERN;
    return options.reader || ArticlePageIsModern(text.data() + mark, text.size() - mark);
}

// The title a document named without one takes from its <title>, when it is
// read in the modern profile and has one; "" otherwise.
std::string documentOwnTitle(const ConvertOptions& options, const std::string& text) {
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    if (!documentIsModern(options, text, mark)) return std::string();
    return ModernTitle(text.data() + mark, text.size() - mark, CharsetDeclaresUTF8(text.data(), text.size()));
}

// The title of the first document, which names the database, read before the
// database is made. Nothing is printed: the document is read again, with its
// messages, when it is converted.
std::string documentPeekTitle(const ConvertOptions& options, FILE* file) {
    if (options.profile == PROFILE_CLASSIC) return std::string();
    std::string text;
    CharsetRun quiet;
    try {
        documentLoadText(file, text, options, quiet, false);
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    return documentOwnTitle(options, text);
}

// Text to read as HTML: neither a zip nor plainly binary.
bool documentTakes(FILE* file) { return DocumentKindOf(file) == DOCUMENT_TEXT; }

// Marks a document converted. A document named with a directory part (the
// directory of its context as ProcessDocument made it) was registered under
// its joined path: that entry is marked, so that the cross-link pass does not
// convert it a second time and its short name makes no entry of its own. Any
// other document is marked under its name, which is its registered path
// already.
void documentMarkConverted(ConvertRun& run, const DocumentContext& context, const std::string& name, CrossLink* self,
                           bool namedWithDirectory) {
    if (namedWithDirectory)
        CrossLinkMarkEntryConverted(self);
    else
        CrossLinkMarkConverted(run.links, context.links, name);
}

// Keeps a rendered page's records under its key (title: the one given, or
// its own) and marks it converted.
void documentKeepRecords(ConvertRun& run, const DocumentContext& context, const DocumentRequest& request,
                         const char* title, const unsigned char* stream, bool modern, CrossLink* self,
                         bool namedWithDirectory) {
    std::string name = context.name;
    const char* referringTitle = request.referringTitle;
    const bool crossLinked = request.crossLinked;
    std::string titlePart = crossLinked ? "[" + name + "]" : name;
    if (title != nullptr) titlePart = title;
    // The path the record is found by: the one the document was registered
    // under, which is where links to it lead.
    const std::string* registered = namedWithDirectory && self != nullptr ? &self->path : nullptr;
    std::string key = DocumentRecordKey(name, title, referringTitle, crossLinked, registered);
    if (referringTitle == nullptr) LowerCase(name);
    const std::string& storedPath = registered != nullptr ? *registered : name;

    StoreKeep(run, stream, run.render.stream.end, modern, key, referringTitle != nullptr ? referringTitle : titlePart,
              storedPath, name);
    documentMarkConverted(run, context, name, self, namedWithDirectory);
}

// Converts a page on disk (the file open, path as opened). A document named
// with a directory part (the directory of its context) is registered under
// its joined path.
void documentConvert(ConvertRun& run, DocumentContext& context, FILE* file, const std::string&,
                     const DocumentRequest& request) {
    const std::string& name = context.name;
    const char* title = request.title;
    const char* referringTitle = request.referringTitle;
    const bool crossLinked = request.crossLinked;
    const bool namedWithDirectory = !context.links.directory.empty();

    // A cross-linked name carries its own directory; links found in the
    // document are resolved against it.
    std::string nameDirectory, shortName;
    if (CommonSplitPath(name, nameDirectory, shortName)) context.links.directory = nameDirectory;
    if (referringTitle == nullptr) context.links.referringTitle = title != nullptr ? std::string(title) : name;
    CrossLink* self = CrossLinkRegisterDocument(run.links, context.links, shortName);

    std::string text;
    bool haveText = documentReadText(run, file, text);
    if (!haveText) {
        // Without its text the document is skipped; it still counts as
        // attempted so that the cross-link pass does not offer it again.
        documentMarkConverted(run, context, name, self, namedWithDirectory);
        return;
    }

    // A document that declares UTF-8 is decoded and mapped onto the
    // handheld's character set; its byte-order mark is not part of the text.
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    InputPage page;
    page.text = &text;
    page.name = name;
    page.selfReference = shortName;
    page.modern = documentIsModern(context.options, text, mark);
    page.reader = context.options.reader;
    page.utf8 = CharsetDeclaresUTF8(text.data(), text.size());
    page.linkContext = &context.links;
    if (page.reader && context.options.profile == PROFILE_CLASSIC && !run.readerClassicSaid) {
        std::fputs("Reader mode does not apply to pages read in the classic profile\n", stdout);
        run.readerClassicSaid = true;
    }

    // A page of the modern profile named without a title is titled by its
    // <title>, and so are the records of the pages its links lead to.
    std::string ownTitle;
    if (page.modern && title == nullptr && !crossLinked) {
        ownTitle = ModernTitle(text.data() + mark, text.size() - mark, page.utf8);
        if (!ownTitle.empty()) {
            title = ownTitle.c_str();
            if (referringTitle == nullptr) context.links.referringTitle = title;
        }
    }

    const unsigned char* stream = StoreRender(run, page);
    std::string().swap(text);

    documentKeepRecords(run, context, request, title, stream, page.modern, self, namedWithDirectory);
}

}  // namespace

const InputReader kPageReader = {documentTakes, documentPeekTitle, documentConvert};
