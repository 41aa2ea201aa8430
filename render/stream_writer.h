// stream_writer.h -- appending items to the display buffer, for the two
// renderers (private to render/). Each append takes the stream and the write
// position and returns the position after the item.
#pragma once

#include <cstddef>

#include "render/render.h"

// Empties the stream for the next document (its storage is kept): no bytes,
// no lines, neither limit reached.
void StreamReset(RenderStream& out);

size_t EmitByte(RenderStream& out, size_t position, unsigned char byte);
size_t EmitString(RenderStream& out, size_t position, const char* text);  // the text and its NUL
size_t EmitBytes(RenderStream& out, size_t position, const char* bytes, size_t length);  // the bytes alone
size_t EmitText(RenderStream& out, size_t position, const char* text);
size_t EmitPosition(RenderStream& out, size_t position, int x);
size_t EmitFont(RenderStream& out, size_t position, int font);
size_t EmitRule(RenderStream& out, size_t position, int width);
size_t EmitEndOfText(RenderStream& out, size_t position);

// Begins a line of the stream: records where it starts in the line table and
// writes ITEM_NEWLINE and ITEM_POSITION x. Past kMaxLines lines it sets
// out.lineLimitReached (the document is then stored as parts).
size_t StreamBeginLine(RenderStream& out, size_t position, int x);
// Lines begun in the stream of this document.
int StreamLineCount(const RenderStream& out);
