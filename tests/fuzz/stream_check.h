// stream_check.h -- what every rendered-item stream the converter stores must
// be, checked item by item for the render fuzz targets (either reading of
// HTML, and every part of a long document):
//   - it starts with ITEM_NEWLINE ITEM_POSITION,
//   - every item is whole (strings end in their NUL before the end) and
//     stepping with NextItem lands on each item in turn,
//   - its last byte is the one ITEM_EOT, at an item's start,
//   - no ITEM_TEXT is empty, fonts are 0..2 and switches 0 or 1.
// A broken rule aborts with the offending item listed on standard error.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/render.h"

[[noreturn]] inline void StreamCheckFail(const char* what, const char* rule, const unsigned char* start,
                                         const unsigned char* item, const unsigned char* end) {
    fprintf(stderr, "%s: %s at offset %ld of %ld\n", what, rule, static_cast<long>(item - start),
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
inline const unsigned char* StreamCheckStringEnd(const unsigned char* text, const unsigned char* end) {
    const void* zero = memchr(text, 0, static_cast<size_t>(end - text));
    return zero == nullptr ? nullptr : static_cast<const unsigned char*>(zero) + 1;
}

// The item after the one at item, as its code and operands say; aborts on a
// broken item.
inline const unsigned char* StreamCheckItem(const char* what, const unsigned char* start, const unsigned char* item,
                                            const unsigned char* end) {
    const unsigned char* next = nullptr;
    switch (*item) {
        case ITEM_EOT:
            if (item + 1 != end) StreamCheckFail(what, "ITEM_EOT before the end", start, item, end);
            return end;
        case ITEM_NEWLINE: return item + 1;
        case ITEM_TEXT:
            next = StreamCheckStringEnd(item + 1, end);
            if (next == nullptr) StreamCheckFail(what, "text without its NUL", start, item, end);
            if (next == item + 2) StreamCheckFail(what, "empty ITEM_TEXT", start, item, end);
            return next;
        case ITEM_ANCHOR:
            next = StreamCheckStringEnd(item + 1, end);
            if (next != nullptr) next = StreamCheckStringEnd(next, end);
            if (next == nullptr) StreamCheckFail(what, "anchor without both strings", start, item, end);
            return next;
        case ITEM_FONT:
        case ITEM_UNDERLINE:
        case ITEM_STRIKETHROUGH:
        case ITEM_POSITION:
        case ITEM_HR:
            if (end - item < 2) StreamCheckFail(what, "item without its operand", start, item, end);
            if (*item == ITEM_FONT && item[1] > largeFont) StreamCheckFail(what, "font id past 2", start, item, end);
            if ((*item == ITEM_UNDERLINE || *item == ITEM_STRIKETHROUGH) && item[1] > 1)
                StreamCheckFail(what, "switch neither 0 nor 1", start, item, end);
            return item + 2;
        default: StreamCheckFail(what, "unknown item code", start, item, end);
    }
}

// Checks the stream from start to end; what names it in a report.
inline void StreamCheck(const char* what, const unsigned char* start, const unsigned char* end) {
    if (end - start < 3) StreamCheckFail(what, "shorter than a line start and its end", start, start, end);
    if (start[0] != ITEM_NEWLINE || start[1] != ITEM_POSITION)
        StreamCheckFail(what, "does not start with ITEM_NEWLINE ITEM_POSITION", start, start, end);
    if (end[-1] != ITEM_EOT) StreamCheckFail(what, "last byte is not ITEM_EOT", start, end - 1, end);
    for (const unsigned char* item = start;;) {
        const unsigned char* next = StreamCheckItem(what, start, item, end);
        if (next == end) {
            if (*item != ITEM_EOT) StreamCheckFail(what, "stream ends inside its last item", start, item, end);
            if (NextItem(item, end) != nullptr) StreamCheckFail(what, "NextItem steps past ITEM_EOT", start, item, end);
            return;
        }
        if (NextItem(item, end) != next)
            StreamCheckFail(what, "NextItem disagrees on the item's length", start, item, end);
        item = next;
    }
}
