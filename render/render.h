// render.h -- lays a document out for the handheld's 160-pixel screen and
// three fonts, and writes it as a rendered-item stream into the display
// buffer: the entry points of the renderer and of the cutting into parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/stream_format.h"
#include "tokenizer/tokenizer.h"

struct LinkRegistry;
struct LinkContext;

// ---- The display buffer ----
// The stream of the document being rendered and its line table: storage
// that a run reuses for every document, so that it keeps its capacity.
// Positions are offsets into bytes; the buffer grows as an item needs room,
// so an offset stays valid where a pointer might not.
struct RenderStream {
    std::vector<unsigned char> bytes;  // the stream: bytes[0] to bytes[end]
    size_t end = 0;
    std::vector<size_t> lineStarts;    // offset of each line's ITEM_NEWLINE
    int lineCount = 0;                 // lines of lineStarts in use
    // Set while rendering when the document passes what one record holds:
    // the 501st line was begun (lineLimitReached), or kMaxStreamBytes were
    // in use before a token or more than that at its end
    // (displayLimitReached). The document is still rendered whole; whoever
    // stores it splits it into parts (RenderSplitParts). Both are cleared by
    // RenderDocument.
    bool lineLimitReached = false;
    bool displayLimitReached = false;
};

struct ClassicLayout;

// What the renderer keeps from one document to the next of a run: the
// stream's storage, the classic layout (whose width of the text flushed last
// carries over into the next document) and the classic reading (whose
// "after a line break" carries over likewise). Whoever renders owns one.
struct RenderWork {
    RenderWork();
    ~RenderWork();
    RenderWork(const RenderWork&) = delete;
    RenderWork& operator=(const RenderWork&) = delete;
    RenderStream stream;
    std::unique_ptr<ClassicLayout> layout;
    HTMLParserState parser;
};

const int kMaxLines = 500;             // lines of one record's stream
const size_t kMaxStreamBytes = 40000;  // bytes of one record's stream
const int kMaxNamedAnchors = 200;      // named anchors of one record's stream

// ---- The render driver ----
// What the caller tells the renderer about the run.
struct RenderSettings {
    RenderSettings(bool imagesOn = true, std::string name = "<UNKNOWN>")
        : images(imagesOn), documentName(std::move(name)) {}
    bool images;                             // image tags give their label; off: nothing
    std::string documentName;                // the document that warnings name
    bool modern = false;                     // read the page in the modern profile
    bool reader = false;                     // modern profile: the article alone
    bool xhtml = false;                      // modern profile: read as XHTML (a book's chapter)
    bool utf8 = false;                       // the page declared UTF-8: its bytes above 127 are decoded
    std::string selfReference;               // the document's file name as it was
                                             // opened (links to "#name" in it)
    // Where the links kept are registered, and the document as registering
    // them needs it (the directory they are joined to, the title their
    // entries carry, how far they are followed); with none, a registry of
    // the document's own and a context with no directory and no title.
    LinkRegistry* links = nullptr;
    const LinkContext* linkContext = nullptr;
    // Modern profile: when set, decides every link instead of the registry:
    // the reference a link's href is written with, or "" to keep its label
    // as text (pages from the web, whose links lead to addresses).
    std::function<std::string(const std::string& href)> resolveLink;
};

// Renders one document (zero-terminated, every line end a carriage return)
// whole into work.stream and returns the start of the stream; work.stream.end
// marks its end.
const unsigned char* RenderDocument(RenderWork& work, const char* text,
                                    const RenderSettings& settings = RenderSettings());

// ---- Long documents as parts (parts.cpp) ----
// What one record may hold. A limit of 0 does not apply.
struct PartLimits {
    int lines = kMaxLines;                 // lines per part, navigation lines included
    int namedAnchors = kMaxNamedAnchors;   // named anchors per part
    size_t bytes = kMaxStreamBytes;        // bytes of a part's stream
    // The bytes a link to a named place (its href, as the stream holds it)
    // may still gain once the parts of every document are known, when this
    // document is stored in at most ownParts parts; none when empty.
    std::function<size_t(const std::string& href, size_t ownParts)> linkRoom;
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

// A link shown on a line: its reference and its text.
struct RenderLink {
    std::string reference;
    std::string text;
};
// The items of one line holding the links, " | " between them (ITEM_NEWLINE,
// ITEM_POSITION 0, then each link's ITEM_ANCHOR, ITEM_TEXT and closing
// ITEM_ANCHOR).
std::string RenderLinkLine(const std::vector<RenderLink>& links);
