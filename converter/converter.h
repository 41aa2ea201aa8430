// converter.h -- the converter's front end: command line and run, the
// document pipeline and record assembly, the indirect command file. (The
// warning reporter that every module prints through lives in common/.)
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/common.h"
#include "tokenizer/tokenizer.h"
#include "database/database.h"
#include "fetch/fetch.h"
#include "links/links.h"
#include "render/render.h"

struct PilotDB;

#include <map>
#include <unordered_map>
#include <unordered_set>

// ---- Options ----
// How the documents that follow are read: by their doctype (auto), or all in
// the modern or the classic profile.
enum DocumentProfile { PROFILE_AUTO, PROFILE_MODERN, PROFILE_CLASSIC };

// Every setting that applies to the documents that follow it. Set from the
// command line and from indirect command files alike (OptionsSet), from where
// each setting stands; a new setting is a field here and a row of options.cpp.
struct ConvertOptions {
    std::string output = "html.pdb";        // "-o", "output"
    bool compress = false;                  // "-c", "compress on|off"
    bool images = true;                     // "-i" inverts, "images on|off"
    DocumentProfile profile = PROFILE_AUTO; // "--modern" ..., "profile modern|classic|auto"
    bool reader = false;                    // "--reader", "--no-reader", "reader on|off"
    // How far links are followed from a named document: "--depth N",
    // "depth N" (-1: not given: no limit for files, 0 for web addresses);
    // "--below", "--no-below", "below on|off" (-1: not given: off for files,
    // on for web addresses).
    int depth = -1;
    int below = -1;
    // "-t": the title of the next document named on the command line only.
    bool haveTitle = false;
    std::string title;
};

// Where a setting's value comes from: the word of an indirect command file,
// an argument of its own ("-o file"), or the rest of its flag ("-ofile").
enum OptionSource { OPTION_KEYWORD, OPTION_ARGUMENT, OPTION_ATTACHED };

// Sets the setting that keyword ("compress", "images", "output", "profile",
// "reader", "depth", "below") names from its value. False when the keyword or the value is
// unknown; nothing is changed then.
bool OptionsSet(ConvertOptions& options, const std::string& keyword, const std::string& value,
                OptionSource source);
// Reads an indirect-file line whose command starts at at: when it begins with
// a setting's keyword, the rest (after blanks) is its value. False when no
// keyword begins the line or its value is unknown.
bool OptionsReadKeyword(ConvertOptions& options, const std::string& line, size_t at);
// Reads a command-line option at argv[i] (moving i past a value it takes).
// False when the argument is no option (a document or "@file").
bool OptionsReadArgument(ConvertOptions& options, int argc, char** argv, int& i);
// Whether a command-line flag takes the next argument as its value ("-t",
// "-o", "--depth").
bool OptionsTakesValue(const std::string& argument);
// The message for argv[i] when it is a flag that takes the next argument as
// its value and is the last argument ("Title missing for -t flag\n"), or
// whose value it cannot take; nullptr otherwise.
const char* OptionsValueMissing(int argc, char** argv, int i);
// Whether an argument that OptionsReadArgument did not take is a mistyped
// option rather than a document: one that begins with "--". (A single "-x"
// stays a document name.)
bool OptionsIsUnknown(const std::string& argument);

// ---- The records of the run, until they are assembled (records.cpp) ----
struct PendingRecord {
    std::string key;
    std::string name;    // the document, as messages name it
    std::string stream;  // the body as rendered
    bool compress;       // compression was on for the document
    bool follows;        // written right after the record before it (a book's pages)
};

struct StoredParts {
    std::unordered_map<std::string, size_t> part;  // name (without quotes) -> part number
};

struct RecordsState {
    std::vector<PendingRecord> pending;
    // Path of part 1's key, and that path canonicalised -> the document
    // stored as parts under it (the first one). The canonical form is not
    // idempotent: a link is looked up by its canonical form, then by that
    // form canonicalised again, as a viewer resolves it.
    std::unordered_map<std::string, StoredParts> parts;
    // The same two paths of every document stored as one record.
    std::unordered_set<std::string> whole;
};

// ---- Pages from the web ----
// What one run fetches at most: documents and bytes over every web address
// named, and what each response may take (time, size, redirects: the
// fetcher's own defaults).
struct WebLimits {
    size_t documents = 2000;
    size_t bytes = 200 * 1024 * 1024;
    FetchSettings response;
};

// What the run has fetched, across every web address named (web.cpp).
struct WebState {
    WebLimits limits;
    size_t documents = 0;  // transfers started
    size_t bytes = 0;      // bytes received
    bool stopped = false;  // a limit of the run was reached (and said)
    std::map<std::string, FetchRobots> robots;  // per site ("scheme://host:port")
};

// ---- The run ----
// Everything one run of the converter owns, from the first argument to the
// database written.
struct ConvertRun {
    ConvertOptions options;
    std::string home;               // working directory at start
    CommonListings listings;        // the directory listings every file name is looked up in
    PilotDB* database = nullptr;    // created with the first document
    RecordsState records;
    LinkRegistry links;             // every document met, converted or not
    // The title the last document registered its links under: a document
    // that no link with a title led to starts from it (its reader gives it
    // one of its own before it registers a link), and it is kept from one
    // document to the next.
    std::string referringTitle;
    // The real path of every file read (documents, books, command files):
    // the database is never written over one of them.
    std::unordered_set<std::string> inputs;
    int32_t totalUncompressed = 0;
    int32_t totalStored = 0;
    bool anyCompressed = false;
    // Pages in other character sets and letters the handheld lacks: the counts
    // printed with the totals, and the ICU objects the run reads with.
    CharsetRun charset;
    RenderWork render;              // the renderer's storage, kept from document to document
    CompressIndex compressIndex;    // the compression's search index, kept from record to record
    bool readerClassicSaid = false; // that reader mode does not apply to --classic: said once
    WebState web;
};

// The whole program: banner, arguments, cross-link pass, database, totals.
// Returns the exit status (255 for the usage text or a failed database).
// What the run fetches from the web is bounded by limits.
int LeafconvMain(int argc, char** argv, const WebLimits& limits = WebLimits());

// A document as it was named.
struct DocumentRequest {
    std::string name;                     // as named; a cross-linked one carries its directory
    std::string directory;                // the directory it was named in ("" for none)
    const char* title = nullptr;          // given with the name ("-t", "document <file> <title>")
    const char* referringTitle = nullptr; // the title of the document whose link led here
    bool crossLinked = false;             // reached through a link, not named
    int depth = 0;                        // links away from the named document
    std::string root;                     // the folder the named document lies in
};

// Converts one document (input.cpp): the reader of its kind (converter/input.h)
// renders and keeps its records. Links found in it are joined to the
// directory it was named in.
void ProcessDocument(ConvertRun& run, const DocumentRequest& request);

// Lays out one record (key, NUL, optional "X", decimal length, NUL, body) and
// adds it to the database (written right after the record before it when it
// follows). False with no database or when it cannot be stored. (records.cpp)
bool CreateHTMLRecord(PilotDB* db, const unsigned char* body, const std::string& key,
                      long bodyLength, bool compressed, bool follows = false);

// ---- The records of the run (records.cpp) ----
// Records are assembled once, after every document is converted: until
// then each body waits as rendered, so that links to named places in
// documents stored as parts can be pointed at their parts first.
//
// Keeps a record body (a finished stream) to be stored under key, compressed
// when the run compresses now; name is the document that messages name. A
// body past the compression limit is reported here.
void RecordsAdd(ConvertRun& run, const std::string& key, const std::string& name, std::string stream);
// Writes the records kept from the first'th on together, in the order kept,
// where the first of them goes (a book, read in its order).
void RecordsKeepTogether(RecordsState& records, size_t first);
// Notes the parts of a document stored under path (the path of its key), and
// which part holds each of its named anchors.
void RecordsNoteParts(RecordsState& records, const std::string& path, const std::vector<std::string>& parts);
// Notes a document stored as one record under path.
void RecordsNoteWhole(RecordsState& records, const std::string& path);
// The bytes that a link to a named place (an href as the stream holds it)
// in the document at path may gain once settled, when that document is
// stored in at most ownParts parts: exact for a document already stored,
// room for a part number of three digits for one not converted yet.
size_t RecordsLinkRoom(const RecordsState& records, const std::string& href, const std::string& path, size_t ownParts);
// Once every document is converted: settles the links to named places,
// compresses, lays out and adds every record in the order kept, and counts
// the totals.
void RecordsStoreAll(ConvertRun& run);

// Reads an indirect command file and converts the documents it lists.
// The run's home is the directory to return to after each document; the
// file's own directory replaces it.
void ReadIndirectFile(ConvertRun& run, const std::string& path);
