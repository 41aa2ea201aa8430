// render.h -- lays a document out for the handheld's 160-pixel screen and
// three fonts, and writes it as a rendered-item stream into the display buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Item codes of the rendered-item stream.
enum ItemCode {
    ITEM_NULL = 0, ITEM_ANCHOR = 1, ITEM_EOT = 2, ITEM_FONT = 3, ITEM_UNDERLINE = 4,
    ITEM_NEWLINE = 5, ITEM_POSITION = 6, ITEM_TEXT = 7, ITEM_HR = 8, ITEM_STRIKETHROUGH = 9
};

// Font ids (the operand of ITEM_FONT).
enum FontId { stdFont = 0, boldFont = 1, largeFont = 2 };

// ---- The display buffer ----
// The stream of the document being rendered starts at displayBuffer[0] and
// ends at displayEnd. Positions are offsets into it; the buffer grows as an
// item needs room, so an offset stays valid where a pointer might not.
extern std::vector<unsigned char> displayBuffer;
extern size_t displayEnd;
extern bool lineLimitReached;

// ---- Appending items (each returns the position after the item) ----
size_t EmitByte(size_t position, unsigned char byte);
size_t EmitString(size_t position, const char* text);  // the text and its NUL
size_t EmitText(size_t position, const char* text);
size_t EmitPosition(size_t position, int x);
size_t EmitFont(size_t position, int font);
size_t EmitRule(size_t position, int width);
size_t EmitEndOfText(size_t position);

// ---- Walking and listing a stream held anywhere in memory ----
// The item after the one at item, or nullptr when that is at or past end.
const unsigned char* NextItem(const unsigned char* item, const unsigned char* end);
const char* ItemName(unsigned char code);
const char* FontName(unsigned char font);
void DumpItem(const unsigned char* item, long offset);
void DumpStream(const unsigned char* start, const unsigned char* end);

// ---- The render driver ----
// Renders one document (zero-terminated, every line end a carriage return)
// and returns the start of the stream; displayEnd marks its end.
const unsigned char* RenderDocument(const char* text);
