// classic.h -- the classic profile's renderer (private to render/): its
// layout state, the text renderer and line breaking, the tag renderers and
// anchors, as the render driver calls them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/stream_writer.h"

const int kMaxFrames = 20;
const size_t kWordBufferSize = 200;    // a text piece: 199 characters and NUL
const size_t kPendingTextLimit = 999;  // pendingText never holds more

struct HTMLTag;

// The classic renderer's state for one document: what the caller said about
// it, and work areas reused for every anchor so that they keep their capacity.
struct ClassicState {
    explicit ClassicState(const RenderSettings& given) : settings(given) {}
    const RenderSettings& settings;
    std::string anchorName;
    std::string anchorReference;
    std::string anchorJoined;
    std::string anchorCanonical;
    std::string anchorStored;  // the path a link to a file registered under another spelling is written with
};

// One level of indentation: the document's own (frame 0) or an open list.
struct LayoutFrame {
    bool center;       // lines ended while on top are centred
    int font;          // restored after a rule
    int indent;        // left edge of new lines, in pixels
    bool itemOpen;     // a list item is open at this level
    int itemNumber;    // number of the last item of a numbered list
    bool numbered;     // a numbered list
};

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
size_t FlushText(size_t position);
// Appends text to pendingText, flushing first when it would pass its limit.
size_t AppendPending(size_t position, const char* text, size_t length, int width);
const char* NextTextPiece(const char* text, char* word);
size_t RenderText(ClassicState& state, size_t position, HTMLTag* token);
size_t InsertNewLine(size_t position);
bool LineIsEmpty(int line);
void RemoveLineBreak(int line);

// ---- Tag renderers: each takes the write position and returns the new one ----
typedef size_t (*Renderer)(ClassicState& state, size_t position, HTMLTag* token);

size_t RenderBold(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderBreak(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderCenter(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderEmphasis(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderFont(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderHeading1(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderHeading2(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderHeading3(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderRule(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderImage(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderListItem(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderNumberedList(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderUnnumberedList(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderParagraph(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderQuote(ClassicState& state, size_t position, HTMLTag* token);
size_t RenderStrike(ClassicState& state, size_t position, HTMLTag* token);

// ---- Anchors and links ----
size_t RenderAnchor(ClassicState& state, size_t position, HTMLTag* token);
size_t InsertAnchor(ClassicState& state, size_t position, const std::string& name, const std::string& reference);
