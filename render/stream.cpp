// stream.cpp -- appending items to the display buffer (the walking and
// listing of a stream are below render/, with the format).
#include <cstdio>
#include <cstring>
#include <string>

#include "common/common.h"
#include "render/stream_writer.h"

namespace {

// Makes room for count bytes at position; the buffer only ever grows.
unsigned char* streamRoom(RenderStream& out, size_t position, size_t count) {
    size_t needed = position + count;
    if (out.bytes.size() < needed) {
        size_t size = out.bytes.empty() ? kMaxStreamBytes : out.bytes.size();
        while (size < needed) size *= 2;
        out.bytes.resize(size);
    }
    return out.bytes.data() + position;
}

}  // namespace

void StreamReset(RenderStream& out) {
    out.end = 0;
    out.lineCount = 0;
    out.lineLimitReached = false;
    out.displayLimitReached = false;
}

size_t EmitByte(RenderStream& out, size_t position, unsigned char byte) {
    *streamRoom(out, position, 1) = byte;
    return position + 1;
}

size_t EmitString(RenderStream& out, size_t position, const char* text) {
    size_t length = std::strlen(text) + 1;
    std::memcpy(streamRoom(out, position, length), text, length);
    return position + length;
}

size_t EmitBytes(RenderStream& out, size_t position, const char* bytes, size_t length) {
    if (length > 0) std::memcpy(streamRoom(out, position, length), bytes, length);
    return position + length;
}

size_t EmitText(RenderStream& out, size_t position, const char* text) {
    return EmitString(out, EmitByte(out, position, ITEM_TEXT), text);
}

size_t EmitPosition(RenderStream& out, size_t position, int x) {
    return EmitByte(out, EmitByte(out, position, ITEM_POSITION), static_cast<unsigned char>(x & 0xFF));
}

size_t EmitFont(RenderStream& out, size_t position, int font) {
    return EmitByte(out, EmitByte(out, position, ITEM_FONT), static_cast<unsigned char>(font & 0xFF));
}

size_t EmitRule(RenderStream& out, size_t position, int width) {
    return EmitByte(out, EmitByte(out, position, ITEM_HR), static_cast<unsigned char>(width & 0xFF));
}

size_t EmitEndOfText(RenderStream& out, size_t position) { return EmitByte(out, position, ITEM_EOT); }

size_t StreamBeginLine(RenderStream& out, size_t position, int x) {
    // Past 500 lines the document no longer fits one record; it goes on
    // and is stored as parts.
    if (out.lineCount >= kMaxLines) out.lineLimitReached = true;
    if (static_cast<size_t>(out.lineCount) >= out.lineStarts.size())
        out.lineStarts.resize(out.lineStarts.empty() ? kMaxLines : 2 * out.lineStarts.size());
    out.lineStarts[static_cast<size_t>(out.lineCount++)] = position;
    position = EmitByte(out, position, ITEM_NEWLINE);
    return EmitPosition(out, position, x);
}

int StreamLineCount(const RenderStream& out) { return out.lineCount; }
