// book.h -- reads an EPUB book held in memory: the zip (libzip, from the
// bytes as they are, nothing unpacked to disk), its container and package
// files, and its table of contents (expat, external entities never loaded).
//
// A book is a zip whose entry "mimetype" holds "application/epub+zip". Every path handed out is a path inside the book:
// references that would lead out of it (an absolute path, ".." past the top,
// a scheme) name nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// What a book may hold before it is refused (zip bombs, runaway books).
struct BookLimits {
    size_t entryBytes = 64u << 20;   // one entry, uncompressed
    size_t bookBytes = 512u << 20;   // all entries together, uncompressed
    size_t spineItems = 10000;       // documents in the reading order
};

// One document of the reading order.
struct BookSpineItem {
    std::string path;       // entry name inside the book (decoded, dot segments resolved)
    std::string reference;  // the same path as the package spells it (before %-decoding)
    std::string mediaType;  // as the manifest gives it
};

// One entry of the table of contents.
struct BookTocEntry {
    std::string label;     // UTF-8, blanks collapsed
    std::string target;    // reference inside the book, with its "#fragment" ("" for a heading)
    int depth = 0;         // 0 for the top level
};

struct BookZip;  // the open archive (book.cpp)

// One book being read. Open it with BookOpen; the archive is released with
// the struct.
struct Book {
    Book();
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    BookLimits limits;
    std::string title;                 // dc:title, UTF-8 ("" when it has none)
    std::vector<std::string> authors;  // dc:creator, in order
    std::vector<BookSpineItem> spine;  // linear items first, then linear="no"
    std::vector<BookTocEntry> toc;     // from the navigation document, else the NCX; empty
                                       // when neither leads to the reading order
    std::string error;                 // why BookOpen or BookRead failed
    // Spine items passed over (missing from the zip, or leading out of the
    // book), each a phrase that follows the file's name in a message.
    std::vector<std::string> skipped;
    std::unique_ptr<BookZip> zip;
};

// True when the bytes begin with the signature of a zip file.
bool BookLooksLikeZip(const char* data, size_t size);

// Opens the book in bytes (which must outlive the book) and reads its
// package and table of contents. False with book.error set to a phrase that
// follows the file's name in a message ("is encrypted", "is a damaged zip
// file (...)", ...). A zip that is not a book gives false with notBook set.
bool BookOpen(Book& book, const char* data, size_t size, bool& notBook);

// Reads one entry, whole, within the limits. False with book.error set.
bool BookRead(Book& book, const std::string& path, std::string& out);

// Resolves a reference found in the document at base (a path inside the
// book) into a path inside the book and its fragment ("#..." or ""). False
// for a reference with a scheme, an absolute one, or one that leaves the
// book. The path is %-decoded when decode is set.
bool BookResolve(const std::string& base, const std::string& reference, bool decode, std::string& path,
                 std::string& fragment);
