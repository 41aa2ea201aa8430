// render.h -- lays a document out for the handheld's 160-pixel screen and
// three fonts, and writes it as a rendered-item stream into the display buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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
// Set while rendering when the document passes what one record holds: the
// 501st line was begun (lineLimitReached) or 40000 bytes were in use before a
// token (displayLimitReached). The document is still rendered whole; whoever
// stores it splits it into parts (RenderSplitParts). Both are cleared by
// RenderDocument.
extern bool lineLimitReached;
extern bool displayLimitReached;

// ---- Appending items (each returns the position after the item) ----
size_t EmitByte(size_t position, unsigned char byte);
size_t EmitString(size_t position, const char* text);  // the text and its NUL
size_t EmitBytes(size_t position, const char* bytes, size_t length);  // the bytes alone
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

// ---- Fonts, metrics and the layout state ----
const int kScreenWidth = 160;
const int kMaxLines = 500;
const int kMaxFrames = 20;
const size_t kWordBufferSize = 200;    // a text piece: 199 characters and NUL
const size_t kPendingTextLimit = 999;  // pendingText never holds more

struct HTMLTag;

// One level of indentation: the document's own (frame 0) or an open list.
struct LayoutFrame {
    bool center;       // lines ended while on top are centred
    int font;          // restored after a rule
    int indent;        // left edge of new lines, in pixels
    bool itemOpen;     // a list item is open at this level
    int itemNumber;    // number of the last item of a numbered list
    bool numbered;     // a numbered list
};

// Line height in pixels of a font id (0 for an unknown id).
int FontLineHeight(int font);

// The layout state of the document being rendered. Fixed storage, reset per
// document by RenderDocument (lastFlushedWidth carries over).
extern int currentFont;
extern std::string pendingText;
extern int pendingWidth;
extern int penX;
extern int lastFlushedWidth;
extern std::vector<size_t> lineStarts;  // stream offset of each line's ITEM_NEWLINE
                                        // (lineCount of them are in use)
extern int lineCount;
extern LayoutFrame layoutFrames[kMaxFrames];
extern int frameDepth;
extern int excessListDepth;            // lists opened beyond the frame stack

// Clears the per-document layout state (everything but lastFlushedWidth).
void LayoutReset();

int TextWidth(const char* text, size_t count);
// The width of the first count characters of the text in the given font, as
// TextWidth measures them; 0 for an unknown font id, with nothing printed.
int FontTextWidth(int font, const char* text, size_t count);
// The advance of each of the 256 codes in a font (as FontTextWidth counts
// them; a font id outside 0 to 2 gives the standard font's).
const unsigned char* FontWidths(int font);
size_t FlushText(size_t position);
// Appends text to pendingText, flushing first when it would pass its limit.
size_t AppendPending(size_t position, const char* text, size_t length, int width);
const char* NextTextPiece(const char* text, char* word);
size_t RenderText(size_t position, HTMLTag* token);
size_t InsertNewLine(size_t position);
bool LineIsEmpty(int line);
void RemoveLineBreak(int line);

// ---- Tag renderers: each takes the write position and returns the new one ----
typedef size_t (*Renderer)(size_t position, HTMLTag* token);

size_t RenderBold(size_t position, HTMLTag* token);
size_t RenderBreak(size_t position, HTMLTag* token);
size_t RenderCenter(size_t position, HTMLTag* token);
size_t RenderEmphasis(size_t position, HTMLTag* token);
size_t RenderFont(size_t position, HTMLTag* token);
size_t RenderHeading1(size_t position, HTMLTag* token);
size_t RenderHeading2(size_t position, HTMLTag* token);
size_t RenderHeading3(size_t position, HTMLTag* token);
size_t RenderRule(size_t position, HTMLTag* token);
size_t RenderImage(size_t position, HTMLTag* token);
size_t RenderListItem(size_t position, HTMLTag* token);
size_t RenderNumberedList(size_t position, HTMLTag* token);
size_t RenderUnnumberedList(size_t position, HTMLTag* token);
size_t RenderParagraph(size_t position, HTMLTag* token);
size_t RenderQuote(size_t position, HTMLTag* token);
size_t RenderStrike(size_t position, HTMLTag* token);

// ---- Anchors and links ----
extern int namedAnchorCount;  // named anchors counted in this document (at most 200)
size_t RenderAnchor(size_t position, HTMLTag* token);
size_t InsertAnchor(size_t position, const std::string& name, const std::string& reference);

// ---- The render driver ----
// What the caller tells the renderer about the run.
struct RenderSettings {
    RenderSettings(bool imagesOn = true, std::string name = "<UNKNOWN>")
        : images(imagesOn), documentName(std::move(name)) {}
    bool images;                             // image tags give their label; off: nothing
    std::string documentName;                // the document that warnings name
    bool modern = false;                     // read the page in the modern profile
    bool reader = false;                     // modern profile: the article alone
    std::string selfReference;               // the document's file name as it was
                                             // opened (links to "#name" in it)
};
// The settings of the document being rendered, as RenderDocument got them.
extern RenderSettings renderSettings;

// The modern profile's reading of a page (modern.cpp):
// renders the whole text from the write position and returns the position
// after it. Called by RenderDocument for settings.modern.
size_t ModernRenderBody(size_t position, const char* text, size_t length);

// Renders one document (zero-terminated, every line end a carriage return)
// whole and returns the start of the stream; displayEnd marks its end.
const unsigned char* RenderDocument(const char* text, const RenderSettings& settings = RenderSettings());

// ---- Long documents as parts (parts.cpp) ----
// What one record may hold. A limit of 0 does not apply.
struct PartLimits {
    int lines = kMaxLines;        // lines per part, navigation lines included
    int namedAnchors = 200;       // named anchors per part
    size_t bytes = 40000;         // bytes of a part's stream
};

// Whether a finished stream (ITEM_NEWLINE, ITEM_POSITION first, ITEM_EOT
// last) keeps within the limits as it is.
bool RenderStreamFits(const unsigned char* stream, size_t length, const PartLimits& limits);

// Splits a finished stream into as few parts as the limits allow, cutting
// only where a line begins. Each part is a finished stream of its own: it
// restores the font, underline, strike-through and open link in force at its
// start, closes an open link before its end, and carries navigation lines to
// its neighbours ("<< Part k-1 of n", "Part k+1 of n >>"), whose references
// are path for part 1 and path "/k" for part k. A line that does not fit a
// part on its own becomes a part of its own. One part is the stream itself.
std::vector<std::string> RenderSplitParts(const unsigned char* stream, size_t length,
                                          const PartLimits& limits, const std::string& path);

// The reference of part k (1-based) of the document stored under path.
std::string RenderPartReference(const std::string& path, size_t part);
