// stream.cpp -- appending items to the display buffer (the walking and
// listing of a stream are below render/, with the format).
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
