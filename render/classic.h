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

// One level of indentation: the document's own (frame 0) or an open list.
struct LayoutFrame {
    bool center;       // lines ended while on top are centred
    int font;          // restored after a rule
    int indent;        // left edge of new lines, in pixels
    bool itemOpen;     // a list item is open at this level
    int itemNumber;    // number of the last item of a numbered list
    bool numbered;     // a numbered list
};

// The layout state of the document being rendered. Kept by the run
// (RenderWork) and reset per document by RenderDocument, except
// lastFlushedWidth, which carries over.
struct ClassicLayout {
    int currentFont = stdFont;
    std::string pendingText;      // text gathered for the current line
    int pendingWidth = 0;
    int penX = 0;
    int lastFlushedWidth = 0;     // width of the text flushed last (centring)
    LayoutFrame frames[kMaxFrames] = {};
    int frameDepth = 0;
    int excessListDepth = 0;      // lists opened beyond the frame stack
};

// The classic renderer's state for one document: what the caller said about
// it, the stream and layout it writes, and work areas reused for every
// anchor so that they keep their capacity.
struct ClassicState {
    ClassicState(const RenderSettings& given, RenderWork& work)
        : settings(given), out(work.stream), layout(*work.layout), parser(work.parser) {}
    const RenderSettings& settings;
    RenderStream& out;
    ClassicLayout& layout;
    HTMLParserState& parser;
    std::string anchorName;
    std::string anchorReference;
    std::string anchorJoined;
    std::string anchorCanonical;
    std::string anchorStored;  // the path a link to a file registered under another spelling is written with
    int namedAnchors = 0;      // named anchors written in this document's stream
};

// Clears the per-document layout state (everything but lastFlushedWidth).
void LayoutReset(ClassicLayout& layout);

int TextWidth(const ClassicLayout& layout, const char* text, size_t count);
size_t FlushText(ClassicState& state, size_t position);
// Appends text to pendingText, flushing first when it would pass its limit.
size_t AppendPending(ClassicState& state, size_t position, const char* text, size_t length, int width);
const char* NextTextPiece(const char* text, char* word);
size_t RenderText(ClassicState& state, size_t position, HTMLTag* token);
size_t InsertNewLine(ClassicState& state, size_t position);
bool LineIsEmpty(const RenderStream& out, int line);
void RemoveLineBreak(RenderStream& out, int line);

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
