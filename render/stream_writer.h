// stream_writer.h -- appending items to the display buffer, for the two
// renderers (private to render/). Each append takes the write position and
// returns the position after the item.
#pragma once

#include <cstddef>

#include "render/render.h"

size_t EmitByte(size_t position, unsigned char byte);
size_t EmitString(size_t position, const char* text);  // the text and its NUL
size_t EmitBytes(size_t position, const char* bytes, size_t length);  // the bytes alone
size_t EmitText(size_t position, const char* text);
size_t EmitPosition(size_t position, int x);
size_t EmitFont(size_t position, int font);
size_t EmitRule(size_t position, int width);
size_t EmitEndOfText(size_t position);

// Begins a line of the stream: records where it starts in the line table and
// writes ITEM_NEWLINE and ITEM_POSITION x. Past kMaxLines lines it sets
// lineLimitReached (the document is then stored as parts).
size_t StreamBeginLine(size_t position, int x);
// Lines begun in the stream of this document.
int StreamLineCount();
