// converter.h -- the converter's front end: command line and run, the
// document pipeline and record assembly, the indirect command file. (The
// warning reporter that every module prints through lives in common/.)
#pragma once

#include <cstdint>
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

// Lays out one record (key, NUL, optional "X", decimal length, NUL, body) and
// adds it to the database. False with no database or when it cannot be stored.
bool CreateHTMLRecord(PilotDB* db, const unsigned char* body, const std::string& key,
                      long bodyLength, bool compressed);

// ---- Long documents and links to named places (parts.cpp) ----
struct PilotDBRecord;
// Notes the parts of a document stored under path (the path of its key), and
// which part holds each of its named anchors.
void RememberDocumentParts(const std::string& path, const std::vector<std::string>& parts);
// Notes a record whose stream (as given, before any compression) may hold
// links to named places.
void RememberFragmentLinks(PilotDBRecord* record, const unsigned char* stream, size_t length);
// Once every document is stored: every link to a named place in a document
// stored as parts is made to lead to the part holding the name ("page.htm#x"
// becomes "page.htm/3#x"). Records changed are compressed again and the
// totals follow.
void SettleFragmentLinks();
// Forgets everything noted (the start of a run).
void ForgetDocumentParts();

// Reads an indirect command file and converts the documents it lists.
// home is the directory to return to after each document; it may be replaced.
void ReadIndirectFile(const std::string& path, std::string& home);
