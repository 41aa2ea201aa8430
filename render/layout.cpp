// layout.cpp -- font metrics and line breaking: measuring text in the
// handheld's three fonts, gathering words for the current line, wrapping at
// the 160-pixel screen edge, beginning lines (with centring), and the two
// line-table operations that the driver's final pass uses.
#include <cstdio>
#include <cstring>

#include "common/common.h"
#include "render/classic.h"
#include "tokenizer/tokenizer.h"

int currentFont = stdFont;
std::string pendingText;
int pendingWidth = 0;
int penX = 0;
int lastFlushedWidth = 0;
std::vector<size_t> lineStarts;
int lineCount = 0;
LayoutFrame layoutFrames[kMaxFrames];
int frameDepth = 0;
int excessListDepth = 0;
bool lineLimitReached = false;
bool displayLimitReached = false;

namespace {

// Advance in pixels of the codes 32 to 127, one row per font id.
constexpr unsigned char kFontWidths[3][96] = {
    {// stdFont
     2, 2, 4, 8, 6, 8, 7, 2, 4, 4, 6, 6, 3, 4, 2, 5,
     5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 3, 6, 6, 6, 5,
     8, 5, 5, 5, 6, 4, 4, 6, 6, 2, 4, 6, 5, 8, 6, 7,
     5, 7, 5, 5, 6, 6, 6, 8, 6, 6, 6, 3, 5, 3, 6, 4,
     3, 5, 5, 4, 5, 5, 4, 5, 5, 2, 3, 5, 2, 8, 5, 5,
     5, 5, 4, 4, 4, 5, 5, 6, 6, 6, 4, 4, 2, 4, 7, 5},
    {// boldFont
     2, 3, 6, 10, 6, 13, 9, 3, 5, 5, 6, 6, 3, 5, 3, 6,
     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 6, 6, 6, 6,
     10, 7, 7, 6, 7, 5, 5, 8, 8, 3, 5, 7, 6, 10, 7, 8,
     7, 8, 8, 6, 7, 7, 8, 11, 7, 7, 7, 4, 6, 4, 6, 5,
     4, 6, 6, 5, 6, 6, 5, 6, 6, 3, 4, 6, 3, 9, 6, 6,
     6, 6, 5, 5, 6, 6, 6, 9, 6, 6, 5, 5, 3, 5, 7, 5},
    {// largeFont
     4, 2, 4, 9, 6, 11, 8, 2, 4, 4, 6, 8, 3, 4, 2, 5,
     7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2, 3, 7, 7, 7, 5,
     11, 9, 6, 7, 7, 6, 6, 8, 7, 3, 4, 7, 5, 10, 7, 8,
     6, 8, 6, 5, 6, 7, 7, 11, 7, 6, 5, 3, 5, 3, 6, 6,
     3, 6, 7, 6, 7, 7, 4, 7, 6, 3, 3, 6, 2, 10, 7, 7,
     7, 7, 4, 5, 4, 7, 6, 10, 6, 7, 6, 4, 2, 4, 7, 5},
};

const int kLineHeights[3] = {11, 11, 14};

// The widths of all 256 codes, one row per font: codes outside 32 to 127
// are as wide as "W".
struct LayoutWidths {
    unsigned char of[3][256] = {};
    constexpr LayoutWidths() {
        for (int font = 0; font < 3; ++font) {
            for (int c = 0; c < 256; ++c)
                of[font][c] = kFontWidths[font][(c >= 32 && c <= 127 ? c : 'W') - 32];
        }
    }
};
constexpr LayoutWidths kWidths;

// Character classes of the text pieces, one table look-up per character.
enum : unsigned char {
    kLetterOrDigit = 1,  // letters A to Z, a to z and digits
    kOpensWord = 2,      // may open a word: a letter or digit, or one of ([<{"'
    kInWord = 4,         // a word carries on with it: a letter or digit, or one of ()[]<>{}.!;,"'
};

struct LayoutClasses {
    unsigned char of[256] = {};
    constexpr LayoutClasses() {
        for (int c = 0; c < 256; ++c) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                of[c] = kLetterOrDigit | kOpensWord | kInWord;
        }
        for (const char* c = "([<{\"'"; *c; ++c) of[static_cast<unsigned char>(*c)] |= kOpensWord;
        for (const char* c = "()[]<>{}.!;,\"'"; *c; ++c) of[static_cast<unsigned char>(*c)] |= kInWord;
    }
};
constexpr LayoutClasses kClasses;

// The end of the piece that NextTextPiece would copy from text: a word, or a
// run of separators, of at most kWordBufferSize - 1 characters. Adds the
// piece's width by the given row of kWidths to *width on the way.
const char* layoutPieceEnd(const char* text, const unsigned char* widths, int* width) {
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    const size_t limit = kWordBufferSize - 1;
    size_t length = 0;
    if (kClasses.of[c[0]] & kOpensWord) {
        for (; length < limit && (kClasses.of[c[length]] & kInWord); ++length) *width += widths[c[length]];
    } else {
        for (; length < limit && c[length] != 0 && !(kClasses.of[c[length]] & kLetterOrDigit); ++length)
            *width += widths[c[length]];
    }
    return text + length;
}

const unsigned char* layoutStreamEnd(size_t position) { return displayBuffer.data() + position; }

// Shifts every ITEM_POSITION of the line that is ending so that its last
// flushed run stands in the middle of the screen.
void layoutCenterLastLine(size_t position) {
    const unsigned char* end = layoutStreamEnd(position);
    const unsigned char* item = displayBuffer.data() + lineStarts[lineCount - 1];
    if (item >= end) return;
    item = NextItem(item, end);
    while (item != nullptr && *item == ITEM_NEWLINE) item = NextItem(item, end);
    if (item == nullptr) return;
    if (*item != ITEM_POSITION) {
        ReportMessage("InsertNewLine() -- Whoops ... that's not an ITEM_POSITION!");
        ReportQuoted("It's a ", ItemName(*item));
        return;
    }
    int shift = (kScreenWidth - lastFlushedWidth) / 2;
    for (; item != nullptr && *item != ITEM_NEWLINE; item = NextItem(item, end)) {
        if (*item != ITEM_POSITION || item + 1 >= end) continue;
        unsigned char& operand = displayBuffer[static_cast<size_t>(item + 1 - displayBuffer.data())];
        operand = static_cast<unsigned char>((operand + shift) & 0xFF);
    }
}

}  // namespace

int FontLineHeight(int font) { return font >= 0 && font < 3 ? kLineHeights[font] : 0; }

void LayoutReset() {
    currentFont = stdFont;
    if (pendingText.capacity() < kPendingTextLimit + 1) pendingText.reserve(kPendingTextLimit + 1);
    pendingText.clear();
    pendingWidth = 0;
    penX = 0;
    lineCount = 0;
    frameDepth = 0;
    excessListDepth = 0;
    layoutFrames[0] = LayoutFrame{false, stdFont, 0, false, 0, false};
}

int FontTextWidth(int font, const char* text, size_t count) {
    if (font < 0 || font > 2) return 0;
    const unsigned char* widths = kWidths.of[font];
    int width = 0;
    for (size_t i = 0; i < count; ++i) width += widths[static_cast<unsigned char>(text[i])];
    return width;
}

const unsigned char* FontWidths(int font) { return kWidths.of[font >= 0 && font <= 2 ? font : stdFont]; }

int TextWidth(const char* text, size_t count) {
    if (currentFont < 0 || currentFont > 2) {
        std::printf("Unknown font ID %d\n", currentFont);
        return 0;
    }
    return FontTextWidth(currentFont, text, count);
}

size_t FlushText(size_t position) {
    if (pendingText.empty()) return position;
    position = EmitText(position, pendingText.c_str());
    lastFlushedWidth = pendingWidth;
    penX += pendingWidth;
    pendingText.clear();
    pendingWidth = 0;
    return position;
}

size_t AppendPending(size_t position, const char* text, size_t length, int width) {
    if (pendingText.size() + length > kPendingTextLimit) position = FlushText(position);
    pendingText.append(text, length);
    pendingWidth += width;
    return position;
}

const char* NextTextPiece(const char* text, char* word) {
    int width = 0;
    const char* end = layoutPieceEnd(text, kWidths.of[stdFont], &width);
    std::memcpy(word, text, static_cast<size_t>(end - text));
    word[end - text] = '\0';
    return end;
}

size_t RenderText(ClassicState&, size_t position, HTMLTag* token) {
    const char* text = static_cast<const char*>(token->data);
    if (text == nullptr) return position;
    // Pieces are found and measured in one scan where they stand in the
    // token's text. Neighbouring pieces of one line are appended to
    // pendingText together (run, of runLength bytes); their widths are
    // counted in pendingWidth at once.
    const bool fontKnown = currentFont >= stdFont && currentFont <= largeFont;
    const unsigned char* widths = kWidths.of[fontKnown ? currentFont : stdFont];
    const char* run = text;
    size_t runLength = 0;
    while (*text != '\0') {
        const char* found = text;
        int width = 0;
        text = layoutPieceEnd(text, widths, &width);
        const char* piece = found;
        const LayoutFrame& frame = layoutFrames[frameDepth];
        if (penX == frame.indent && pendingWidth == 0) {
            while (piece < text && (*piece == ' ' || *piece == '\t')) ++piece;
            if (piece == text) continue;
        }
        size_t length = static_cast<size_t>(text - piece);
        // Measured again when leading blanks were dropped, and by TextWidth,
        // which reports it, for a font id that has no widths.
        if (piece != found || !fontKnown) width = TextWidth(piece, length);
        if (penX + pendingWidth + width > kScreenWidth) {
            pendingText.append(run, runLength);
            runLength = 0;
            position = InsertNewLine(position);
            penX = layoutFrames[frameDepth].indent;
        }
        if (run + runLength != piece) {
            pendingText.append(run, runLength);
            runLength = 0;
        }
        if (pendingText.size() + runLength + length > kPendingTextLimit) {
            // as AppendPending: a pendingText that the piece would overfill is flushed first
            pendingText.append(run, runLength);
            runLength = 0;
            position = FlushText(position);
        }
        if (runLength == 0) run = piece;
        runLength += length;
        pendingWidth += width;
    }
    pendingText.append(run, runLength);
    return position;
}

size_t InsertNewLine(size_t position) {
    position = FlushText(position);
    const LayoutFrame& frame = layoutFrames[frameDepth];
    if (lineCount > 0 && frame.center) layoutCenterLastLine(position);
    position = StreamBeginLine(position, frame.indent);
    penX = frame.indent;
    return position;
}

size_t StreamBeginLine(size_t position, int x) {
    // Past 500 lines the document no longer fits one record; it goes on
    // and is stored as parts.
    if (lineCount >= kMaxLines) lineLimitReached = true;
    if (static_cast<size_t>(lineCount) >= lineStarts.size())
        lineStarts.resize(lineStarts.empty() ? kMaxLines : 2 * lineStarts.size());
    lineStarts[static_cast<size_t>(lineCount++)] = position;
    position = EmitByte(position, ITEM_NEWLINE);
    return EmitPosition(position, x);
}

int StreamLineCount() { return lineCount; }

bool LineIsEmpty(int line) {
    const unsigned char* end = layoutStreamEnd(displayEnd);
    const unsigned char* item = displayBuffer.data() + lineStarts[line];
    if (item >= end) return true;
    for (item = NextItem(item, end); item != nullptr; item = NextItem(item, end)) {
        if (*item == ITEM_NEWLINE || *item == ITEM_EOT) break;
        if (*item == ITEM_TEXT) return false;
    }
    return true;
}

void RemoveLineBreak(int line) {
    size_t at = lineStarts[line];
    if (at >= displayEnd) return;
    unsigned char* data = displayBuffer.data();
    std::memmove(data + at, data + at + 1, displayEnd - at - 1);
    --displayEnd;
    for (int i = line; i + 1 < lineCount; ++i) lineStarts[i] = lineStarts[i + 1] - 1;
    --lineCount;
}
