// modern_render_fuzz.cpp -- any document bytes rendered in the modern profile, as
// the converter reads a page with a modern doctype (or under --modern): line
// ends made carriage returns, UTF-8 when the page declares it, links to the
// page itself kept; inputs of odd length in reader mode, so that the tokens
// the article module arranges are laid out too. The stream must then be well
// formed item by item:
//   - it starts with ITEM_NEWLINE ITEM_POSITION,
//   - every item is whole (strings end in their NUL before the end) and
//     stepping with NextItem lands on each item in turn,
//   - its last byte is the one ITEM_EOT, at an item's start,
//   - no ITEM_TEXT is empty, fonts are 0..2 and switches 0 or 1.
// A broken rule aborts with the offending item listed on standard error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "converter/converter.h"
#include "links/links.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

[[noreturn]] void fuzzFail(const char* rule, const unsigned char* start, const unsigned char* item,
                           const unsigned char* end) {
    fprintf(stderr, "modern stream: %s at offset %ld of %ld\n", rule, static_cast<long>(item - start),
            static_cast<long>(end - start));
    // The bytes around the item, for the report.
    const unsigned char* from = item - start > 16 ? item - 16 : start;
    const unsigned char* to = end - item > 32 ? item + 32 : end;
    for (const unsigned char* at = from; at < to; ++at)
        fprintf(stderr, at == item ? "[%02x]" : " %02x", static_cast<unsigned>(*at));
    fprintf(stderr, "\n");
    abort();
}

// The end of the NUL-terminated string at text, or nullptr when the stream
// ends first.
const unsigned char* fuzzStringEnd(const unsigned char* text, const unsigned char* end) {
    const void* zero = memchr(text, 0, static_cast<size_t>(end - text));
    return zero == nullptr ? nullptr : static_cast<const unsigned char*>(zero) + 1;
}

void fuzzCheckStream(const unsigned char* start, const unsigned char* end) {
    if (end - start < 3) fuzzFail("shorter than a line start and its end", start, start, end);
    if (start[0] != ITEM_NEWLINE || start[1] != ITEM_POSITION)
        fuzzFail("does not start with ITEM_NEWLINE ITEM_POSITION", start, start, end);
    if (end[-1] != ITEM_EOT) fuzzFail("last byte is not ITEM_EOT", start, end - 1, end);

    const unsigned char* item = start;
    for (;;) {
        const unsigned char* next = nullptr;
        switch (*item) {
            case ITEM_EOT:
                if (item + 1 != end) fuzzFail("ITEM_EOT before the end", start, item, end);
                next = end;
                break;
            case ITEM_NEWLINE: next = item + 1; break;
            case ITEM_TEXT:
                next = fuzzStringEnd(item + 1, end);
                if (next == nullptr) fuzzFail("text without its NUL", start, item, end);
                if (next == item + 2) fuzzFail("empty ITEM_TEXT", start, item, end);
                break;
            case ITEM_ANCHOR:
                next = fuzzStringEnd(item + 1, end);
                if (next != nullptr) next = fuzzStringEnd(next, end);
                if (next == nullptr) fuzzFail("anchor without both strings", start, item, end);
                break;
            case ITEM_FONT:
            case ITEM_UNDERLINE:
            case ITEM_STRIKETHROUGH:
            case ITEM_POSITION:
            case ITEM_HR:
                if (end - item < 2) fuzzFail("item without its operand", start, item, end);
                next = item + 2;
                if (*item == ITEM_FONT && item[1] > largeFont) fuzzFail("font id past 2", start, item, end);
                if ((*item == ITEM_UNDERLINE || *item == ITEM_STRIKETHROUGH) && item[1] > 1)
                    fuzzFail("switch neither 0 nor 1", start, item, end);
                break;
            default: fuzzFail("unknown item code", start, item, end);
        }
        if (next == end) {
            if (*item != ITEM_EOT) fuzzFail("stream ends inside its last item", start, item, end);
            if (NextItem(item, end) != nullptr) fuzzFail("NextItem steps past ITEM_EOT", start, item, end);
            return;
        }
        if (NextItem(item, end) != next) fuzzFail("NextItem disagrees on the item's length", start, item, end);
        item = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The converter reports on stdout; the fuzzer reports on stderr.
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    // Links are looked up relative to the working directory: an empty one
    // keeps every local target missing and the runs independent of the host.
    // Paths given to the fuzzer itself must therefore be absolute.
    static char pattern[] = "/tmp/leaf-fuzz-modern-XXXXXX";
    if (mkdtemp(pattern) != nullptr && chdir(pattern) == 0) {
        homeDirectory = pattern;
        atexit([] { rmdir(pattern); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As the converter reads a file: every line end a carriage return, the
    // text up to its first zero byte.
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size && data[i] != 0; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        text.push_back(data[i] == '\n' ? '\r' : static_cast<char>(data[i]));
    }

    // Each input starts from an empty registry, as a run of its own would.
    CrossLinkReset();
    bool utf8 = CharsetDeclaresUTF8(text.data(), text.size());
    HTMLParserSetUTF8(utf8);
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    const char* start = text.c_str() + mark;

    // The record title the converter would take from <title>.
    std::string title = ModernTitle(start, text.size() - mark, utf8);
    if (title.find('\0') != std::string::npos) fputs("", stdout);  // keeps the call

    RenderSettings settings(true, "fuzz.htm");
    settings.modern = true;
    settings.selfReference = "fuzz.htm";
    settings.reader = (size & 1) != 0;
    lineLimitReached = false;
    const unsigned char* stream = RenderDocument(start, settings);
    fuzzCheckStream(stream, stream + displayEnd);
    return 0;
}
