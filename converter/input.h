// input.h -- the seam for every kind of input (private to converter/).
//
// A document is named (on the command line, in an indirect file, or by a
// link the cross-link pass follows); the first reader in input.cpp's table
// that takes its file converts it: it reads the file, gives each page it
// holds (HTML text, the name its messages give, its record key) to the one
// recipe that renders and stores pages (store.cpp), and registers its links.
// Pages on disk (document.cpp) and books (book.cpp) are two readers; a new
// kind of input is one more reader and one more row of the table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "render/render.h"

// What the first bytes of an open file say it is (the read position is not
// moved): a zip (perhaps a book), plainly binary, or text to read as HTML.
// (book.cpp)
enum DocumentKind { DOCUMENT_TEXT, DOCUMENT_ZIP, DOCUMENT_BINARY };
DocumentKind DocumentKindOf(FILE* file);

// The record key of a document: "<title or name>@@[<name lowercased>]", or
// "<referring title>::<title or [name]>" for one reached from another.
// (store.cpp)
std::string DocumentRecordKey(std::string name, const char* title, const char* referringTitle, bool crossLinked,
                              const std::string* registeredPath = nullptr);

// The document being converted: its name, the settings it is read with, and
// the context its links are registered in (the directory they are joined to,
// the title their entries carry, how far they are followed). ProcessDocument
// makes one for each document and hands it to the reader, which hands it on
// to whatever registers or resolves the document's links.
struct DocumentContext {
    std::string name;
    const ConvertOptions& options;
    LinkContext links;
};

// The link context of a document as it is named (input.cpp): joined to the
// directory it was named in, under the title of the document that led to it
// or else the title the run carries, followed as far as the run's settings
// (a named document) or its chain (a linked one) allow, looked for on the
// disk through the run's listings.
LinkContext InputLinkContext(ConvertRun& run, const DocumentRequest& request, const std::string& path);

// One kind of input.
struct InputReader {
    // Whether the reader takes this file, by its first bytes (the read
    // position is not moved).
    bool (*takes)(FILE* file);
    // The title the document would give the database, read without a word
    // printed ("" for none).
    std::string (*peekTitle)(const ConvertOptions& options, FILE* file);
    // Converts the open file (path as opened).
    void (*convert)(ConvertRun& run, DocumentContext& context, FILE* file, const std::string& path,
                    const DocumentRequest& request);
};

// The readers (document.cpp, book.cpp).
extern const InputReader kPageReader;
extern const InputReader kBookReader;

// ---- The one recipe that renders and stores a page (store.cpp) ----
// A page a reader gives to be rendered.
struct InputPage {
    const std::string* text = nullptr;  // the HTML, every line end a carriage return
    std::string name;                   // the document that messages name
    std::string selfReference;          // its file name as opened (links to "#name" in it)
    bool modern = false;                // read in the modern profile
    bool reader = false;                // modern profile: the article alone
    bool xhtml = false;                 // "<x/>" closes x
    bool utf8 = false;                  // the text is UTF-8
    // Where its links are registered from (the reader's context), unless
    // resolveLink decides every link instead of the registry (pages from the
    // web).
    const LinkContext* linkContext = nullptr;
    std::function<std::string(const std::string& href)> resolveLink;
};

// Renders a page (from after its byte-order mark) with the run's settings
// and returns its stream; run.render.stream.end marks its end.
const unsigned char* StoreRender(ConvertRun& run, const InputPage& page);

// Keeps the record or records of a rendered stream under key: one, or one
// per part when it passes what a record holds ("<keyTitle>::[<path>/<k>]"
// for part k > 1). path is the one the document is found by (where links to
// it lead); name the one its messages give. Each record ends with a line of
// the links given (after a part's own links), when there are any.
void StoreKeep(ConvertRun& run, const unsigned char* stream, size_t length, bool modern, const std::string& key,
               const std::string& keyTitle, const std::string& path, const std::string& name,
               const std::vector<RenderLink>& links = {});

// Makes the run's database, named databaseName; a database that cannot be
// made ends the run. (input.cpp)
void InputCreateDatabase(ConvertRun& run, const std::string& databaseName);

// ---- Pages from the web (web.cpp) ----
// Whether a document's name is a web address (http:// or https://).
bool WebIsAddress(const std::string& name);
// Fetches the page at the address, and the pages its links lead to within
// the run's depth and folder, and converts them (a book by its reader, in
// the document's context).
void WebConvert(ConvertRun& run, DocumentContext& context, const std::string& address,
                const DocumentRequest& request);
