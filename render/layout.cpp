// layout.cpp -- font metrics and line breaking: measuring text in the
// handheld's three fonts, gathering words for the current line, wrapping at
// the 160-pixel screen edge, beginning lines (with centring), and the two
// line-table operations that the driver's final pass uses.
#include <cstdio>
#include <cstring>

#include "common/common.h"
#include "render/classic.h"
#include "tokenizer/tokenizer.h"

namespace {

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
// piece's width by the given row of font widths to *width on the way.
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

// Shifts every ITEM_POSITION of the line that is ending so that its last
// flushed run stands in the middle of the screen.
void layoutCenterLastLine(ClassicState& state, size_t position) {
    RenderStream& out = state.out;
    const unsigned char* end = out.bytes.data() + position;
    const unsigned char* item = out.bytes.data() + out.lineStarts[out.lineCount - 1];
    if (item >= end) return;
    item = NextItem(item, end);
    while (item != nullptr && *item == ITEM_NEWLINE) item = NextItem(item, end);
    if (item == nullptr) return;
    if (*item != ITEM_POSITION) {
        ReportMessage("InsertNewLine() -- Whoops ... that's not an ITEM_POSITION!");
        ReportQuoted("It's a ", ItemName(*item));
        return;
    }
    int shift = (kScreenWidth - state.layout.lastFlushedWidth) / 2;
    for (; item != nullptr && *item != ITEM_NEWLINE; item = NextItem(item, end)) {
        if (*item != ITEM_POSITION || item + 1 >= end) continue;
        unsigned char& operand = out.bytes[static_cast<size_t>(item + 1 - out.bytes.data())];
        operand = static_cast<unsigned char>((operand + shift) & 0xFF);
    }
}

}  // namespace

void LayoutReset(ClassicLayout& layout) {
    layout.currentFont = stdFont;
    if (layout.pendingText.capacity() < kPendingTextLimit + 1) layout.pendingText.reserve(kPendingTextLimit + 1);
    layout.pendingText.clear();
    layout.pendingWidth = 0;
    layout.penX = 0;
    layout.frameDepth = 0;
    layout.excessListDepth = 0;
    layout.frames[0] = LayoutFrame{false, stdFont, 0, false, 0, false};
}

int TextWidth(const ClassicLayout& layout, const char* text, size_t count) {
    if (layout.currentFont < 0 || layout.currentFont > 2) {
        std::printf("Unknown font ID %d\n", layout.currentFont);
        return 0;
    }
    return FontTextWidth(layout.currentFont, text, count);
}

size_t FlushText(ClassicState& state, size_t position) {
    ClassicLayout& layout = state.layout;
    if (layout.pendingText.empty()) return position;
    position = EmitText(state.out, position, layout.pendingText.c_str());
    layout.lastFlushedWidth = layout.pendingWidth;
    layout.penX += layout.pendingWidth;
    layout.pendingText.clear();
    layout.pendingWidth = 0;
    return position;
}

size_t AppendPending(ClassicState& state, size_t position, const char* text, size_t length, int width) {
    ClassicLayout& layout = state.layout;
    if (layout.pendingText.size() + length > kPendingTextLimit) position = FlushText(state, position);
    layout.pendingText.append(text, length);
    layout.pendingWidth += width;
    return position;
}

const char* NextTextPiece(const char* text, char* word) {
    int width = 0;
    const char* end = layoutPieceEnd(text, FontWidths(stdFont), &width);
    std::memcpy(word, text, static_cast<size_t>(end - text));
    word[end - text] = '\0';
    return end;
}

size_t RenderText(ClassicState& state, size_t position, HTMLTag* token) {
    ClassicLayout& layout = state.layout;
    const char* text = static_cast<const char*>(token->data);
    if (text == nullptr) return position;
    // Pieces are found and measured in one scan where they stand in the
    // token's text. Neighbouring pieces of one line are appended to
    // pendingText together (run, of runLength bytes); their widths are
    // counted in pendingWidth at once.
    const bool fontKnown = layout.currentFont >= stdFont && layout.currentFont <= largeFont;
    const unsigned char* widths = FontWidths(fontKnown ? layout.currentFont : stdFont);
    const char* run = text;
    size_t runLength = 0;
    while (*text != '\0') {
        const char* found = text;
        int width = 0;
        text = layoutPieceEnd(text, widths, &width);
        const char* piece = found;
        const LayoutFrame& frame = layout.frames[layout.frameDepth];
        if (layout.penX == frame.indent && layout.pendingWidth == 0) {
            while (piece < text && (*piece == ' ' || *piece == '\t')) ++piece;
            if (piece == text) continue;
        }
        size_t length = static_cast<size_t>(text - piece);
        // Measured again when leading blanks were dropped, and by TextWidth,
        // which reports it, for a font id that has no widths.
        if (piece != found || !fontKnown) width = TextWidth(layout, piece, length);
        if (layout.penX + layout.pendingWidth + width > kScreenWidth) {
            layout.pendingText.append(run, runLength);
            runLength = 0;
            position = InsertNewLine(state, position);
            layout.penX = layout.frames[layout.frameDepth].indent;
        }
        if (run + runLength != piece) {
            layout.pendingText.append(run, runLength);
            runLength = 0;
        }
        if (layout.pendingText.size() + runLength + length > kPendingTextLimit) {
            // as AppendPending: a pendingText that the piece would overfill is flushed first
            layout.pendingText.append(run, runLength);
            runLength = 0;
            position = FlushText(state, position);
        }
        if (runLength == 0) run = piece;
        runLength += length;
        layout.pendingWidth += width;
    }
    layout.pendingText.append(run, runLength);
    return position;
}

size_t InsertNewLine(ClassicState& state, size_t position) {
    position = FlushText(state, position);
    ClassicLayout& layout = state.layout;
    const LayoutFrame& frame = layout.frames[layout.frameDepth];
    if (state.out.lineCount > 0 && frame.center) layoutCenterLastLine(state, position);
    position = StreamBeginLine(state.out, position, frame.indent);
    layout.penX = frame.indent;
    return position;
}

bool LineIsEmpty(const RenderStream& out, int line) {
    const unsigned char* end = out.bytes.data() + out.end;
    const unsigned char* item = out.bytes.data() + out.lineStarts[line];
    if (item >= end) return true;
    for (item = NextItem(item, end); item != nullptr; item = NextItem(item, end)) {
        if (*item == ITEM_NEWLINE || *item == ITEM_EOT) break;
        if (*item == ITEM_TEXT) return false;
    }
    return true;
}

void RemoveLineBreak(RenderStream& out, int line) {
    size_t at = out.lineStarts[line];
    if (at >= out.end) return;
    unsigned char* data = out.bytes.data();
    std::memmove(data + at, data + at + 1, out.end - at - 1);
    --out.end;
    for (int i = line; i + 1 < out.lineCount; ++i) out.lineStarts[i] = out.lineStarts[i + 1] - 1;
    --out.lineCount;
}
