// book.cpp -- a book as records, and documents that are not text at all.
//
// A document is looked at before it is read as text: one whose bytes begin
// as a zip is a book when its first entry says so (book/), and is refused
// otherwise; one that begins with the signature of another binary format, or
// whose first 1,024 characters hold a zero or more than 10% control
// characters, is refused as not HTML rather than stored as records of noise.
//
// A book becomes its contents page, made here (the title, the authors and
// the table of contents as nested links), stored as the named document, then
// one record per document of its reading order, keyed
// "<book title>::[<path inside the book>]", written right after the contents
// page in that order; each chapter ends with a line of links to the previous
// chapter, the contents page and the next chapter. A spine item missing from
// the book or leading out of it is reported and passed over. Chapters are read in the modern
// profile as XHTML, with the current document directory set to their folder
// inside the book, so links between them are written as links between pages
// on disk are; every path of the book is registered as converted and the
// registry is sealed meanwhile, so no link of a book leads to a file on disk.
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "book/book.h"
#include "common/common.h"
#include "converter/converter.h"
#include "converter/input.h"
#include "links/links.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

// How much of a document decides whether it is text.
const size_t kSniffBytes = 1024;

// ---- Documents that are not text ----

bool bookBeginsWith(const std::string& head, const char* signature, size_t length) {
    return head.size() >= length && head.compare(0, length, signature, length) == 0;
}

bool bookHasBinarySignature(const std::string& head) {
    return bookBeginsWith(head, "\x1f\x8b", 2) || bookBeginsWith(head, "%PDF-", 5) ||
           bookBeginsWith(head, "\x7f" "ELF", 4) || bookBeginsWith(head, "\x89PNG", 4) ||
           bookBeginsWith(head, "\xff\xd8\xff", 3) || bookBeginsWith(head, "GIF87a", 6) ||
           bookBeginsWith(head, "GIF89a", 6);
}

// A zero, or more than 10% control characters other than tab, line feed,
// form feed and carriage return, among the first characters; in a document
// that begins with a UTF-16 byte-order mark the characters are its 16-bit
// units.
bool bookLooksBinary(const std::string& head) {
    size_t width = 1, start = 0;
    if (bookBeginsWith(head, "\xff\xfe", 2) || bookBeginsWith(head, "\xfe\xff", 2)) {
        width = 2;
        start = 2;
    }
    bool bigEndian = head.size() >= 2 && head[0] == '\xfe';
    size_t characters = 0, controls = 0;
    for (size_t at = start; at + width <= head.size() && at < start + kSniffBytes; at += width) {
        unsigned value = static_cast<unsigned char>(head[at]);
        if (width == 2) {
            unsigned second = static_cast<unsigned char>(head[at + 1]);
            value = bigEndian ? (value << 8 | second) : (second << 8 | value);
        }
        ++characters;
        if (value == 0) return true;
        bool control = (value < 0x20 || value == 0x7f) && value != '\t' && value != '\n' && value != '\f' &&
                       value != '\r';
        if (control) ++controls;
    }
    return controls * 10 > characters;
}

// ---- The contents page ----

// A UTF-8 text as the handheld's bytes, the way a page's title is mapped.
std::string bookHandheldText(const std::string& text) {
    CharsetRun quiet;  // counted where the contents page shows it
    std::string page = "<title>" + CommonEscapeHTML(CharsetTransliterateText(text, quiet)) + "</title>";
    return ModernTitle(page.data(), page.size(), true);
}

std::string bookPageStart(const std::string& title) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + CommonEscapeHTML(title) +
           "</title></head><body>";
}

// A chapter's <title>, read as XHTML as the chapter is ("<title/>" is empty).
std::string bookChapterTitle(const std::string& text) {
    return ModernTitle(text.data(), text.size(), true, true);
}

// The last part of a path: what a document is called when nothing names it.
std::string bookFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The table of contents: the book's own, or, failing that, the reading
// order with each document's title (its file name when it has none).
std::vector<BookTocEntry> bookContents(const Book& book, const std::vector<std::string>& texts) {
    if (!book.toc.empty()) return book.toc;
    std::vector<BookTocEntry> contents;
    for (size_t i = 0; i < book.spine.size(); ++i) {
        BookTocEntry entry;
        entry.target = book.spine[i].reference;
        entry.label = bookChapterTitle(texts[i]);
        if (entry.label.empty()) entry.label = bookFileName(book.spine[i].path);
        contents.push_back(entry);
    }
    return contents;
}

// The contents page as HTML: the title (large), the authors, then the table
// of contents as nested lists of links. Labels from the book's own table are
// UTF-8; titles taken from the documents are the handheld's bytes already
// and are written as references so that they pass through unchanged.
std::string bookContentsPage(const Book& book, const std::string& title, const std::vector<std::string>& texts,
                             const std::string& prefix) {
    std::string page = bookPageStart(title) + "<h1>" + CommonEscapeHTML(title) + "</h1>";
    if (!book.authors.empty()) {
        std::string authors;
        for (const std::string& author : book.authors) authors += (authors.empty() ? "" : ", ") + author;
        page += "<p>" + CommonEscapeHTML(authors) + "</p>";
    }
    std::vector<BookTocEntry> contents = bookContents(book, texts);
    bool mapped = book.toc.empty();
    int depth = -1;
    for (const BookTocEntry& entry : contents) {
        int level = std::max(0, std::min(entry.depth, depth + 1));
        for (; depth < level; ++depth) page += "<ul>";
        for (; depth > level; --depth) page += "</ul>";
        std::string label;
        if (mapped) {
            for (char c : entry.label) label += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
            label = CommonEscapeHTML(entry.label.empty() ? entry.target : entry.label);
        }
        page += "<li>";
        page += entry.target.empty() ? label
                                     : "<a href=\"" + CommonEscapeHTML(prefix + entry.target) + "\">" + label + "</a>";
        page += "</li>";
    }
    for (; depth >= 0; --depth) page += "</ul>";
    return page + "</body></html>";
}

// A document that shows nothing (an image, an SVG picture, a page holding
// only one): its title, else its label in the table of contents, else its
// file name.
std::string bookStandInPage(const Book& book, const BookSpineItem& item, const std::string& text) {
    std::string label = item.mediaType.compare(0, 6, "image/") == 0 ? std::string() : bookChapterTitle(text);
    bool mapped = !label.empty();
    for (const BookTocEntry& entry : book.toc) {
        if (!label.empty()) break;
        size_t hash = entry.target.find('#');
        if (entry.target.substr(0, hash) == item.reference) label = entry.label;
    }
    if (label.empty()) label = bookFileName(item.path);
    std::string written;
    if (mapped) {
        for (char c : label) written += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
    } else {
        written = CommonEscapeHTML(label);
    }
    return bookPageStart(label) + "<p>[" + written + "]</p></body></html>";
}

bool bookShowsText(const unsigned char* stream, size_t length) {
    const unsigned char* end = stream + length;
    for (const unsigned char* item = stream; item != nullptr; item = NextItem(item, end))
        if (*item == ITEM_TEXT) return true;
    return false;
}

// ---- Rendering and storing ----

// One book being converted: the book, its documents as read, and the titles
// its records carry.
struct BookRun {
    ConvertRun& run;
    Book book;
    std::string bytes;               // the file, whole
    std::string path;                // as opened, for messages
    std::vector<std::string> texts;  // the documents of the reading order
    std::string keyTitle;            // in front of every chapter's key
    std::string prefix;              // in front of every path of the book ("" or "<file>/")
    std::string contentsPath;        // the contents page's record path ("" when its key has none)
};

// The path a chapter's record is found by.
std::string bookChapterPath(const BookRun& run, size_t index) {
    std::string path = run.prefix + run.book.spine[index].reference;
    MakeCanonical(path);
    return path;
}

// The links a chapter ends with, in the book's reading order (written as
// the contents page writes its links to chapters).
std::vector<RenderLink> bookChapterLinks(const BookRun& run, size_t index) {
    const std::vector<BookSpineItem>& spine = run.book.spine;
    std::vector<RenderLink> links;
    if (index > 0) links.push_back({run.prefix + spine[index - 1].reference, "Previous"});
    if (!run.contentsPath.empty()) links.push_back({run.contentsPath, "Contents"});
    if (index + 1 < spine.size()) links.push_back({run.prefix + spine[index + 1].reference, "Next"});
    return links;
}

// The path in a record key's closing "[...]" ("" when it has none).
std::string bookKeyPath(const std::string& key) {
    size_t open = key.rfind("[");
    if (key.empty() || key.back() != ']' || open == std::string::npos) return std::string();
    return key.substr(open + 1, key.size() - open - 2);
}

// Renders a page in the modern profile and returns its stream
// (run.render.stream.end marks its end); xhtml: "<x/>" closes x.
const unsigned char* bookRenderStream(ConvertRun& run, const std::string& page, bool xhtml,
                                      const std::string& selfReference, const std::string& name) {
    std::string text = page;
    CommonTextLineEnds(text, '\r');
    InputPage input;
    input.text = &text;
    input.name = name;
    input.selfReference = selfReference;
    input.modern = true;
    input.xhtml = xhtml;
    input.utf8 = true;
    return StoreRender(run, input);
}

// Renders a page made here (UTF-8, its letters the handheld lacks not yet
// transliterated) in the modern profile and stores it under the key.
void bookRender(ConvertRun& run, const std::string& page, bool xhtml, const std::string& selfReference,
                const std::string& key, const std::string& keyTitle, const std::string& name,
                const std::vector<RenderLink>& links = {}) {
    std::string text = page;
    CharsetTransliteratePage(text, 0, true, run.charset);
    const unsigned char* stream = bookRenderStream(run, text, xhtml, selfReference, name);
    StoreKeep(run, stream, run.render.stream.end, true, key, keyTitle, name, name, links);
}

// Renders one chapter; one that shows no text at all is stored as its
// stand-in instead, so that no record is empty.
void bookRenderChapter(BookRun& run, size_t index) {
    const BookSpineItem& item = run.book.spine[index];
    std::string name = bookChapterPath(run, index);
    std::vector<RenderLink> links = bookChapterLinks(run, index);
    std::string key = run.keyTitle + "::[" + name + "]";
    std::string directory, shortName;
    CommonSplitPath(run.prefix + item.reference, directory, shortName);
    SetDocumentDirectory(run.run.links, directory.empty() ? nullptr : directory.c_str());
    const std::string& text = run.texts[index];
    bool picture = item.mediaType.compare(0, 6, "image/") == 0;
    if (!picture) {
        const unsigned char* stream = bookRenderStream(run.run, text, true, shortName, name);
        if (bookShowsText(stream, run.run.render.stream.end)) {
            StoreKeep(run.run, stream, run.run.render.stream.end, true, key, run.keyTitle, name, name, links);
            return;
        }
    }
    bookRender(run.run, bookStandInPage(run.book, item, text), false, shortName, key, run.keyTitle, name, links);
}

// Reads the book and every document of its reading order; false (with the
// message printed) when the book cannot be converted.
bool bookLoad(BookRun& run, FILE* file) {
    try {
        CommonReadBytes(file, run.bytes);
    } catch (const std::bad_alloc&) {
        std::printf("Failed to allocate %ld bytes\n", static_cast<long>(run.bytes.size()));
        return false;
    }
    bool notBook = false;
    bool ok = BookOpen(run.book, run.bytes.data(), run.bytes.size(), notBook);
    for (const std::string& skipped : run.book.skipped) std::printf("'%s' %s\n", run.path.c_str(), skipped.c_str());
    for (size_t i = 0; ok && i < run.book.spine.size(); ++i) {
        run.texts.emplace_back();
        ok = BookRead(run.book, run.book.spine[i].path, run.texts.back());
        if (ok) CharsetReadDocument(run.texts.back(), true, run.run.charset, true);
    }
    if (!ok) std::printf("'%s' %s\n", run.path.c_str(), run.book.error.c_str());
    return ok;
}

}  // namespace

DocumentKind DocumentKindOf(FILE* file) {
    std::string head(kSniffBytes + 2, '\0');
    ssize_t got = ::pread(::fileno(file), head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    if (BookLooksLikeZip(head.data(), head.size())) return DOCUMENT_ZIP;
    if (bookHasBinarySignature(head) || bookLooksBinary(head)) return DOCUMENT_BINARY;
    return DOCUMENT_TEXT;
}

namespace {

// A zip: a book, or no document at all.
bool bookTakes(FILE* file) { return DocumentKindOf(file) == DOCUMENT_ZIP; }

// The title of the book in the file, as the handheld's bytes ("" when it is
// no book or has none). Nothing is printed.
std::string bookPeekTitle(const ConvertOptions&, FILE* file) {
    Book book;
    std::string bytes;
    try {
        CommonReadBytes(file, bytes);
    } catch (const std::bad_alloc&) {
        return std::string();
    }
    bool notBook = false;
    if (!BookOpen(book, bytes.data(), bytes.size(), notBook)) return std::string();
    return bookHandheldText(book.title);
}

// Converts the book in the open file (path as opened): its contents page
// under the document's key, then each document of its reading order. A file
// that is no readable book is reported, naming the path, and nothing is
// stored.
void bookConvert(ConvertRun& convertRun, FILE* file, const std::string& path, const DocumentRequest& request) {
    const std::string& name = request.name;
    const char* title = request.title;
    const char* referringTitle = request.referringTitle;
    BookRun run{convertRun, {}, {}, path, {}, {}, {}, {}};
    if (!bookLoad(run, file)) return;
    std::string bookTitle = bookHandheldText(run.book.title);
    if (bookTitle.empty()) bookTitle = name;
    run.keyTitle = title != nullptr ? title : bookTitle;
    size_t count = run.book.spine.size();
    std::printf("Book '%s': %zu document%s\n", run.keyTitle.c_str(), count, count == 1 ? "" : "s");

    // A book whose paths an earlier document of the run has (another book
    // of the same layout) gets its own: its paths are put under its file's.
    for (const BookSpineItem& item : run.book.spine)
        if (CrossLinkFind(convertRun.links, item.reference) != nullptr ||
            CrossLinkFind(convertRun.links, item.path) != nullptr)
            run.prefix = path + "/";
    // Links lead to the book's own documents, and nowhere else.
    for (const BookSpineItem& item : run.book.spine) {
        CrossLinkStoreInner(convertRun.links, run.prefix + item.reference);
        CrossLinkStoreInner(convertRun.links, run.prefix + item.path);
    }
    CrossLinkSeal(convertRun.links, true);
    SetDocumentDirectory(convertRun.links, nullptr);
    if (referringTitle == nullptr) SetReferringTitle(convertRun.links, run.keyTitle.c_str());
    std::string key = DocumentRecordKey(name, run.keyTitle.c_str(), referringTitle, request.crossLinked);
    std::string contentsName = name;
    if (referringTitle == nullptr) LowerCase(contentsName);
    std::string shownTitle = run.book.title.empty() ? name : run.book.title;
    size_t firstRecord = convertRun.records.pending.size();
    bookRender(convertRun, bookContentsPage(run.book, shownTitle, run.texts, run.prefix), false, bookFileName(name),
               key, referringTitle != nullptr ? referringTitle : run.keyTitle, contentsName);
    run.contentsPath = bookKeyPath(key);
    for (size_t i = 0; i < run.book.spine.size(); ++i) bookRenderChapter(run, i);
    RecordsKeepTogether(convertRun.records, firstRecord);
    CrossLinkSeal(convertRun.links, false);
    SetDocumentDirectory(convertRun.links, nullptr);
}

}  // namespace

const InputReader kBookReader = {bookTakes, bookPeekTitle, bookConvert};
