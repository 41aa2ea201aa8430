// stream_format.h -- the rendered-item stream as its readers see it: item
// codes, font ids and their metrics, stepping over items and listing them.
// Below the renderers and the database tools: read by both, and by leafview.
#pragma once

#include <cstddef>

// Item codes of the rendered-item stream.
enum ItemCode {
    ITEM_NULL = 0, ITEM_ANCHOR = 1, ITEM_EOT = 2, ITEM_FONT = 3, ITEM_UNDERLINE = 4,
    ITEM_NEWLINE = 5, ITEM_POSITION = 6, ITEM_TEXT = 7, ITEM_HR = 8, ITEM_STRIKETHROUGH = 9
};

// Font ids (the operand of ITEM_FONT).
enum FontId { stdFont = 0, boldFont = 1, largeFont = 2 };

const int kScreenWidth = 160;

// ---- Walking and listing a stream held anywhere in memory ----
// The item after the one at item, or nullptr when that is at or past end.
const unsigned char* NextItem(const unsigned char* item, const unsigned char* end);
const char* ItemName(unsigned char code);
const char* FontName(unsigned char font);
void DumpItem(const unsigned char* item, long offset);
void DumpStream(const unsigned char* start, const unsigned char* end);

// ---- Font metrics ----
// Line height in pixels of a font id (0 for an unknown id).
int FontLineHeight(int font);
// The width of the first count characters of the text in the given font;
// 0 for an unknown font id, with nothing printed.
int FontTextWidth(int font, const char* text, size_t count);
// The advance of each of the 256 codes in a font (as FontTextWidth counts
// them; a font id outside 0 to 2 gives the standard font's).
const unsigned char* FontWidths(int font);
