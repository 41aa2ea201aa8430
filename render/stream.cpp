// stream.cpp -- the rendered-item stream: appending items to the display
// buffer, stepping over items, and a readable listing of a stream.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/common.h"
#include "render/stream_writer.h"

std::vector<unsigned char> displayBuffer;
size_t displayEnd = 0;

namespace {

// Makes room for count bytes at position; the buffer only ever grows.
unsigned char* streamRoom(size_t position, size_t count) {
    size_t needed = position + count;
    if (displayBuffer.size() < needed) {
        size_t size = displayBuffer.empty() ? kMaxStreamBytes : displayBuffer.size();
        while (size < needed) size *= 2;
        displayBuffer.resize(size);
    }
    return displayBuffer.data() + position;
}

const char* const kItemNames[] = {
    "ITEM_NULL", "ITEM_ANCHOR", "ITEM_EOT", "ITEM_FONT", "ITEM_UNDERLINE",
    "ITEM_NEWLINE", "ITEM_POSITION", "ITEM_TEXT", "ITEM_HR", "ITEM_STRIKETHROUGH"};

}  // namespace

size_t EmitByte(size_t position, unsigned char byte) {
    *streamRoom(position, 1) = byte;
    return position + 1;
}

size_t EmitString(size_t position, const char* text) {
    size_t length = std::strlen(text) + 1;
    std::memcpy(streamRoom(position, length), text, length);
    return position + length;
}

size_t EmitBytes(size_t position, const char* bytes, size_t length) {
    if (length > 0) std::memcpy(streamRoom(position, length), bytes, length);
    return position + length;
}

size_t EmitText(size_t position, const char* text) {
    return EmitString(EmitByte(position, ITEM_TEXT), text);
}

size_t EmitPosition(size_t position, int x) {
    return EmitByte(EmitByte(position, ITEM_POSITION), static_cast<unsigned char>(x & 0xFF));
}

size_t EmitFont(size_t position, int font) {
    return EmitByte(EmitByte(position, ITEM_FONT), static_cast<unsigned char>(font & 0xFF));
}

size_t EmitRule(size_t position, int width) {
    return EmitByte(EmitByte(position, ITEM_HR), static_cast<unsigned char>(width & 0xFF));
}

size_t EmitEndOfText(size_t position) { return EmitByte(position, ITEM_EOT); }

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
