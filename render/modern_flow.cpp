// modern_flow.cpp -- the modern renderer's text flow: words gathered
// between the places where a line may break (a collapsed blank, or after a
// hyphen), whatever tags fall inside them, placed on the current line (a
// word wider than a whole line broken at its joints, or where the edge
// falls), and lines written into the stream with their style switches
// written lazily.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/modern_state.h"
#include "render/render.h"
#include "render/stream_writer.h"

const Style& modernStyle(const ModernState& s) {
    static const Style plain;
    return s.open.empty() ? plain : s.open.back().style;
}

int modernIndent(const ModernState& s) { return s.open.empty() ? 0 : s.open.back().indent; }

bool modernBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// ---- Writing lines into the stream ----

namespace {

size_t flowSwitch(RenderStream& out, size_t position, unsigned char code, bool on) {
    position = EmitByte(out, position, code);
    return EmitByte(out, position, on ? 1 : 0);
}

// Text of neighbouring atoms in one style goes into one ITEM_TEXT, written
// straight into the stream: stream.textOpen is set while its NUL is still due.
size_t flowCloseText(RenderStream& out, StreamStyle& stream, size_t position) {
    if (!stream.textOpen) return position;
    stream.textOpen = false;
    return EmitByte(out, position, 0);
}

// Begins a line of the stream at x. The driver has begun the first line at
// 0; the page's first line of content goes into it.
void flowBeginStreamLine(ModernState& s, int x) {
    if (!s.flow.wroteLine && StreamLineCount(s.out) == 1) {
        if (x != 0) s.position = EmitPosition(s.out, s.position, x);
        return;
    }
    s.position = StreamBeginLine(s.out, s.position, x);
}

// Text in the atom's style: the switches that differ go first.
size_t flowWriteText(RenderStream& out, StreamStyle& stream, size_t position, const Atom& atom, const char* text) {
    if (atom.font != stream.font || atom.underline != stream.underline || atom.strike != stream.strike) {
        position = flowCloseText(out, stream, position);
        if (atom.font != stream.font) position = EmitFont(out, position, atom.font);
        if (atom.underline != stream.underline) position = flowSwitch(out, position, ITEM_UNDERLINE, atom.underline);
        if (atom.strike != stream.strike) position = flowSwitch(out, position, ITEM_STRIKETHROUGH, atom.strike);
        stream.font = atom.font;
        stream.underline = atom.underline;
        stream.strike = atom.strike;
    }
    if (!stream.textOpen) {
        position = EmitByte(out, position, ITEM_TEXT);
        stream.textOpen = true;
    }
    return EmitBytes(out, position, text, atom.length);
}

// The atoms of a line, its positions moved right by shift.
size_t flowWriteAtoms(RenderStream& out, StreamStyle& stream, size_t position, const Line& line, int shift) {
    for (const Atom& atom : line.atoms) {
        switch (atom.kind) {
            case ATOM_TEXT:
                if (atom.length > 0) position = flowWriteText(out, stream, position, atom, line.bytes.data() + atom.offset);
                break;
            case ATOM_ANCHOR:
                position = flowCloseText(out, stream, position);
                position = EmitByte(out, position, ITEM_ANCHOR);
                position = EmitBytes(out, position, line.bytes.data() + atom.offset, atom.length);
                position = EmitByte(out, position, 0);
                position = EmitBytes(out, position, line.bytes.data() + atom.offset2, atom.length2);
                position = EmitByte(out, position, 0);
                break;
            case ATOM_POSITION:
                position = flowCloseText(out, stream, position);
                position = EmitPosition(out, position, atom.extent + shift);
                break;
            case ATOM_RULE:
                position = flowCloseText(out, stream, position);
                position = EmitRule(out, position, atom.extent);
                break;
        }
    }
    return flowCloseText(out, stream, position);
}

}  // namespace

// Writes a line into the stream, or into the cell's lines being captured;
// an empty line goes before it when one is due.
void modernWriteLine(ModernState& s, const Line& line) {
    if (s.flow.capture != nullptr) {
        if (s.flow.wantBlank && s.flow.wroteLine) s.flow.capture->emplace_back();
        s.flow.wantBlank = false;
        s.flow.wroteLine = true;
        s.flow.capture->push_back(line);
        return;
    }
    if (s.flow.wantBlank && s.flow.wroteLine) s.position = StreamBeginLine(s.out, s.position, 0);
    s.flow.wantBlank = false;
    int shift = line.center ? std::max(0, (kScreenWidth - line.x) / 2) : 0;
    flowBeginStreamLine(s, line.indent + shift);
    s.flow.wroteLine = true;
    s.position = flowWriteAtoms(s.out, s.stream, s.position, line, shift);
}

// ---- Filling lines ----

void modernAppendAtom(Line& line, const Atom& atom, const std::string& bytes) {
    Atom copy = atom;
    if (atom.kind == ATOM_TEXT || atom.kind == ATOM_ANCHOR) {
        copy.offset = static_cast<uint32_t>(line.bytes.size());
        line.bytes.append(bytes, atom.offset, atom.length);
        if (atom.kind == ATOM_ANCHOR) {
            copy.offset2 = static_cast<uint32_t>(line.bytes.size());
            line.bytes.append(bytes, atom.offset2, atom.length2);
        }
    }
    line.atoms.push_back(copy);
}

void modernLineText(Line& line, const char* text, size_t length, const Style& style, int width) {
    if (width < 0) width = FontTextWidth(style.font, text, length);
    bool underline = style.underline > 0, strike = style.strike > 0;
    if (!line.atoms.empty()) {
        Atom& last = line.atoms.back();
        if (last.kind == ATOM_TEXT && last.font == style.font && last.underline == underline &&
            last.strike == strike && last.offset + last.length == line.bytes.size()) {
            line.bytes.append(text, length);
            last.length += static_cast<uint32_t>(length);
            last.extent += width;
            line.x += width;
            line.mustWrite = true;
            return;
        }
    }
    Atom atom{ATOM_TEXT, static_cast<unsigned char>(style.font), underline, strike, width,
              static_cast<uint32_t>(line.bytes.size()), static_cast<uint32_t>(length), 0, 0};
    line.bytes.append(text, length);
    line.atoms.push_back(atom);
    line.x += width;
    line.mustWrite = true;
}

// Writes the line when it holds text and begins the next one at indent.
// A line of anchors alone is not written: they go on with the next line.
void modernEndLine(ModernState& s, int indent) {
    Line& line = s.flow.line;
    if (line.mustWrite) {
        modernWriteLine(s, line);
        line.Clear(indent);
        return;
    }
    // a block that opens a list item starts on the marker's line
    if (line.markers.empty()) line.indent = line.x = indent;
    line.hasWord = false;
}

void modernDropMarkers(ModernState& s, size_t item) {
    Line& line = s.flow.line;
    if (line.mustWrite) return;
    while (!line.markers.empty() && line.markers.back().item >= item) {
        const LineMarker& marker = line.markers.back();
        auto first = line.atoms.begin() + static_cast<long>(marker.atom);
        line.atoms.erase(first, first + static_cast<long>(marker.atoms));
        line.indent = marker.indent;
        line.x = marker.x;
        line.markers.pop_back();
    }
}

// Places the gathered word on the line, on a new line when it does not fit.
void modernFlowPlaceWord(ModernState& s) {
    if (s.flow.word.atoms.empty()) return;
    int spaceWidth = 0;
    if (s.flow.space && s.flow.line.hasWord) spaceWidth = FontTextWidth(s.flow.spaceStyle.font, " ", 1);
    int wordWidth = s.flow.word.x;
    if (wordWidth > s.flow.right - modernIndent(s)) {
        // wider than a whole line: on lines of its own, cut where the edge
        // falls, rather than running off the screen
        if (s.flow.line.hasWord) modernEndLine(s, modernIndent(s));
        modernCutWord(s, s.flow.line.x, false);
        s.flow.word.Clear(0);
        s.flow.space = false;
        return;
    }
    if (s.flow.line.hasWord && s.flow.line.x + spaceWidth + wordWidth > s.flow.right) {
        modernEndLine(s, modernIndent(s));
        spaceWidth = 0;
    }
    if (spaceWidth > 0) modernLineText(s.flow.line, " ", 1, s.flow.spaceStyle);
    if (s.flow.word.atoms.size() == 1 && s.flow.word.atoms[0].kind == ATOM_TEXT) {
        // the common word: one piece of text, joined to the line's last text
        const Atom& atom = s.flow.word.atoms[0];
        Style style{atom.font, atom.underline ? 1 : 0, atom.strike ? 1 : 0};
        modernLineText(s.flow.line, s.flow.word.bytes.data() + atom.offset, atom.length, style, atom.extent);
        s.flow.line.hasWord = true;
        if (s.flow.centered > 0) s.flow.line.center = true;
        s.flow.word.Clear(0);
        s.flow.space = false;
        return;
    }
    for (const Atom& atom : s.flow.word.atoms) {
        modernAppendAtom(s.flow.line, atom, s.flow.word.bytes);
        if (atom.kind == ATOM_TEXT) s.flow.line.mustWrite = true;
    }
    s.flow.line.x += wordWidth;
    s.flow.line.hasWord = s.flow.line.hasWord || s.flow.word.mustWrite;
    if (s.flow.centered > 0) s.flow.line.center = true;
    s.flow.word.Clear(0);
    s.flow.space = false;
}

namespace {

// How good a place to break a word is the one between text[at - 1] and
// text[at]: 0 after "_", ".", "/", "-", ":", "," or ")"; 1 before "(" or
// "["; 2 between a lower-case and an upper-case letter; -1 no place. A
// character's stand-in ("->", "<->") is never broken.
int flowBreakRank(const std::string& text, size_t at) {
    char before = text[at - 1], after = text[at];
    if (before == '-' && after == '>') return -1;
    if (std::strchr("_./-:,)", before) != nullptr && before != '\0') return 0;
    if (after == '(' || after == '[') return 1;
    if (before >= 'a' && before <= 'z' && after >= 'A' && after <= 'Z') return 2;
    return -1;
}

// Where the line that holds text[from...] on room pixels ends: the whole
// rest when it fits; else the best place to break (by flowBreakRank, the
// last of its rank) that fits; else after the last character that fits, at
// least one. widths[i] is the width of text[i].
size_t flowCutAt(const std::string& text, const std::vector<int>& widths, size_t from, int room) {
    size_t end = from;
    int width = 0;
    while (end < text.size() && width + widths[end] <= room) width += widths[end++];
    if (end == text.size()) return end;
    if (end == from) return from + 1;
    for (int rank = 0; rank <= 2; ++rank)
        for (size_t at = end; at > from; --at)
            if (flowBreakRank(text, at) == rank) return at;
    if (end - 1 > from && text[end - 1] == '-' && text[end] == '>') return end - 1;
    return end;
}

}  // namespace

int modernPreLeft(const ModernState& s) { return modernIndent(s) + (s.flow.pre.wrapped ? kWrapIndent : 0); }

void modernPrePut(ModernState& s, const Line& run, int x) {
    if (x != s.flow.line.x) {
        Atom position{ATOM_POSITION, 0, false, false, x, 0, 0, 0, 0};
        s.flow.line.atoms.push_back(position);
        s.flow.line.x = x;
    }
    for (const Atom& atom : run.atoms) modernAppendAtom(s.flow.line, atom, run.bytes);
    s.flow.line.x += run.x;
    s.flow.line.hasWord = true;
    s.flow.line.mustWrite = true;
}

void modernPreWrap(ModernState& s, int column) {
    s.flow.pre.wrapped = true;
    s.flow.pre.wrapColumn = column;
    modernEndLine(s, modernPreLeft(s));
}

// Places the gathered word from x on, broken where flowCutAt says; each
// break ends the line, and the rest goes on where the next line begins: 10
// pixels in, its columns counted from the break, in preformatted text; at
// the indent elsewhere. No hyphen is added. One pass over the word, however
// long it is.
void modernCutWord(ModernState& s, int x, bool pre) {
    const Line& word = s.flow.word;
    std::string text;  // the word's text, all its atoms together
    std::vector<int> widths;
    for (const Atom& atom : word.atoms) {
        if (atom.kind != ATOM_TEXT) continue;
        const unsigned char* fontWidths = FontWidths(atom.font);
        for (size_t i = 0; i < atom.length; ++i) {
            unsigned char c = static_cast<unsigned char>(word.bytes[atom.offset + i]);
            text.push_back(static_cast<char>(c));
            widths.push_back(fontWidths[c]);
        }
    }
    Line piece;
    piece.Clear(0);
    size_t done = 0;  // characters of the text placed before this atom
    size_t cut = flowCutAt(text, widths, 0, s.flow.right - x);
    size_t lineStart = 0;
    for (const Atom& atom : word.atoms) {
        if (atom.kind != ATOM_TEXT) {
            modernAppendAtom(piece, atom, word.bytes);
            continue;
        }
        Style style{atom.font, atom.underline ? 1 : 0, atom.strike ? 1 : 0};
        size_t at = 0;
        while (at < atom.length) {
            size_t end = std::min<size_t>(atom.length, cut - done);
            int width = 0;
            for (size_t i = at; i < end; ++i) width += widths[done + i];
            if (end > at) modernLineText(piece, word.bytes.data() + atom.offset + at, end - at, style, width);
            at = end;
            if (done + at < cut) break;  // the line goes on in the next atom
            if (cut == text.size()) break;
            // the rest does not fit: the piece ends the line
            modernPrePut(s, piece, x);
            if (s.flow.centered > 0) s.flow.line.center = true;
            if (pre) {
                s.flow.pre.runColumn += static_cast<int>(cut - lineStart);
                modernPreWrap(s, s.flow.pre.runColumn);
                x = modernPreLeft(s);
            } else {
                modernEndLine(s, modernIndent(s));
                x = s.flow.line.x;
            }
            piece.Clear(0);
            lineStart = cut;
            cut = flowCutAt(text, widths, cut, s.flow.right - x);
        }
        done += atom.length;
    }
    if (!piece.atoms.empty()) modernPrePut(s, piece, x);
    if (s.flow.centered > 0) s.flow.line.center = true;
}

void modernWordText(ModernState& s, const char* text, size_t length) {
    const Style& style = modernStyle(s);
    modernLineText(s.flow.word, text, length, style);
    s.flow.word.hasWord = true;
}

void modernWordAnchor(ModernState& s, const std::string& name, const std::string& href) {
    Atom atom{ATOM_ANCHOR, 0, false, false, 0, static_cast<uint32_t>(s.flow.word.bytes.size()),
              static_cast<uint32_t>(name.size()), 0, static_cast<uint32_t>(href.size())};
    s.flow.word.bytes.append(name);
    atom.offset2 = static_cast<uint32_t>(s.flow.word.bytes.size());
    s.flow.word.bytes.append(href);
    s.flow.word.atoms.push_back(atom);
}

namespace {

// The bytes that end a stretch of text: blanks, a hyphen, a no-break space.
struct TextStops {
    bool of[256] = {};
    constexpr TextStops() {
        for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '-'}) of[c] = true;
        of[0xA0] = true;
    }
    constexpr bool operator[](unsigned char c) const { return of[c]; }
};
constexpr TextStops kTextStops;

// Places a word of one piece of text in the current style on the line, on a
// new line when it does not fit: modernFlowPlaceWord without the word's buffer.
void flowPlaceText(ModernState& s, const char* text, size_t length, int width) {
    const Style& style = modernStyle(s);
    if (width > s.flow.right - modernIndent(s)) {
        modernLineText(s.flow.word, text, length, style, width);
        s.flow.word.hasWord = true;
        modernFlowPlaceWord(s);
        return;
    }
    int spaceWidth = 0;
    if (s.flow.space && s.flow.line.hasWord) spaceWidth = FontTextWidth(s.flow.spaceStyle.font, " ", 1);
    if (s.flow.line.hasWord && s.flow.line.x + spaceWidth + width > s.flow.right) {
        modernEndLine(s, modernIndent(s));
        spaceWidth = 0;
    }
    if (spaceWidth > 0) modernLineText(s.flow.line, " ", 1, s.flow.spaceStyle, spaceWidth);
    modernLineText(s.flow.line, text, length, style, width);
    s.flow.line.hasWord = true;
    if (s.flow.centered > 0) s.flow.line.center = true;
    s.flow.space = false;
}

}  // namespace

// Text in the flow: blanks collapse into one place to break, a hyphen ends a
// word, a no-break space (0xA0) is a space that belongs to its word.
void modernFlowText(ModernState& s, const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (modernBlank(c)) {
            modernFlowPlaceWord(s);
            if (!s.flow.space) {
                s.flow.space = true;
                s.flow.spaceStyle = modernStyle(s);
            }
            ++p;
            continue;
        }
        // a stretch up to a blank, a hyphen or a no-break space, measured
        // on the way
        const char* start = p;
        const unsigned char* widths = FontWidths(modernStyle(s).font);
        int width = 0;
        for (;;) {
            for (unsigned char b; p < end && !(kTextStops[b = static_cast<unsigned char>(*p)]); ++p) width += widths[b];
            // a hyphen before ">" belongs to a stand-in ("->"): no place to break
            if (p + 1 >= end || *p != '-' || p[1] != '>') break;
            width += widths[static_cast<unsigned char>(*p++)];
        }
        if (p > start && s.flow.word.atoms.empty() && p < end && modernBlank(static_cast<unsigned char>(*p))) {
            // the common word: whole within this text, nothing glued to it
            flowPlaceText(s, start, static_cast<size_t>(p - start), width);
            continue;
        }
        if (p > start) modernWordText(s, start, static_cast<size_t>(p - start));
        if (p < end && static_cast<unsigned char>(*p) == 0xA0) {
            modernWordText(s, " ", 1);
            ++p;
        } else if (p < end && *p == '-') {
            modernWordText(s, "-", 1);
            ++p;
            modernFlowPlaceWord(s);
        }
    }
}

void modernWriteLastLine(ModernState& s) {
    modernDropMarkers(s, 0);
    if (s.flow.line.mustWrite || !s.flow.line.atoms.empty()) {
        s.flow.line.mustWrite = true;
        modernWriteLine(s, s.flow.line);
    }
}
