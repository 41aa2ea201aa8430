// converter.h -- the converter's front end: command line and run, the
// document pipeline and record assembly, the indirect command file. (The
// warning reporter that every module prints through lives in common/.)
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/common.h"

struct PilotDB;

// ---- Run state (process-wide, lives for the whole run) ----
extern std::string outputPath;           // "html.pdb"
extern bool compressRecords;             // off; "-c" or "compress on"
extern bool renderImages;                // on; "-i" inverts, "images" sets
// How the documents that follow are read: by their doctype (auto), or all in
// the modern or the classic profile. "--auto", "--modern", "--classic" and
// "profile auto|modern|classic" set it.
enum DocumentProfile { PROFILE_AUTO, PROFILE_MODERN, PROFILE_CLASSIC };
extern DocumentProfile documentProfile;  // PROFILE_AUTO
// Reader mode: pages read in the modern profile keep only their article.
// "--reader", "--no-reader" and "reader on|off" set it.
extern bool readerMode;                  // off
extern bool readerClassicSaid;           // that it does not apply to --classic: said once
extern std::string homeDirectory;        // working directory at start
extern PilotDB* database;                // created with the first document
extern std::string currentDocumentName;  // "<UNKNOWN>" until the first document
extern int32_t totalUncompressed;
extern int32_t totalStored;
extern bool anyCompressed;

// The whole program: banner, arguments, cross-link pass, database, totals.
// Returns the exit status (255 for the usage text or a failed database).
int LeafconvMain(int argc, char** argv);

// Converts one document into one record. title and referringTitle may be null.
void ProcessDocument(const std::string& name, const char* title, const char* referringTitle,
                     bool crossLinked);

// The record key of a document: "<title or name>@@[<name lowercased>]", or
// "<referring title>::<title or [name]>" for one reached from another.
std::string DocumentRecordKey(std::string name, const char* title, const char* referringTitle, bool crossLinked,
                              const std::string* registeredPath = nullptr);

// Stores a rendered stream under the key: as one record, or, when it passes
// what one record holds, as parts keyed "<keyTitle>::[<name>/<k>]".
void StoreDocumentStream(const unsigned char* stream, size_t length, bool modern, const std::string& key,
                         const std::string& keyTitle, const std::string& name);

// Lays out one record (key, NUL, optional "X", decimal length, NUL, body) and
// adds it to the database. False with no database or when it cannot be stored.
// (records.cpp)
bool CreateHTMLRecord(PilotDB* db, const unsigned char* body, const std::string& key,
                      long bodyLength, bool compressed);

// ---- The records of the run (records.cpp) ----
// Records are assembled once, after every document is converted: until
// then each body waits as rendered, so that links to named places in
// documents stored as parts can be pointed at their parts first.
//
// Keeps a record body (a finished stream) to be stored under key, compressed
// when compression is on now; name is the document that messages name. A
// body past the compression limit is reported here.
void RecordsAdd(const std::string& key, const std::string& name, std::string stream);
// Notes the parts of a document stored under path (the path of its key), and
// which part holds each of its named anchors.
void RecordsNoteParts(const std::string& path, const std::vector<std::string>& parts);
// Notes a document stored as one record under path.
void RecordsNoteWhole(const std::string& path);
// The bytes that a link to a named place (an href as the stream holds it)
// in the document at path may gain once settled, when that document is
// stored in at most ownParts parts: exact for a document already stored,
// room for a part number of three digits for one not converted yet.
size_t RecordsLinkRoom(const std::string& href, const std::string& path, size_t ownParts);
// Once every document is converted: settles the links to named places,
// compresses, lays out and adds every record in the order kept, and counts
// the totals.
void RecordsStoreAll();
// Forgets every record kept and everything noted (the start of a run).
void RecordsForget();

// ---- Books and documents that are not text (book.cpp) ----
// What the first bytes of an open file say it is (the read position is not
// moved): a zip (perhaps a book), plainly binary, or text to read as HTML.
enum DocumentKind { DOCUMENT_TEXT, DOCUMENT_ZIP, DOCUMENT_BINARY };
DocumentKind DocumentKindOf(FILE* file);
// The title of the book in the file, as the handheld's bytes ("" when it is
// no book or has none). Nothing is printed.
std::string BookTitleOf(FILE* file);
// Converts the book in the open file (path as opened, name as passed to
// ProcessDocument): its contents page under the document's key, then each
// document of its reading order. A file that is no readable book is
// reported, naming the path, and nothing is stored.
void ConvertBook(FILE* file, const std::string& path, const std::string& name, const char* title,
                 const char* referringTitle, bool crossLinked);

// Reads an indirect command file and converts the documents it lists.
// home is the directory to return to after each document; it may be replaced.
void ReadIndirectFile(const std::string& path, std::string& home);
