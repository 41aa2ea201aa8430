// draw.cpp -- lays a rendered-item stream out the way the handheld's viewer
// does: lines one below the other, each as tall as the tallest font in effect
// on it, text runs at the pen with their widths from the converter's font
// tables, rules, decorations, links and named anchors.
//
// The stream is walked with the renderer's own NextItem. Every item is checked
// to be whole before it is used, so a damaged stream is drawn up to the first
// item that is not.
#include <algorithm>
#include <cstring>
#include <string>

#include "preview/preview.h"
#include "render/stream_format.h"

namespace {

// Longest link text kept for the list of broken links.
const size_t kLinkTextLimit = 120;

// The walk's state: the pen and what the following text is drawn with.
struct DrawState {
    PreviewDrawing* drawing;
    const unsigned char* stream;
    int font = stdFont;
    bool underline = false;
    bool strike = false;
    int penX = 0;
    int link = -1;           // the link running, or -1
    size_t linkLine = 0;     // line of the link's last text, plus one (0: none yet)
};

// The line being drawn; a stream that does not begin with ITEM_NEWLINE
// begins its first line anyway.
PreviewLine& drawLine(DrawState& state) {
    std::vector<PreviewLine>& lines = state.drawing->lines;
    if (lines.empty()) {
        PreviewLine line;
        line.height = FontLineHeight(state.font);
        line.firstPiece = state.drawing->pieces.size();
        lines.push_back(line);
    }
    return lines.back();
}

void drawNewLine(DrawState& state) {
    std::vector<PreviewLine>& lines = state.drawing->lines;
    PreviewLine line;
    line.top = lines.empty() ? 0 : lines.back().top + lines.back().height;
    line.height = FontLineHeight(state.font);
    line.firstPiece = state.drawing->pieces.size();
    lines.push_back(line);
    state.penX = 0;
}

void drawPiece(DrawState& state, const PreviewPiece& piece) {
    PreviewLine& line = drawLine(state);
    int right = piece.x + piece.width;
    if (right > line.right) line.right = right;
    if (right > state.drawing->widest) state.drawing->widest = right;
    state.drawing->pieces.push_back(piece);
    line.pieceCount++;
}

void drawText(DrawState& state, const char* text, size_t length) {
    if (length == 0) return;
    PreviewPiece piece;
    piece.kind = PREVIEW_TEXT;
    piece.x = state.penX;
    piece.width = FontTextWidth(state.font, text, length);
    piece.font = state.font;
    piece.underline = state.underline;
    piece.strike = state.strike;
    piece.link = state.link;
    piece.text = static_cast<size_t>(reinterpret_cast<const unsigned char*>(text) - state.stream);
    piece.length = length;
    drawPiece(state, piece);
    state.penX += piece.width;
    if (state.link >= 0) {
        PreviewLink& link = state.drawing->links[static_cast<size_t>(state.link)];
        size_t line = state.drawing->lines.size();
        if (!link.text.empty() && line != state.linkLine) link.text += ' ';
        state.linkLine = line;
        if (link.text.size() < kLinkTextLimit)
            link.text.append(text, std::min(length, kLinkTextLimit - link.text.size()));
    }
}

void drawAnchor(DrawState& state, const char* name, const char* href) {
    if (*name != '\0') {
        std::string id;
        for (const char* c = name; *c != '\0'; ++c)
            if (*c != '"' && *c != '\'') id += *c;
        PreviewPiece piece;
        piece.kind = PREVIEW_TARGET;
        piece.x = state.penX;
        piece.anchor = static_cast<int>(state.drawing->anchors.size());
        state.drawing->anchors.push_back(std::move(id));
        drawPiece(state, piece);
    }
    // Any anchor ends the link that runs; one with an href starts the next.
    state.link = -1;
    if (*href != '\0') {
        PreviewLink link;
        link.href = href;
        state.drawing->links.push_back(std::move(link));
        state.link = static_cast<int>(state.drawing->links.size()) - 1;
        state.linkLine = 0;
    }
}

// How many NUL-terminated strings end inside [from, to).
int drawStringsEnding(const unsigned char* from, const unsigned char* to) {
    int count = 0;
    for (const unsigned char* c = from; c < to; ++c)
        if (*c == 0) ++count;
    return count;
}

// Whether the item at item, which NextItem says ends at itemEnd, is whole.
// Returns "" when it is, else what is wrong with it.
const char* drawItemFault(const unsigned char* item, const unsigned char* itemEnd) {
    switch (*item) {
        case ITEM_ANCHOR:
            return drawStringsEnding(item + 1, itemEnd) == 2 ? "" : "unterminated anchor string";
        case ITEM_TEXT:
            return drawStringsEnding(item + 1, itemEnd) == 1 ? "" : "unterminated text";
        case ITEM_FONT: case ITEM_UNDERLINE: case ITEM_POSITION: case ITEM_HR:
        case ITEM_STRIKETHROUGH:
            return itemEnd - item == 2 ? "" : "item cut off by the end of the stream";
        default:
            return "";
    }
}

bool drawDamage(PreviewDrawing& drawing, size_t offset, const std::string& what) {
    drawing.damaged = true;
    drawing.damageOffset = offset;
    drawing.damage = what;
    return false;
}

}  // namespace

int PreviewScreens(int height) { return (height + kPreviewScreen - 1) / kPreviewScreen; }

namespace {

// Emptied, keeping the storage of the arrays for the next record.
void drawReset(PreviewDrawing& drawing) {
    drawing.lines.clear();
    drawing.pieces.clear();
    drawing.links.clear();
    drawing.anchors.clear();
    drawing.lineCount = 0;
    drawing.height = drawing.widest = 0;
    drawing.damaged = false;
    drawing.damageOffset = 0;
    drawing.damage.clear();
}

// A change of font, which makes the line as high as the font needs; false
// (the record damaged) for a font the handheld does not have.
bool drawFont(DrawState& state, size_t offset, unsigned char font) {
    int height = FontLineHeight(font);
    if (height == 0) {
        drawDamage(*state.drawing, offset, "unknown font id " + std::to_string(font));
        return false;
    }
    state.font = font;
    PreviewLine& line = drawLine(state);
    if (height > line.height) line.height = height;
    return true;
}

void drawRule(DrawState& state, unsigned char width) {
    PreviewPiece rule;
    rule.kind = PREVIEW_RULE;
    rule.x = state.penX;
    rule.width = width;
    rule.link = state.link;
    drawPiece(state, rule);
}

// Draws one whole item; next is the item after it (nullptr for the last).
// Returns where the drawing goes on: nullptr when it stops (at ITEM_EOT,
// whole then set, or at damage).
const unsigned char* drawItem(DrawState& state, const unsigned char* item, const unsigned char* next,
                              const unsigned char* end, bool& whole) {
    PreviewDrawing& drawing = *state.drawing;
    size_t offset = static_cast<size_t>(item - state.stream);
    const char* operand = reinterpret_cast<const char*>(item + 1);
    switch (*item) {
        case ITEM_NEWLINE: drawNewLine(state); break;
        case ITEM_POSITION: state.penX = item[1]; break;
        case ITEM_TEXT:
            drawText(state, operand, next != nullptr ? static_cast<size_t>(next - item) - 2 : std::strlen(operand));
            break;
        case ITEM_UNDERLINE: state.underline = item[1] != 0; break;
        case ITEM_STRIKETHROUGH: state.strike = item[1] != 0; break;
        case ITEM_FONT:
            if (!drawFont(state, offset, item[1])) return nullptr;
            break;
        case ITEM_HR: drawRule(state, item[1]); break;
        case ITEM_ANCHOR: drawAnchor(state, operand, operand + std::strlen(operand) + 1); break;
        case ITEM_EOT:
            whole = true;
            if (next != nullptr)
                drawDamage(drawing, offset + 1, std::to_string(end - item - 1) + " bytes after ITEM_EOT");
            return nullptr;
        default:
            drawDamage(drawing, offset, "unknown item code " + std::to_string(item[0]));
            return nullptr;
    }
    return next;
}

}  // namespace

bool PreviewDraw(const unsigned char* stream, size_t length, PreviewDrawing& drawing) {
    drawReset(drawing);
    DrawState state;
    state.drawing = &drawing;
    state.stream = stream;
    const unsigned char* end = stream + length;
    bool whole = false;
    const unsigned char* item = length > 0 ? stream : nullptr;
    while (item != nullptr) {
        const unsigned char* next = NextItem(item, end);
        // NextItem ends each string at its first zero byte, so an item that
        // stops short of the end of the stream is whole; only the last one
        // needs a closer look.
        const char* fault = next != nullptr ? "" : drawItemFault(item, end);
        if (*fault != '\0') {
            drawDamage(drawing, static_cast<size_t>(item - stream), fault);
            break;
        }
        item = drawItem(state, item, next, end, whole);
    }
    if (!whole && !drawing.damaged) drawDamage(drawing, length, "the stream ends without ITEM_EOT");
    drawing.lineCount = drawing.lines.size();
    if (!drawing.lines.empty()) drawing.height = drawing.lines.back().top + drawing.lines.back().height;
    return !drawing.damaged;
}
