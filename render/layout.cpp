// layout.cpp -- font metrics and line breaking: measuring text in the
// handheld's three fonts, gathering words for the current line, wrapping at
// the 160-pixel screen edge, beginning lines (with centring), and the two
// line-table operations that the driver's final pass uses.
#include <cstdio>
#include <cstring>

#include "converter/converter.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

int currentFont = stdFont;
std::string pendingText;
int pendingWidth = 0;
int penX = 0;
int lastFlushedWidth = 0;
size_t lineStarts[kMaxLines];
int lineCount = 0;
LayoutFrame layoutFrames[kMaxFrames];
int frameDepth = 0;
int excessListDepth = 0;
bool lineLimitReached = false;

namespace {

// Advance in pixels of the codes 32 to 127, one row per font id.
const unsigned char kFontWidths[3][96] = {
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

bool layoutIsLetterOrDigit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Characters that may open a word besides letters and digits.
bool layoutOpensWord(unsigned char c) {
    return layoutIsLetterOrDigit(c) || std::strchr("([<{\"'", c) != nullptr;
}

// Characters that a word carries on with.
bool layoutInWord(unsigned char c) {
    return layoutIsLetterOrDigit(c) || std::strchr("()[]<>{}.!;,\"'", c) != nullptr;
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
    const unsigned char* widths = kFontWidths[font];
    int width = 0;
    for (size_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        width += (c >= 32 && c <= 127) ? widths[c - 32] : widths['W' - 32];
    }
    return width;
}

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
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    size_t length = 0;
    const size_t limit = kWordBufferSize - 1;
    if (layoutOpensWord(*c)) {
        while (length < limit && *c != 0 && layoutInWord(*c)) word[length++] = static_cast<char>(*c++);
    } else {
        while (length < limit && *c != 0 && !layoutIsLetterOrDigit(*c))
            word[length++] = static_cast<char>(*c++);
    }
    word[length] = '\0';
    return reinterpret_cast<const char*>(c);
}

size_t RenderText(size_t position, HTMLTag* token) {
    const char* text = static_cast<const char*>(token->data);
    if (text == nullptr) return position;
    char word[kWordBufferSize];
    while (*text != '\0') {
        text = NextTextPiece(text, word);
        const char* piece = word;
        const LayoutFrame& frame = layoutFrames[frameDepth];
        if (penX == frame.indent && pendingWidth == 0) {
            while (*piece == ' ' || *piece == '\t') ++piece;
            if (*piece == '\0') continue;
        }
        size_t length = std::strlen(piece);
        int width = TextWidth(piece, length);
        if (penX + pendingWidth + width > kScreenWidth) {
            position = InsertNewLine(position);
            penX = layoutFrames[frameDepth].indent;
        }
        position = AppendPending(position, piece, length, width);
    }
    return position;
}

size_t InsertNewLine(size_t position) {
    position = FlushText(position);
    if (lineCount >= kMaxLines) {
        if (!lineLimitReached) {
            std::printf("This document contains more than %d lines.\n"
                        "The rest of the document will be skipped.\n\n",
                        kMaxLines);
            lineLimitReached = true;
        }
        return position;
    }
    const LayoutFrame& frame = layoutFrames[frameDepth];
    if (lineCount > 0 && frame.center) layoutCenterLastLine(position);
    lineStarts[lineCount++] = position;
    position = EmitByte(position, ITEM_NEWLINE);
    position = EmitPosition(position, frame.indent);
    penX = frame.indent;
    return position;
}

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
