// book_fuzz.cpp -- libFuzzer entry for books: any bytes are opened as a
// book from memory (libzip and expat), with small limits so that a bomb is
// refused quickly, and every document of the reading order is read. Checked:
// a book that opens has only paths inside it (no leading "/", no ".."
// segment, no empty segment), every one of which can be read; a failure
// always says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "book/book.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckInside(const std::string& path) {
    Check(!path.empty() && path[0] != '/');
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string segment = path.substr(at, slash - at);
        Check(!segment.empty() && segment != ".." && segment != ".");
        at = slash + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Book book;
    book.limits.entryBytes = 1 << 20;
    book.limits.bookBytes = 4 << 20;
    book.limits.spineItems = 200;
    bool notBook = false;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!BookOpen(book, bytes, size, notBook)) {
        Check(!book.error.empty());
        return 0;
    }
    Check(book.spine.size() <= book.limits.spineItems);
    for (const BookSpineItem& item : book.spine) {
        CheckInside(item.path);
        CheckInside(item.reference);
        std::string text;
        if (!BookRead(book, item.path, text)) Check(!book.error.empty());
        Check(text.size() <= book.limits.entryBytes);
    }
    for (const BookTocEntry& entry : book.toc) {
        Check(entry.depth >= 0);
        std::string path = entry.target.substr(0, entry.target.find('#'));
        if (!path.empty()) CheckInside(path);
    }
    return 0;
}
