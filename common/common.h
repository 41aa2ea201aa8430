// common.h -- helpers shared by both programs.
//
// Both programs name files the way their users expect on a system that ignores
// the case of file names: a path that does not exist exactly as written is
// resolved component by component against the directory listings, ignoring
// ASCII case (the exact-case entry wins, else the first match in byte order).
// Listings are cached (CommonListings, one per program run, handed to every
// lookup) and used again only while their directory is unchanged; a listing
// of a relative directory belongs to the working directory that
// ChangeDirectory last set, so whoever changes the working directory any
// other way calls CommonForgetListings.
// Text files are read the way a text-mode read works: each CR LF arrives as LF,
// and lines come in pieces of at most 999 characters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>

// One cached directory listing: the lowered name of each entry mapped to the
// first entry in byte order with that lowered name, and what the directory
// was when it was read (it is read again once that changed).
struct CommonListing {
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::unordered_map<std::string, std::string> byLowerName;
};

// The directory listings of one run of a program, owned by whoever looks
// paths up and handed to every lookup and change of directory.
struct CommonListings {
    // Listings by absolute directory path. A relative directory is keyed
    // under the working directory it was read in.
    std::map<std::string, CommonListing> byDirectory;
    // The working directory as ChangeDirectory last set it: only a key for
    // the listings, never used to reach a file. Empty when not known; it is
    // then asked for at the next listing of a relative directory.
    std::string workingDirectory;
};

// Changes the working directory (resolving case). On failure prints
// "Failed to change directory to '%s' (cwd = '%s')\n" and returns false.
bool ChangeDirectory(CommonListings& listings, const std::string& path);

// Lowers the letters A to Z in place; every other byte stays.
void LowerCase(std::string& text);
void LowerCase(char* text);

// The process's working directory as an absolute path ("" if unknown).
std::string CommonWorkingDirectory();

// The package version ("1.0.0"), which every program's --version prints.
const char* CommonPackageVersion();

// The system's text for an error number.
std::string CommonErrorText(int error);

// The path as it exists on disk: unchanged when it exists exactly as written,
// else each component matched ignoring ASCII case. A path that cannot be
// resolved is returned as written.
std::string CommonResolvePath(CommonListings& listings, const std::string& path);

// The absolute path of an existing file with every link and "." or ".."
// resolved, so that two names of one file compare equal; "" when there is no
// such file. Case is not resolved: pass CommonResolvePath's result for a file
// that was opened that way.
std::string CommonRealPath(const std::string& path);

// True when a file or directory exists at the path (case resolved).
bool CommonPathExists(CommonListings& listings, const std::string& path);

// The device and inode of the regular file at the path (case resolved):
// two paths name the same file when both agree. False for a missing path
// and for anything but a regular file.
bool CommonFileIdentity(CommonListings& listings, const std::string& path, unsigned long long& device,
                        unsigned long long& inode);

// Opens a file for reading (case resolved), byte for byte; nullptr and errno
// set on failure. A directory cannot be opened: errno is EISDIR.
FILE* CommonOpenRead(CommonListings& listings, const std::string& path);

// Reads one piece of a text file: up to and including the next line feed, at
// most maxChars characters, with CR LF read as LF. A zero byte ends the piece
// (the rest of the piece is dropped). Returns false at the end of the file
// when nothing was read.
bool CommonReadTextPiece(FILE* file, std::string& piece, size_t maxChars = 999);

// Reads a whole text file at once: text becomes exactly the pieces that
// CommonReadTextPiece would give, joined, with the line feed that ends a
// piece replaced by lineEnd. The file is read in one block and converted in
// place; it must not have been read from through the stream before. Throws
// std::bad_alloc when the text does not fit in memory.
void CommonReadText(FILE* file, std::string& text, char lineEnd, size_t maxChars = 999);
// The two steps of CommonReadText: the file's bytes as they are, and their
// conversion in place into the text that the pieces give.
void CommonReadBytes(FILE* file, std::string& text);
void CommonTextLineEnds(std::string& text, char lineEnd, size_t maxChars = 999);

// Both programs read lines of the same shape (indirect command files and
// "wfd.ini"): a keyword, blanks, then a path that may hold quoted stretches.
// CommonSkipBlanks gives the first position at or after at that holds
// neither a blank nor a tab. CommonReadQuotedPath reads a path starting at
// at: it ends at the end of the text or at the first blank or tab outside
// double quotes; the quotes are dropped and every backslash becomes a forward
// slash. It returns the position after the path.
size_t CommonSkipBlanks(const std::string& text, size_t at);
size_t CommonReadQuotedPath(const std::string& text, size_t at, std::string& path);

// Forgets cached directory listings (after files were created or removed, or
// the working directory was changed other than by ChangeDirectory).
void CommonForgetListings(CommonListings& listings);

// ---- Small text and path helpers ----
// True when the text holds the prefix at position at (case-sensitive).
bool CommonStartsWith(const std::string& text, const char* prefix, size_t at = 0);
// The text without the blanks, tabs and line ends around it.
std::string CommonTrim(const std::string& text);
// Every backslash in the path becomes a forward slash.
void CommonForwardSlashes(std::string& path);
// Appends a character in UTF-8; a code past U+10FFFF or a surrogate becomes
// U+FFFD.
void CommonAppendUTF8(std::string& out, uint32_t code);
// The text with &, <, > and " written as character references, for HTML.
std::string CommonEscapeHTML(const std::string& text);
// A database path as the user gave it: ".pdb" appended when it holds no "."
// at all, then every backslash a forward slash.
std::string CommonOutputPath(const std::string& path);
// Splits a path at its last "/" into the directory before it and the name
// after it. Without a "/" the directory is empty, the name is the whole path,
// and the result is false.
bool CommonSplitPath(const std::string& path, std::string& directory, std::string& name);

// ---- The warning reporter: every warning on a line of its own ----
void ReportMessage(const std::string& text);                             // "\r\n%s\n"
void ReportNumber(const std::string& text, long number);                 // "%s%d"
void ReportQuoted(const std::string& text, const std::string& quoted);   // "%s'%s'"
void FormatDecimal(std::string& destination, long number);               // "%d"
