// stream_format.cpp -- the rendered-item stream as every reader sees it:
// stepping over items, naming and listing them, and the three fonts' metrics.
#include "format/stream_format.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"

namespace {

const char* const kItemNames[] = {
    "ITEM_NULL", "ITEM_ANCHOR", "ITEM_EOT", "ITEM_FONT", "ITEM_UNDERLINE",
    "ITEM_NEWLINE", "ITEM_POSITION", "ITEM_TEXT", "ITEM_HR", "ITEM_STRIKETHROUGH"};

// Advance in pixels of the codes 32 to 127, one row per font id.
constexpr unsigned char kFontWidths[3][96] = {
    {// stdFont
     2, 2, 4, 8, 6, 8, 7, 2, 4, 4, 6, 6, 3, 4, 2, 5,
     5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 3, 6, 6, 6, 5,
     8, 5, 5, 5, 6, 4, 4, 6, 6, 2, 4, 6, 5, 8, 6, 7,
     5, 7, 5, 5, 6, 6, 6, 8, 6, 6, 6, 3, 5, 3, 6, 4,
     3, 5, 5, 4, 5, 5, 4, 5, 5, 2, 3, 5, 2, 8, 5, 5,
     5, 5, 4, 4, 4, 5, 5, 6, 6, 6, 4, 4, 2, 4, 7, 5},
    {// boldFont
     2, 3, 6, 10, 6, 13, 9, 3, 5, 5, 6, 6, 3, 5, 3, 6,
     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 6, 6, 6, 6,
     10, 7, 7, 6, 7, 5, 5, 8, 8, 3, 5, 7, 6, 10, 7, 8,
     7, 8, 8, 6, 7, 7, 8, 11, 7, 7, 7, 4, 6, 4, 6, 5,
     4, 6, 6, 5, 6, 6, 5, 6, 6, 3, 4, 6, 3, 9, 6, 6,
     6, 6, 5, 5, 6, 6, 6, 9, 6, 6, 5, 5, 3, 5, 7, 5},
    {// largeFont
     4, 2, 4, 9, 6, 11, 8, 2, 4, 4, 6, 8, 3, 4, 2, 5,
     7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2, 3, 7, 7, 7, 5,
     11, 9, 6, 7, 7, 6, 6, 8, 7, 3, 4, 7, 5, 10, 7, 8,
     6, 8, 6, 5, 6, 7, 7, 11, 7, 6, 5, 3, 5, 3, 6, 6,
     3, 6, 7, 6, 7, 7, 4, 7, 6, 3, 3, 6, 2, 10, 7, 7,
     7, 7, 4, 5, 4, 7, 6, 10, 6, 7, 6, 4, 2, 4, 7, 5},
};

const int kLineHeights[3] = {11, 11, 14};

// The widths of all 256 codes, one row per font: codes outside 32 to 127
// are as wide as "W".
struct FormatWidths {
    unsigned char of[3][256] = {};
    constexpr FormatWidths() {
        for (int font = 0; font < 3; ++font) {
            for (int c = 0; c < 256; ++c)
                of[font][c] = kFontWidths[font][(c >= 32 && c <= 127 ? c : 'W') - 32];
        }
    }
};
constexpr FormatWidths kWidths;

}  // namespace

int FontLineHeight(int font) { return font >= 0 && font < 3 ? kLineHeights[font] : 0; }

int FontTextWidth(int font, const char* text, size_t count) {
    if (font < 0 || font > 2) return 0;
    const unsigned char* widths = kWidths.of[font];
    int width = 0;
    for (size_t i = 0; i < count; ++i) width += widths[static_cast<unsigned char>(text[i])];
    return width;
}

const unsigned char* FontWidths(int font) { return kWidths.of[font >= 0 && font <= 2 ? font : stdFont]; }

const unsigned char* NextItem(const unsigned char* item, const unsigned char* end) {
    const unsigned char* next = item + 1;
    switch (*item) {
        case ITEM_ANCHOR:
            // name and href; a string cut off by the end stops at the end
            for (int strings = 0; strings < 2 && next < end; ++strings) {
                const void* zero = std::memchr(next, 0, static_cast<size_t>(end - next));
                next = zero ? static_cast<const unsigned char*>(zero) + 1 : end;
            }
            break;
        case ITEM_TEXT:
            if (next < end) {
                const void* zero = std::memchr(next, 0, static_cast<size_t>(end - next));
                next = zero ? static_cast<const unsigned char*>(zero) + 1 : end;
            }
            break;
        case ITEM_FONT: case ITEM_UNDERLINE: case ITEM_POSITION: case ITEM_HR:
        case ITEM_STRIKETHROUGH:
            next = item + 2;
            break;
        default:
            break;
    }
    return next >= end ? nullptr : next;
}

const char* ItemName(unsigned char code) {
    return code < 10 ? kItemNames[code] : "ITEM_UNKNOWN";
}

const char* FontName(unsigned char font) {
    switch (font) {
        case stdFont: return "stdFont";
        case boldFont: return "boldFont";
        case largeFont: return "largeFont";
        default: return "UNKNOWN";
    }
}

// Formats one item on one line. Strings are read up to their NUL; the
// listing of a stream never reads past its end because the caller hands
// whole items (see DumpStream).
void DumpItem(const unsigned char* item, long offset) {
    std::string line;
    if (offset != -1) {
        line += '[';
        line += std::to_string(offset);
        line += "] ";
    }
    const char* operand = reinterpret_cast<const char*>(item + 1);
    switch (*item) {
        case ITEM_ANCHOR: {
            const char* href = operand + std::strlen(operand) + 1;
            line += std::string("ITEM_ANCHOR { name=>") + operand + "< href=>" + href + "< }";
            break;
        }
        case ITEM_EOT: line += "ITEM_EOT"; break;
        case ITEM_FONT: line += std::string("ITEM_FONT ") + FontName(item[1]); break;
        case ITEM_UNDERLINE: line += item[1] ? "ITEM_UNDERLINE On" : "ITEM_UNDERLINE Off"; break;
        case ITEM_NEWLINE: line += "ITEM_NEWLINE"; break;
        case ITEM_POSITION: line += "ITEM_POSITION " + std::to_string(item[1]); break;
        case ITEM_TEXT: line += std::string("\"") + operand + "\""; break;
        case ITEM_HR: line += "ITEM_HR " + std::to_string(item[1]); break;
        case ITEM_STRIKETHROUGH:
            line += item[1] ? "ITEM_STRIKETHROUGH on" : "ITEM_STRIKETHROUGH off";
            break;
        default: line += "ITEM_UNKNOWN of type " + std::to_string(item[0]); break;
    }
    ReportMessage(line);
}

void DumpStream(const unsigned char* start, const unsigned char* end) {
    if (end <= start) {
        ReportMessage("The rendered text is empty");
        return;
    }
    // A stream read from a file may be damaged: list it from a copy that ends
    // in enough zero bytes that no item can read past it.
    std::vector<unsigned char> copy(start, end);
    copy.insert(copy.end(), 3, 0);
    const unsigned char* copyEnd = copy.data() + (end - start);
    for (const unsigned char* item = copy.data(); item != nullptr; item = NextItem(item, copyEnd))
        DumpItem(item, static_cast<long>(item - copy.data()));
}
