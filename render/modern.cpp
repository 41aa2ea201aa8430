// modern.cpp -- the modern profile's renderer: lays out a page that the
// modern tokenizer reads (blocks, nested inline styles, lists, links, named
// places, image labels) the way a browser shows it, within the handheld's
// three fonts and 160 pixels.
//
// Text is gathered a word at a time: a word is everything between two places
// where a line may break (a collapsed blank, or after a hyphen), whatever tags
// fall inside it, so a line never breaks between two pieces of text that touch
// across a tag. Words are placed on the current line, which is written to the
// stream once it is full or its block ends. Styles are written lazily: a font,
// underline or strike-through switch goes into the stream only in front of
// text that needs it. A word wider than a whole line is cut where the edge
// falls.
//
// Preformatted text keeps its lines and sets each run of characters at its
// column (5 pixels a column). A table is gathered whole and drawn as a grid
// when its columns fit, else stacked: its cells are laid out by the same code,
// apart (their lines kept) or in the flow, by replaying their tokens.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "article/article.h"
#include "common/common.h"
#include "links/links.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

// ---- Elements ----

enum ElementFlag : unsigned {
    EL_BLOCK = 1u << 0,     // ends the line before and after
    EL_MARGIN = 1u << 1,    // an empty line before and after
    EL_HIDDEN = 1u << 2,    // content not shown
    EL_VOID = 1u << 3,      // has no content and no end tag
    EL_CLOSES_P = 1u << 4,  // its start tag ends an open paragraph
};

enum ElementKind {
    K_OTHER, K_A, K_B, K_CODE, K_U, K_S, K_Q, K_H1, K_H2, K_H3, K_P, K_BR, K_HR, K_IMG,
    K_UL, K_OL, K_LI, K_DL, K_DT, K_DD, K_BLOCKQUOTE, K_CENTER, K_PRE, K_TABLE, K_TR, K_CELL,
    K_CAPTION, K_TSECTION, K_DIV, K_HEAD, K_BODY,
};

struct ElementInfo {
    const char* name;
    ElementKind kind;
    unsigned flags;
};

const unsigned B = EL_BLOCK | EL_CLOSES_P;
const unsigned M = EL_BLOCK | EL_MARGIN | EL_CLOSES_P;

// Sorted by name for a binary search.
const ElementInfo kElements[] = {
    {"a", K_A, 0},
    {"address", K_DIV, B},
    {"area", K_OTHER, EL_VOID},
    {"article", K_DIV, B},
    {"aside", K_DIV, B},
    {"audio", K_OTHER, EL_HIDDEN},
    {"b", K_B, 0},
    {"base", K_OTHER, EL_VOID},
    {"blockquote", K_BLOCKQUOTE, M},
    {"body", K_BODY, 0},
    {"br", K_BR, EL_VOID},
    {"button", K_OTHER, EL_HIDDEN},
    {"canvas", K_OTHER, EL_HIDDEN},
    {"caption", K_CAPTION, EL_BLOCK},
    {"center", K_CENTER, B},
    {"cite", K_U, 0},
    {"code", K_CODE, 0},
    {"col", K_OTHER, EL_VOID},
    {"dd", K_DD, B},
    {"del", K_S, 0},
    {"details", K_DIV, B},
    {"dfn", K_U, 0},
    {"dir", K_UL, B},
    {"div", K_DIV, B},
    {"dl", K_DL, M},
    {"dt", K_DT, B},
    {"em", K_U, 0},
    {"embed", K_OTHER, EL_VOID},
    {"fieldset", K_DIV, B},
    {"figcaption", K_DIV, B},
    {"figure", K_DIV, M},
    {"footer", K_DIV, B},
    {"form", K_DIV, B},
    {"h1", K_H1, M},
    {"h2", K_H2, M},
    {"h3", K_H3, M},
    {"h4", K_H3, M},
    {"h5", K_H3, M},
    {"h6", K_H3, M},
    {"head", K_HEAD, 0},
    {"header", K_DIV, B},
    {"hr", K_HR, EL_VOID | B},
    {"i", K_U, 0},
    {"iframe", K_OTHER, EL_HIDDEN},
    {"img", K_IMG, EL_VOID},
    {"input", K_OTHER, EL_VOID},
    {"ins", K_U, 0},
    {"kbd", K_CODE, 0},
    {"keygen", K_OTHER, EL_VOID},
    {"li", K_LI, B},
    {"link", K_OTHER, EL_VOID},
    {"listing", K_PRE, B},
    {"main", K_DIV, B},
    {"math", K_OTHER, EL_HIDDEN},
    {"menu", K_UL, B},
    {"meta", K_OTHER, EL_VOID},
    {"nav", K_DIV, B},
    {"noembed", K_OTHER, EL_HIDDEN},
    {"noframes", K_OTHER, EL_HIDDEN},
    {"noscript", K_OTHER, EL_HIDDEN},
    {"object", K_OTHER, EL_HIDDEN},
    {"ol", K_OL, B},
    {"p", K_P, M},
    {"param", K_OTHER, EL_VOID},
    {"plaintext", K_PRE, B},
    {"pre", K_PRE, B},
    {"q", K_Q, 0},
    {"s", K_S, 0},
    {"samp", K_CODE, 0},
    {"script", K_OTHER, EL_HIDDEN},
    {"section", K_DIV, B},
    {"select", K_OTHER, EL_HIDDEN},
    {"source", K_OTHER, EL_VOID},
    {"strike", K_S, 0},
    {"strong", K_B, 0},
    {"style", K_OTHER, EL_HIDDEN},
    {"summary", K_DIV, B},
    {"svg", K_OTHER, EL_HIDDEN},
    {"table", K_TABLE, B},
    {"tbody", K_TSECTION, 0},
    {"td", K_CELL, 0},
    {"template", K_OTHER, EL_HIDDEN},
    {"textarea", K_OTHER, EL_HIDDEN},
    {"tfoot", K_TSECTION, 0},
    {"th", K_CELL, 0},
    {"thead", K_TSECTION, 0},
    {"title", K_OTHER, EL_HIDDEN},
    {"tr", K_TR, EL_BLOCK},
    {"track", K_OTHER, EL_VOID},
    {"tt", K_CODE, 0},
    {"u", K_U, 0},
    {"ul", K_UL, B},
    {"var", K_U, 0},
    {"video", K_OTHER, EL_HIDDEN},
    {"wbr", K_OTHER, EL_VOID},
    {"xmp", K_PRE, B},
};

const ElementInfo kUnknownElement = {"", K_OTHER, 0};

const ElementInfo& modernElement(const std::string& name) {
    size_t low = 0, high = sizeof kElements / sizeof kElements[0];
    while (low < high) {
        size_t middle = (low + high) / 2;
        int order = std::strcmp(kElements[middle].name, name.c_str());
        if (order == 0) return kElements[middle];
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    return kUnknownElement;
}

// ---- Lines and words ----

enum AtomKind : unsigned char { ATOM_TEXT, ATOM_ANCHOR, ATOM_POSITION, ATOM_RULE };

// One thing on a line. Text and anchor strings live in the owner's byte
// buffer (offset and length), so a line reuses its storage from line to line.
struct Atom {
    AtomKind kind;
    unsigned char font;
    bool underline;
    bool strike;
    int width;          // text: its width; position: the x it moves to; rule: its width
    uint32_t offset;    // text, or an anchor's name
    uint32_t length;
    uint32_t offset2;   // an anchor's href
    uint32_t length2;
};

struct Line {
    std::vector<Atom> atoms;
    std::string bytes;
    int indent = 0;      // where the line begins
    int x = 0;           // the pen after its last atom
    bool words = false;  // a word was placed (a lone list marker is no word)
    bool text = false;   // some text was placed
    bool center = false;

    void Clear(int at) {
        atoms.clear();
        bytes.clear();
        indent = x = at;
        words = text = center = false;
    }
};

struct Style {
    int font = stdFont;
    int underline = 0;  // nesting counts: on while above 0
    int strike = 0;
};

// ---- Open elements ----

struct Open {
    ElementKind kind;
    unsigned flags;
    std::string name;
    Style style;         // in force inside the element
    int indent;          // left edge of its lines
    bool numbered;       // a list: numbered
    int counter;         // a list: the number of its last item
    bool link;           // an anchor that started a link
};

// ---- The state of the page being rendered ----

size_t mPosition;            // write position in the stream
ModernToken mToken;
std::vector<Open> mOpen;     // open elements, outermost first
// The element whose content is not shown, and how deep it nests in itself
// (0: everything is shown).
std::string mHiddenName;
int mHiddenNest;
Line mLine;                  // the line being filled
Line mWord;                  // the word being gathered (its x counts its width)
bool mSpace;                 // a collapsed blank waits between the line and the word
Style mSpaceStyle;           // the style that blank was read in
int mCentered;               // open center elements: lines are centred
int mRight;                  // the right edge of the flow's lines
std::vector<Line>* mCapture; // a table cell's lines are kept here, not written
// Preformatted text: the source line's character column, where the screen
// line began in it (after a wrap), and where the run being gathered began.
int mPre;                    // depth inside pre
bool mPreFirst;              // a line break right after <pre> is dropped
int mPreColumn;
int mPreWrapColumn;
bool mPreWrapped;
int mRunColumn;
// Tokens come from the tokenizer, or again from a table gathered whole.
struct Replay {
    const std::vector<ModernToken>* tokens;
    size_t next;
    size_t end;
    std::vector<ModernToken>* once;  // the same tokens, each read once: taken, not copied
};
std::vector<Replay> mReplays;
int mCellDepth;   // cells being laid out, one inside the other
int mTableDepth;  // tables being laid out, one inside the other
// Tables nested deeper than this are read as blocks of text: each level is a
// call deeper into the layout, and no screen shows so many anyway.
const int kMaxTableDepth = 16;
bool mWantBlank;             // an empty line is due before the next line
bool mWroteLine;             // a line with content has been written
int mStreamFont;             // the switches in force in the stream
bool mStreamUnderline;
bool mStreamStrike;
std::string mReference;      // work areas of links
std::string mJoined;
std::string mCanonical;
std::string mStored;

const Style& modernStyle() {
    static const Style plain;
    return mOpen.empty() ? plain : mOpen.back().style;
}

int modernIndent() { return mOpen.empty() ? 0 : mOpen.back().indent; }

bool modernBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// ---- Writing lines into the stream ----

size_t modernSwitch(size_t position, unsigned char code, bool on) {
    position = EmitByte(position, code);
    return EmitByte(position, on ? 1 : 0);
}

// Text of neighbouring atoms in one style goes into one ITEM_TEXT, written
// straight into the stream: mTextOpen is set while its NUL is still due.
bool mTextOpen;

size_t modernCloseText(size_t position) {
    if (!mTextOpen) return position;
    mTextOpen = false;
    return EmitByte(position, 0);
}

// Begins a line of the stream at x. The driver has begun the first line at
// 0; the page's first line of content goes into it.
void modernBeginStreamLine(int x) {
    if (!mWroteLine && lineCount == 1) {
        if (x != 0) mPosition = EmitPosition(mPosition, x);
        return;
    }
    layoutFrames[frameDepth].indent = x;
    mPosition = InsertNewLine(mPosition);
    layoutFrames[frameDepth].indent = 0;
}

void modernWriteLine(const Line& line) {
    if (mCapture != nullptr) {
        if (mWantBlank && mWroteLine) mCapture->emplace_back();
        mWantBlank = false;
        mWroteLine = true;
        mCapture->push_back(line);
        return;
    }
    if (mWantBlank && mWroteLine) {
        layoutFrames[frameDepth].indent = 0;
        mPosition = InsertNewLine(mPosition);
    }
    mWantBlank = false;
    int shift = line.center ? std::max(0, (kScreenWidth - line.x) / 2) : 0;
    modernBeginStreamLine(line.indent + shift);
    mWroteLine = true;
    size_t position = mPosition;
    for (const Atom& atom : line.atoms) {
        switch (atom.kind) {
            case ATOM_TEXT:
                if (atom.length == 0) break;
                if (atom.font != mStreamFont || atom.underline != mStreamUnderline ||
                    atom.strike != mStreamStrike) {
                    position = modernCloseText(position);
                    if (atom.font != mStreamFont) position = EmitFont(position, atom.font);
                    if (atom.underline != mStreamUnderline)
                        position = modernSwitch(position, ITEM_UNDERLINE, atom.underline);
                    if (atom.strike != mStreamStrike)
                        position = modernSwitch(position, ITEM_STRIKETHROUGH, atom.strike);
                    mStreamFont = atom.font;
                    mStreamUnderline = atom.underline;
                    mStreamStrike = atom.strike;
                }
                if (!mTextOpen) {
                    position = EmitByte(position, ITEM_TEXT);
                    mTextOpen = true;
                }
                position = EmitBytes(position, line.bytes.data() + atom.offset, atom.length);
                break;
            case ATOM_ANCHOR:
                position = modernCloseText(position);
                position = EmitByte(position, ITEM_ANCHOR);
                position = EmitBytes(position, line.bytes.data() + atom.offset, atom.length);
                position = EmitByte(position, 0);
                position = EmitBytes(position, line.bytes.data() + atom.offset2, atom.length2);
                position = EmitByte(position, 0);
                if (atom.length > 0) ++namedAnchorCount;
                break;
            case ATOM_POSITION:
                position = modernCloseText(position);
                position = EmitPosition(position, atom.width + shift);
                break;
            case ATOM_RULE:
                position = modernCloseText(position);
                position = EmitRule(position, atom.width);
                break;
        }
    }
    mPosition = modernCloseText(position);
    currentFont = mStreamFont;
}

// ---- Filling lines ----

void modernPreEndRun();
void modernCutWord(int x, bool pre);
void modernPreText(const std::string& text);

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

// Appends text in a style to a line, joined to its last atom when that is
// text in the same style.
void modernLineText(Line& line, const char* text, size_t length, const Style& style, int width = -1) {
    if (width < 0) width = FontTextWidth(style.font, text, length);
    bool underline = style.underline > 0, strike = style.strike > 0;
    if (!line.atoms.empty()) {
        Atom& last = line.atoms.back();
        if (last.kind == ATOM_TEXT && last.font == style.font && last.underline == underline &&
            last.strike == strike && last.offset + last.length == line.bytes.size()) {
            line.bytes.append(text, length);
            last.length += static_cast<uint32_t>(length);
            last.width += width;
            line.x += width;
            line.text = true;
            return;
        }
    }
    Atom atom{ATOM_TEXT, static_cast<unsigned char>(style.font), underline, strike, width,
              static_cast<uint32_t>(line.bytes.size()), static_cast<uint32_t>(length), 0, 0};
    line.bytes.append(text, length);
    line.atoms.push_back(atom);
    line.x += width;
    line.text = true;
}

// Writes the line when it holds text and begins the next one at indent.
// A line of anchors alone is not written: they go on with the next line.
void modernEndLine(int indent) {
    if (mLine.text) {
        modernWriteLine(mLine);
        mLine.Clear(indent);
    } else {
        mLine.indent = mLine.x = indent;
        mLine.words = false;
    }
}

// Places the gathered word on the line, on a new line when it does not fit.
void modernPlaceWord() {
    if (mPre > 0) {
        modernPreEndRun();
        return;
    }
    if (mWord.atoms.empty()) return;
    int spaceWidth = 0;
    if (mSpace && mLine.words) spaceWidth = FontTextWidth(mSpaceStyle.font, " ", 1);
    int wordWidth = mWord.x;
    if (wordWidth > mRight - modernIndent()) {
        // wider than a whole line: on lines of its own, cut where the edge
        // falls, rather than running off the screen
        if (mLine.words) modernEndLine(modernIndent());
        modernCutWord(mLine.x, false);
        mWord.Clear(0);
        mSpace = false;
        return;
    }
    if (mLine.words && mLine.x + spaceWidth + wordWidth > mRight) {
        modernEndLine(modernIndent());
        spaceWidth = 0;
    }
    if (spaceWidth > 0) modernLineText(mLine, " ", 1, mSpaceStyle);
    if (mWord.atoms.size() == 1 && mWord.atoms[0].kind == ATOM_TEXT) {
        // the common word: one piece of text, joined to the line's last text
        const Atom& atom = mWord.atoms[0];
        Style style{atom.font, atom.underline ? 1 : 0, atom.strike ? 1 : 0};
        modernLineText(mLine, mWord.bytes.data() + atom.offset, atom.length, style, atom.width);
        mLine.words = true;
        if (mCentered > 0) mLine.center = true;
        mWord.Clear(0);
        mSpace = false;
        return;
    }
    for (const Atom& atom : mWord.atoms) {
        modernAppendAtom(mLine, atom, mWord.bytes);
        if (atom.kind == ATOM_TEXT) mLine.text = true;
    }
    mLine.x += wordWidth;
    mLine.words = mLine.words || mWord.text;
    if (mCentered > 0) mLine.center = true;
    mWord.Clear(0);
    mSpace = false;
}

void modernWordText(const char* text, size_t length);
void modernEndLine(int indent);

// ---- Preformatted text ----
// Each line of the source is a line on the screen. A run of non-blank
// characters starts at its character column (5 pixels, the width of "0", a
// column), or a space after the run before it when the pen is already past
// that; a line that does not fit is wrapped before the run that does not fit,
// and continues 10 pixels further right with columns counted from the wrap.

int modernPreLeft() { return modernIndent() + (mPreWrapped ? 10 : 0); }

void modernPrePut(const Line& run, int x) {
    if (x != mLine.x) {
        Atom position{ATOM_POSITION, 0, false, false, x, 0, 0, 0, 0};
        mLine.atoms.push_back(position);
        mLine.x = x;
    }
    for (const Atom& atom : run.atoms) modernAppendAtom(mLine, atom, run.bytes);
    mLine.x += run.x;
    mLine.words = true;
    mLine.text = true;
}

void modernPreWrap(int column) {
    mPreWrapped = true;
    mPreWrapColumn = column;
    modernEndLine(modernPreLeft());
}

// Places the gathered word from x on, cut after the last character that fits
// before the right edge (at least one character a line); each cut ends the
// line, and the rest goes on where the next line begins: 10 pixels in, its
// columns counted from the cut, in preformatted text; at the indent elsewhere.
// One pass over the word, however long it is.
void modernCutWord(int x, bool pre) {
    Line piece;
    piece.Clear(0);
    size_t characters = 0;  // in the piece
    for (const Atom& atom : mWord.atoms) {
        if (atom.kind != ATOM_TEXT) {
            modernAppendAtom(piece, atom, mWord.bytes);
            continue;
        }
        const char* text = mWord.bytes.data() + atom.offset;
        const unsigned char* widths = FontWidths(atom.font);
        Style style{atom.font, atom.underline ? 1 : 0, atom.strike ? 1 : 0};
        size_t at = 0;
        while (at < atom.length) {
            size_t end = at;
            int width = 0;
            while (end < atom.length &&
                   x + piece.x + width + widths[static_cast<unsigned char>(text[end])] <= mRight)
                width += widths[static_cast<unsigned char>(text[end++])];
            if (end == at && !piece.text) width = widths[static_cast<unsigned char>(text[end++])];
            if (end > at) modernLineText(piece, text + at, end - at, style, width);
            characters += end - at;
            at = end;
            if (at == atom.length) break;
            // the rest does not fit: the piece ends the line
            modernPrePut(piece, x);
            if (mCentered > 0) mLine.center = true;
            if (pre) {
                mRunColumn += static_cast<int>(characters);
                modernPreWrap(mRunColumn);
                x = modernPreLeft();
            } else {
                modernEndLine(modernIndent());
                x = mLine.x;
            }
            characters = 0;
            piece.Clear(0);
        }
    }
    if (!piece.atoms.empty()) modernPrePut(piece, x);
    if (mCentered > 0) mLine.center = true;
}

void modernPreEndRun() {
    if (!mWord.words) return;  // anchors alone wait for the next run
    int left = modernPreLeft();
    int x = left + 5 * (mRunColumn - mPreWrapColumn);
    if (mLine.words) {
        int space = FontTextWidth(mWord.atoms.empty() ? 0 : static_cast<int>(mWord.atoms.back().font), " ", 1);
        if (mLine.x + space > x) x = mLine.x + space;
    }
    int continued = modernIndent() + 10;
    if (x + mWord.x > mRight && x > continued) {
        // wrapped before the run; a run that begins the line far right (after
        // leading blanks) goes to where a wrapped line goes on, on this line
        if (mLine.words) {
            modernPreWrap(mRunColumn);
        } else {
            mPreWrapped = true;
            mPreWrapColumn = mRunColumn;
        }
        x = modernPreLeft();
    }
    // a run wider than the whole room is cut after its last character that fits
    if (x + mWord.x > mRight) modernCutWord(x, true);
    else modernPrePut(mWord, x);
    mWord.Clear(0);
}

void modernPreEndLine() {
    modernPreEndRun();
    // an empty line keeps a blank, so that it is not collapsed with its neighbours
    if (!mLine.text) modernLineText(mLine, " ", 1, modernStyle());
    mPreWrapped = false;
    mPreWrapColumn = 0;
    mPreColumn = 0;
    modernEndLine(modernIndent());
}

void modernPreText(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (mPreFirst && p < end) {
        mPreFirst = false;
        if (*p == '\r' || *p == '\n') ++p;
    }
    while (p < end) {
        char c = *p;
        if (c == '\r' || c == '\n') {
            modernPreEndLine();
            ++p;
        } else if (c == '\t') {
            modernPreEndRun();
            mPreColumn = (mPreColumn / 8 + 1) * 8;
            ++p;
        } else if (c == ' ' || c == '\f') {
            modernPreEndRun();
            ++mPreColumn;
            ++p;
        } else {
            if (!mWord.words) mRunColumn = mPreColumn;
            const char* start = p;
            while (p < end && *p != '\r' && *p != '\n' && *p != '\t' && *p != ' ' && *p != '\f') ++p;
            std::string piece(start, p);
            for (char& b : piece)
                if (static_cast<unsigned char>(b) == 0xA0) b = ' ';
            modernWordText(piece.data(), piece.size());
            mPreColumn += static_cast<int>(p - start);
        }
    }
}

// Ends the line at a block's edge: the word goes on the line, blanks around
// it are dropped.
void modernBreak() {
    modernPlaceWord();
    mSpace = false;
    modernEndLine(modernIndent());
    // a block inside preformatted text begins its lines at column 0 again
    mPreColumn = mPreWrapColumn = 0;
    mPreWrapped = false;
}

void modernWordText(const char* text, size_t length) {
    const Style& style = modernStyle();
    modernLineText(mWord, text, length, style);
    mWord.words = true;
}

void modernWordAnchor(const std::string& name, const std::string& href) {
    Atom atom{ATOM_ANCHOR, 0, false, false, 0, static_cast<uint32_t>(mWord.bytes.size()),
              static_cast<uint32_t>(name.size()), 0, static_cast<uint32_t>(href.size())};
    mWord.bytes.append(name);
    atom.offset2 = static_cast<uint32_t>(mWord.bytes.size());
    mWord.bytes.append(href);
    mWord.atoms.push_back(atom);
}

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
// new line when it does not fit: modernPlaceWord without the word's buffer.
void modernPlaceText(const char* text, size_t length, int width) {
    const Style& style = modernStyle();
    if (width > mRight - modernIndent()) {
        modernLineText(mWord, text, length, style, width);
        mWord.words = true;
        modernPlaceWord();
        return;
    }
    int spaceWidth = 0;
    if (mSpace && mLine.words) spaceWidth = FontTextWidth(mSpaceStyle.font, " ", 1);
    if (mLine.words && mLine.x + spaceWidth + width > mRight) {
        modernEndLine(modernIndent());
        spaceWidth = 0;
    }
    if (spaceWidth > 0) modernLineText(mLine, " ", 1, mSpaceStyle, spaceWidth);
    modernLineText(mLine, text, length, style, width);
    mLine.words = true;
    if (mCentered > 0) mLine.center = true;
    mSpace = false;
}

// Text in the flow: blanks collapse into one place to break, a hyphen ends a
// word, a no-break space (0xA0) is a space that belongs to its word.
void modernText(const std::string& text) {
    if (mPre > 0) {
        modernPreText(text);
        return;
    }
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (modernBlank(c)) {
            modernPlaceWord();
            if (!mSpace) {
                mSpace = true;
                mSpaceStyle = modernStyle();
            }
            ++p;
            continue;
        }
        // a stretch up to a blank, a hyphen or a no-break space, measured
        // on the way
        const char* start = p;
        const unsigned char* widths = FontWidths(modernStyle().font);
        int width = 0;
        for (unsigned char b; p < end && !(kTextStops[b = static_cast<unsigned char>(*p)]); ++p) width += widths[b];
        if (p > start && mWord.atoms.empty() && p < end && modernBlank(static_cast<unsigned char>(*p))) {
            // the common word: whole within this text, nothing glued to it
            modernPlaceText(start, static_cast<size_t>(p - start), width);
            continue;
        }
        if (p > start) modernWordText(start, static_cast<size_t>(p - start));
        if (p < end && static_cast<unsigned char>(*p) == 0xA0) {
            modernWordText(" ", 1);
            ++p;
        } else if (p < end && *p == '-') {
            modernWordText("-", 1);
            ++p;
            modernPlaceWord();
        }
    }
}

// ---- Links and named places ----

bool modernHasScheme(const std::string& reference) {
    for (size_t i = 0; i < reference.size(); ++i) {
        char c = reference[i];
        if (c == ':') return i > 0 && !CommonStartsWith(reference, "file:") && !CommonStartsWith(reference, "FILE:");
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return false;
    }
    return false;
}

bool modernEndsWithPage(const std::string& path) {
    static const char* const kEndings[] = {".htm", ".html", ".xhtml", ".shtml"};
    for (const char* ending : kEndings) {
        size_t n = std::strlen(ending);
        if (path.size() < n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            char c = path[path.size() - n + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == ending[i];
        }
        if (same) return true;
    }
    return false;
}

// Removes the "." segments of a path, and each ".." with the segment before
// it, as a browser resolves a relative reference; leading ".." segments stay.
void modernRemoveDotSegments(std::string& path) {
    size_t hash = path.find('#');
    std::string fragment = hash == std::string::npos ? std::string() : path.substr(hash);
    std::string rest = path.substr(0, hash);
    if (rest.find("./") == std::string::npos && rest.find("/.") == std::string::npos) return;
    std::vector<std::string> segments;
    size_t start = 0;
    bool absolute = !rest.empty() && rest[0] == '/';
    if (absolute) start = 1;
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        size_t end = slash == std::string::npos ? rest.size() : slash;
        std::string segment = rest.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty() && segments.back() != "..") segments.pop_back();
            else if (!absolute) segments.push_back(segment);
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) result.push_back('/');
        result += segments[i];
    }
    path = result + fragment;
}

// The reference a link is written with, or "" when it is refused. A link to
// a place in the page itself is written as the page's own reference. The
// reference joined to the page's directory is resolved as a browser resolves
// it ("./" and "dir/.." taken out), so one page is not registered under
// several spellings.
std::string modernLinkTarget(const std::string& href) {
    mReference = href;
    if (!mReference.empty() && mReference[0] == '#') {
        if (mReference.size() == 1) return std::string();
        mReference = renderSettings.selfReference + mReference;
    }
    if (mReference.empty() || mReference.find_first_of("?&") != std::string::npos) return std::string();
    if (modernHasScheme(mReference)) return std::string();
    size_t hash = mReference.find('#');
    if (!modernEndsWithPage(mReference.substr(0, hash))) return std::string();
    const char* directory = GetDocumentDirectory();
    mJoined.clear();
    if (directory != nullptr) {
        mJoined.append(directory);
        mJoined.push_back('/');
    }
    mJoined.append(mReference);
    modernRemoveDotSegments(mJoined);
    mCanonical = mJoined;
    MakeCanonical(mCanonical);
    if (mCanonical.find('.') == std::string::npos) return std::string();
    if (!CrossLinkRegisterJoined(mJoined, &mStored)) return std::string();
    // the same file registered under another spelling: written as that one
    return mStored.empty() ? mJoined : mStored;
}

// ---- Blocks ----

void modernBlockEdge(bool margin) {
    modernBreak();
    if (margin) mWantBlank = true;
}

int modernListDepth() {
    int depth = 0;
    for (const Open& open : mOpen)
        if (open.kind == K_UL || open.kind == K_OL) ++depth;
    return depth;
}

void modernClose(size_t index);

// Closes the open elements from the top down to and including index.
void modernCloseTo(size_t index) {
    while (mOpen.size() > index) modernClose(mOpen.size() - 1);
}

void modernClose(size_t index) {
    Open open = mOpen[index];
    // the block's last word goes on its line while the block is still open
    if (open.flags & EL_BLOCK) modernPlaceWord();
    mOpen.erase(mOpen.begin() + static_cast<long>(index));
    if (open.kind == K_CENTER) --mCentered;
    if (open.kind == K_PRE) {
        modernPreEndRun();
        --mPre;
    }
    if (open.kind == K_A && open.link) {
        modernWordAnchor(std::string(), std::string());
    }
    if (open.kind == K_Q) modernWordText("\"", 1);
    if (open.flags & EL_BLOCK) {
        bool margin = (open.flags & EL_MARGIN) != 0;
        if ((open.kind == K_UL || open.kind == K_OL) && modernListDepth() == 0) margin = true;
        modernBlockEdge(margin);
    }
}

// The index of the innermost open element of a kind, searching no further
// out than an element of a stopping kind; -1 when there is none.
long modernFind(ElementKind kind, std::initializer_list<ElementKind> stops) {
    for (size_t i = mOpen.size(); i-- > 0;) {
        if (mOpen[i].kind == kind) return static_cast<long>(i);
        for (ElementKind stop : stops)
            if (mOpen[i].kind == stop) return -1;
    }
    return -1;
}

void modernListMarker(const Open& list, Open& item) {
    // The marker stands at the list's indent, the item's text to its right.
    int column = list.numbered ? 18 : 7;
    item.indent = list.indent + column;
    mLine.indent = mLine.x = list.indent;  // anchors waiting on the line stay
    const Style& style = modernStyle();
    if (list.numbered) {
        std::string digits = std::to_string(list.counter);
        modernLineText(mLine, digits.data(), digits.size(), style);
    } else {
        modernLineText(mLine, "\x95", 1, style);
    }
    Atom position{ATOM_POSITION, 0, false, false, item.indent, 0, 0, 0, 0};
    mLine.atoms.push_back(position);
    mLine.x = item.indent;
}

// The value of a tag's attribute, or none when the tag has no such attribute.
const std::string* modernAttributeOf(const ModernToken& token, const char* name) {
    for (size_t i = 0; i < token.attributeCount; ++i)
        if (token.attributes[i].name == name) return &token.attributes[i].value;
    return nullptr;
}

const std::string* modernAttribute(const char* name) { return modernAttributeOf(mToken, name); }

int modernNumber(const std::string* value, int fallback) {
    if (value == nullptr) return fallback;
    const char* p = value->c_str();
    while (modernBlank(static_cast<unsigned char>(*p))) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return fallback;
    long number = 0;
    while (*p >= '0' && *p <= '9' && number < 100000000) number = number * 10 + (*p++ - '0');
    return static_cast<int>(negative ? -number : number);
}

void modernImage() {
    if (!renderSettings.images) return;
    const std::string* alt = modernAttribute("alt");
    if (alt == nullptr) return;
    std::string label = "[" + *alt + "]";
    if (label == "[image]") return;
    label.erase(std::remove(label.begin(), label.end(), '"'), label.end());
    modernText(label);
}

void modernTable();

// Each level of lists, quotes and definitions indents by 10 pixels, up to
// 120: deeper levels keep 40 pixels of room rather than leave the screen.
int modernIndented(int indent) { return std::min(indent + 10, 120); }

void modernStart() {
    const ElementInfo& info = modernElement(mToken.name);
    bool hidden = (info.flags & EL_HIDDEN) != 0 || modernAttribute("hidden") != nullptr;
    if (hidden) {
        // "/>" closes an element of SVG or MathML, and nothing in HTML
        bool foreign = mToken.name == "svg" || mToken.name == "math";
        if ((info.flags & EL_VOID) || (foreign && mToken.selfClosing)) return;
        mHiddenName = mToken.name;
        mHiddenNest = 1;
        return;
    }

    // Start tags that end open elements, as a browser's parser does.
    if (info.flags & EL_CLOSES_P) {
        long p = modernFind(K_P, {K_TABLE, K_CELL, K_CAPTION});
        if (p >= 0) modernCloseTo(static_cast<size_t>(p));
    }
    if (info.kind == K_LI) {
        long li = modernFind(K_LI, {K_UL, K_OL, K_TABLE, K_CELL});
        if (li >= 0) modernCloseTo(static_cast<size_t>(li));
    } else if (info.kind == K_DT || info.kind == K_DD) {
        long dt = modernFind(K_DT, {K_DL, K_TABLE, K_CELL});
        long dd = modernFind(K_DD, {K_DL, K_TABLE, K_CELL});
        long at = std::max(dt, dd);
        if (at >= 0) modernCloseTo(static_cast<size_t>(at));
    } else if (info.kind == K_A) {
        long a = modernFind(K_A, {});
        if (a >= 0) modernCloseTo(static_cast<size_t>(a));
    } else if (info.kind == K_H1 || info.kind == K_H2 || info.kind == K_H3) {
        if (!mOpen.empty()) {
            ElementKind top = mOpen.back().kind;
            if (top == K_H1 || top == K_H2 || top == K_H3) modernCloseTo(mOpen.size() - 1);
        }
    }

    if (info.kind == K_BR && mPre > 0) {
        modernPreEndLine();
        return;
    }
    if (info.kind == K_BR) {
        // ends the line; a line with nothing on it is written all the same
        modernPlaceWord();
        mSpace = false;
        mLine.text = true;
        modernEndLine(modernIndent());
        return;
    }

    const std::string* id = modernAttribute("id");
    std::string name = id != nullptr ? *id : std::string();

    if (info.flags & EL_BLOCK) {
        bool margin = (info.flags & EL_MARGIN) != 0;
        if ((info.kind == K_UL || info.kind == K_OL) && modernListDepth() == 0) margin = true;
        modernBlockEdge(margin);
    }
    if (info.kind == K_HR) {
        int room = std::min(mRight, kScreenWidth) - modernIndent();
        Atom rule{ATOM_RULE, 0, false, false, room, 0, 0, 0, 0};
        if (!name.empty()) modernWordAnchor(name, std::string());
        modernPlaceWord();
        mLine.atoms.push_back(rule);
        mLine.text = true;  // a rule stands on a line of its own
        modernEndLine(modernIndent());
        return;
    }
    if (info.kind == K_IMG) {
        if (!name.empty()) modernWordAnchor(name, std::string());
        modernImage();
        return;
    }
    if (info.flags & EL_VOID) {
        if (!name.empty()) modernWordAnchor(name, std::string());
        return;
    }
    if (info.kind == K_OTHER && info.name[0] == '\0') {
        // an element with no effect of its own shows its text
        if (!name.empty()) modernWordAnchor(name, std::string());
        return;
    }

    Open open{info.kind, info.flags, mToken.name, modernStyle(), modernIndent(), false, 0, false};
    switch (info.kind) {
        case K_B: open.style.font = boldFont; break;
        case K_CODE:
            if (modernFind(K_PRE, {}) < 0) open.style.font = boldFont;
            break;
        case K_U: ++open.style.underline; break;
        case K_S: ++open.style.strike; break;
        case K_H1: open.style = Style{largeFont, 0, 0}; break;
        case K_H2: open.style = Style{boldFont, 0, 0}; break;
        case K_H3: open.style = Style{stdFont, 1, 0}; break;
        case K_DT: open.style.font = boldFont; break;
        case K_PRE: open.style.font = stdFont; break;
        case K_DD: open.indent = modernIndented(open.indent); break;
        case K_BLOCKQUOTE:
            open.indent = modernIndented(open.indent);
            open.style.font = stdFont;
            break;
        case K_UL:
        case K_OL:
            open.indent = modernIndented(open.indent);
            open.numbered = info.kind == K_OL;
            open.counter = info.kind == K_OL ? modernNumber(modernAttribute("start"), 1) - 1 : 0;
            break;
        default: break;
    }
    mOpen.push_back(open);
    Open& pushed = mOpen.back();

    if (info.kind == K_LI) {
        long list = -1;
        for (size_t i = mOpen.size() - 1; i-- > 0;) {
            if (mOpen[i].kind == K_UL || mOpen[i].kind == K_OL) {
                list = static_cast<long>(i);
                break;
            }
        }
        Open outside{K_UL, 0, "", Style(), 0, false, 0, false};
        Open& owner = list >= 0 ? mOpen[static_cast<size_t>(list)] : outside;
        const std::string* value = owner.numbered ? modernAttribute("value") : nullptr;
        int number = modernNumber(value, 0);
        if (value != nullptr && number != 0) owner.counter = number;
        else ++owner.counter;
        modernListMarker(owner, pushed);
    } else if ((info.flags & EL_BLOCK) && !mLine.text) {
        mLine.indent = mLine.x = pushed.indent;
    }
    if (info.kind == K_CENTER) ++mCentered;
    if (info.kind == K_PRE) {
        ++mPre;
        mPreFirst = true;
        mPreColumn = mPreWrapColumn = 0;
        mPreWrapped = false;
    }
    if (info.kind == K_TABLE && mTableDepth < kMaxTableDepth) {
        if (!name.empty()) modernWordAnchor(name, std::string());
        mOpen.pop_back();
        modernTable();
        modernBlockEdge(false);
        return;
    }

    if (info.kind == K_A) {
        const std::string* href = modernAttribute("href");
        const std::string* anchorName = modernAttribute("name");
        std::string target = href != nullptr ? modernLinkTarget(*href) : std::string();
        if (name.empty() && anchorName != nullptr) name = *anchorName;
        else if (anchorName != nullptr && *anchorName != name) modernWordAnchor(*anchorName, std::string());
        if (!name.empty() || !target.empty()) modernWordAnchor(name, target);
        mOpen.back().link = !target.empty();
        return;
    }
    if (!name.empty()) modernWordAnchor(name, std::string());
    if (info.kind == K_Q) modernWordText("\"", 1);
}

void modernEnd() {
    const ElementInfo& info = modernElement(mToken.name);
    if (info.kind == K_BR) {
        // a browser reads "</br>" as "<br>"
        mToken.kind = MODERN_START;
        mToken.attributeCount = 0;
        modernStart();
        return;
    }
    for (size_t i = mOpen.size(); i-- > 0;) {
        if (mOpen[i].name == mToken.name) {
            modernCloseTo(i);
            return;
        }
    }
}

void modernHiddenToken() {
    if (mToken.kind == MODERN_TEXT || mToken.name != mHiddenName) return;
    if (mToken.kind == MODERN_START) {
        if (!mToken.selfClosing && !(modernElement(mToken.name).flags & EL_VOID)) ++mHiddenNest;
    } else {
        --mHiddenNest;
    }
}


// ---- Token sources ----

bool modernPull() {
    if (!mReplays.empty()) {
        Replay& replay = mReplays.back();
        if (replay.next >= replay.end) return false;
        if (replay.once != nullptr && mReplays.size() == 1) mToken = std::move((*replay.once)[replay.next++]);
        else mToken = (*replay.tokens)[replay.next++];
        return true;
    }
    return ModernNextToken(mToken);
}

void modernDispatch() {
    if (mHiddenNest > 0) {
        modernHiddenToken();
        return;
    }
    switch (mToken.kind) {
        case MODERN_TEXT: modernText(mToken.text); break;
        case MODERN_START:
            mPreFirst = false;
            modernStart();
            break;
        case MODERN_END:
            mPreFirst = false;
            modernEnd();
            break;
    }
}

// Renders tokens[begin, end) again, in the flow as it stands.
void modernReplay(const std::vector<ModernToken>& tokens, size_t begin, size_t end) {
    mReplays.push_back(Replay{&tokens, begin, end, nullptr});
    while (modernPull()) modernDispatch();
    mReplays.pop_back();
    mHiddenNest = 0;  // an element hidden inside a cell ends with the cell
}

// ---- Tables ----
// A table is gathered whole, then drawn as a grid when its columns fit the
// room at its indent, else stacked: each row a block of paragraphs.

enum { ALIGN_LEFT, ALIGN_CENTER, ALIGN_RIGHT };

struct Cell {
    size_t start = 0;   // the cell's start tag
    size_t begin = 0;   // its content: tokens[begin, end)
    size_t end = 0;
    int span = 1;
    bool header = false;
    int align = ALIGN_LEFT;
    bool nested = false;  // holds a table
    std::vector<Line> lines;
    int natural = 0;
};

struct Row {
    std::vector<Cell> cells;
    bool head = false;
};


// Everything a flow keeps, set aside while a cell is laid out apart.
struct Flow {
    Line line, word;
    bool space = false;
    Style spaceStyle;
    bool wantBlank = false, wroteLine = false;
    int centered = 0, right = 0, pre = 0, preColumn = 0, preWrapColumn = 0, runColumn = 0;
    bool preFirst = false, preWrapped = false;
    std::vector<Line>* capture = nullptr;
};

void modernSwapFlow(Flow& flow) {
    std::swap(flow.line, mLine);
    std::swap(flow.word, mWord);
    std::swap(flow.space, mSpace);
    std::swap(flow.spaceStyle, mSpaceStyle);
    std::swap(flow.wantBlank, mWantBlank);
    std::swap(flow.wroteLine, mWroteLine);
    std::swap(flow.centered, mCentered);
    std::swap(flow.right, mRight);
    std::swap(flow.pre, mPre);
    std::swap(flow.preColumn, mPreColumn);
    std::swap(flow.preWrapColumn, mPreWrapColumn);
    std::swap(flow.runColumn, mRunColumn);
    std::swap(flow.preFirst, mPreFirst);
    std::swap(flow.preWrapped, mPreWrapped);
    std::swap(flow.capture, mCapture);
}

Style modernCellStyle(const Style& base, bool header) {
    Style style = base;
    if (header) style.font = boldFont;
    return style;
}

// Lays a cell's content out from indent, in the flow as it stands.
void modernCellContent(const std::vector<ModernToken>& tokens, const Cell& cell, const Style& style,
                       int indent) {
    size_t base = mOpen.size();
    mOpen.push_back(Open{K_CELL, 0, "\x01", style, indent, false, 0, false});
    if (!mLine.text) mLine.indent = mLine.x = indent;
    const std::string* id = modernAttributeOf(tokens[cell.start], "id");
    if (id != nullptr && !id->empty()) modernWordAnchor(*id, std::string());
    ++mCellDepth;
    modernReplay(tokens, cell.begin, cell.end);
    --mCellDepth;
    if (mOpen.size() > base + 1) modernCloseTo(base + 1);
    modernBreak();
    mOpen.resize(base);
}

// Lays a cell out apart, its lines kept: within right pixels (a very large
// right: its natural width).
void modernMeasureCell(const std::vector<ModernToken>& tokens, Cell& cell, const Style& style, int right) {
    cell.lines.clear();
    Flow flow;
    flow.right = right;
    flow.capture = &cell.lines;
    modernSwapFlow(flow);
    mLine.Clear(0);
    mWord.Clear(0);
    modernCellContent(tokens, cell, style, 0);
    if (mLine.text || !mLine.atoms.empty()) {
        mLine.text = true;
        modernWriteLine(mLine);
    }
    modernSwapFlow(flow);
    cell.natural = 0;
    for (const Line& line : cell.lines) cell.natural = std::max(cell.natural, line.x);
}

bool modernCellIsEmpty(const std::vector<ModernToken>& tokens, const Cell& cell) {
    for (size_t i = cell.begin; i < cell.end; ++i) {
        const ModernToken& token = tokens[i];
        if (token.kind == MODERN_TEXT) {
            for (char c : token.text)
                if (!modernBlank(static_cast<unsigned char>(c))) return false;
        } else if (token.kind == MODERN_START && token.name == "img" && renderSettings.images) {
            return false;
        }
    }
    return true;
}

// The text of a header cell, blanks collapsed.
std::string modernCellText(const std::vector<ModernToken>& tokens, const Cell& cell) {
    std::string text;
    int hidden = 0;
    for (size_t i = cell.begin; i < cell.end; ++i) {
        const ModernToken& token = tokens[i];
        if (token.kind != MODERN_TEXT) {
            if (modernElement(token.name).flags & EL_HIDDEN) hidden += token.kind == MODERN_START ? 1 : -1;
            continue;
        }
        if (hidden > 0) continue;
        for (char c : token.text) {
            if (modernBlank(static_cast<unsigned char>(c))) {
                if (!text.empty() && text.back() != ' ') text.push_back(' ');
            } else {
                text.push_back(static_cast<unsigned char>(c) == 0xA0 ? ' ' : c);
            }
        }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int modernAlign(const ModernToken& token) {
    const std::string* align = modernAttributeOf(token, "align");
    if (align == nullptr) return ALIGN_LEFT;
    std::string value = *align;
    LowerCase(value);
    return value == "right" ? ALIGN_RIGHT : value == "center" ? ALIGN_CENTER : ALIGN_LEFT;
}

int modernSpan(const ModernToken& token) {
    int span = modernNumber(modernAttributeOf(token, "colspan"), 1);
    return span < 1 ? 1 : std::min(span, 1000);
}

// Draws one row of a grid: each cell at its column's x, a line of the
// screen for each line of its tallest cell.
void modernGridRow(const Row& row, const std::vector<int>& columnX, const std::vector<int>& widths,
                   int indent) {
    size_t height = 0;
    for (const Cell& cell : row.cells) height = std::max(height, cell.lines.size());
    Line out;
    for (size_t at = 0; at < height; ++at) {
        out.Clear(indent);
        size_t column = 0;
        for (const Cell& cell : row.cells) {
            size_t first = column;
            column += static_cast<size_t>(cell.span);
            if (at >= cell.lines.size() || cell.lines[at].atoms.empty()) continue;
            const Line& line = cell.lines[at];
            int width = 0;
            for (size_t c = first; c < column && c < widths.size(); ++c) width += widths[c] + (c > first ? 4 : 0);
            int shift = columnX[first];
            if (cell.align == ALIGN_RIGHT) shift += std::max(0, width - line.x);
            if (cell.align == ALIGN_CENTER) shift += std::max(0, (width - line.x) / 2);
            int x = shift + line.indent;
            if (x != out.x) {
                out.atoms.push_back(Atom{ATOM_POSITION, 0, false, false, x, 0, 0, 0, 0});
                out.x = x;
            }
            for (Atom atom : line.atoms) {
                if (atom.kind == ATOM_POSITION) atom.width += shift;
                modernAppendAtom(out, atom, line.bytes);
            }
            out.x = shift + line.x;
            out.text = out.text || line.text;
        }
        if (out.atoms.empty()) continue;
        out.text = true;
        modernWriteLine(out);
    }
}

// Lays out the table whose content is tokens[first, last).
void modernLayTable(const std::vector<ModernToken>& tokens, size_t first, size_t last) {

    // Its rows and cells, caption, and what stands outside any cell.
    std::vector<Row> rows;
    bool haveCaption = false;
    size_t captionBegin = 0, captionEnd = 0;
    bool inCaption = false, inHead = false;
    Cell* cell = nullptr;
    std::vector<ModernToken> outside;
    int nested = 0;
    auto endCell = [&](size_t at) {
        if (cell != nullptr) cell->end = at;
        cell = nullptr;
        if (inCaption) captionEnd = at;
        inCaption = false;
    };
    for (size_t i = first; i < last; ++i) {
        const ModernToken& token = tokens[i];
        const std::string& name = token.name;
        bool start = token.kind == MODERN_START, end = token.kind == MODERN_END;
        if (nested > 0) {
            if (name == "table") nested += start ? 1 : end ? -1 : 0;
            continue;
        }
        if (start && name == "table") {
            nested = 1;
            if (cell != nullptr) cell->nested = true;
            continue;
        }
        if (token.kind != MODERN_TEXT) {
            ElementKind kind = modernElement(name).kind;
            if (kind == K_CAPTION) {
                endCell(i);
                if (start && !haveCaption) {
                    haveCaption = inCaption = true;
                    captionBegin = i + 1;
                    captionEnd = last;
                }
                continue;
            }
            if (kind == K_TSECTION) {
                endCell(i);
                inHead = start && name == "thead";
                continue;
            }
            if (kind == K_TR) {
                endCell(i);
                if (start) rows.push_back(Row{{}, inHead});
                continue;
            }
            if (kind == K_CELL) {
                endCell(i);
                if (!start) continue;
                if (rows.empty()) rows.push_back(Row{{}, inHead});
                Cell fresh;
                fresh.start = i;
                fresh.begin = i + 1;
                fresh.end = last;
                fresh.span = modernSpan(token);
                fresh.header = name == "th";
                fresh.align = modernAlign(token);
                rows.back().cells.push_back(fresh);
                cell = &rows.back().cells.back();
                continue;
            }
            if (kind == K_OTHER && (name == "colgroup" || name == "col")) continue;
        }
        if (cell == nullptr && !inCaption) outside.push_back(token);
    }
    endCell(last);

    // What stands outside the cells is shown before the table, as browsers do.
    if (!outside.empty()) {
        modernReplay(outside, 0, outside.size());
        modernBreak();
    }

    Style base = modernStyle();
    int indent = modernIndent();
    if (haveCaption) {
        size_t at = mOpen.size();
        mOpen.push_back(Open{K_CELL, 0, "\x01", modernCellStyle(base, true), indent, false, 0, false});
        ++mCentered;
        modernReplay(tokens, captionBegin, captionEnd);
        if (mOpen.size() > at + 1) modernCloseTo(at + 1);
        modernBreak();
        --mCentered;
        mOpen.resize(at);
    }

    // A grid when every cell's natural width fits its column and the columns
    // fit the room left; never for a table inside a cell or around one.
    bool stacked = mCellDepth > 0;
    for (const Row& row : rows)
        for (const Cell& c : row.cells) stacked = stacked || c.nested;
    std::vector<int> widths;
    if (!stacked) {
        const int kUnbounded = 1 << 20;
        for (Row& row : rows)
            for (Cell& c : row.cells) modernMeasureCell(tokens, c, modernCellStyle(base, c.header), kUnbounded);
        for (int pass = 0; pass < 2; ++pass) {
            for (const Row& row : rows) {
                size_t column = 0;
                for (const Cell& c : row.cells) {
                    size_t first = column;
                    column += static_cast<size_t>(c.span);
                    if (widths.size() < column) widths.resize(column, 0);
                    if (pass == 0 && c.span == 1) widths[first] = std::max(widths[first], c.natural);
                    if (pass == 1 && c.span > 1) {
                        int sum = 4 * (c.span - 1);
                        for (size_t k = first; k < column; ++k) sum += widths[k];
                        if (c.natural > sum) widths[column - 1] += c.natural - sum;
                    }
                }
            }
        }
        long total = widths.empty() ? 0 : 4L * static_cast<long>(widths.size() - 1);
        for (int w : widths) total += w;
        stacked = total > mRight - indent;
    }

    if (!stacked) {
        std::vector<int> columnX(widths.size() + 1, indent);
        for (size_t c = 0; c < widths.size(); ++c) columnX[c + 1] = columnX[c] + widths[c] + 4;
        for (const Row& row : rows) modernGridRow(row, columnX, widths, indent);
        return;
    }

    // A table of one column that does not fit is read down its rows: each
    // cell a block of its own, wrapped in the room, rows an empty line apart
    // (a header would only repeat the column's one name before every cell).
    size_t columns = 0;
    for (const Row& row : rows) {
        size_t count = 0;
        for (const Cell& c : row.cells) count += static_cast<size_t>(c.span);
        columns = std::max(columns, count);
    }
    if (columns == 1) {
        bool first = true;
        for (const Row& row : rows) {
            if (row.cells.empty() || modernCellIsEmpty(tokens, row.cells[0])) continue;
            if (!first) mWantBlank = true;
            first = false;
            modernBreak();
            modernCellContent(tokens, row.cells[0], modernCellStyle(base, row.cells[0].header), indent);
        }
        return;
    }

    // Stacked. A header row (a first row of th only, or the rows of thead)
    // names the other cells' columns; without one, a row's first cell is its
    // title and the further cells are indented below it.
    std::vector<std::string> headers;
    bool haveHeader = false;
    size_t headerRow = 0;
    for (size_t r = 0; r < rows.size() && !haveHeader; ++r) {
        if (rows[r].head && !rows[r].cells.empty()) {
            haveHeader = true;
            headerRow = r;
        }
    }
    // A first row of th that names columns: a lone cell across the table is
    // its title, not a header.
    if (!haveHeader && !rows.empty() && rows[0].cells.size() > 1) {
        bool allHeaders = true;
        for (const Cell& c : rows[0].cells) allHeaders = allHeaders && c.header;
        haveHeader = allHeaders;
        headerRow = 0;
    }
    if (haveHeader) {
        for (const Cell& c : rows[headerRow].cells) {
            std::string text = modernCellText(tokens, c);
            for (int k = 0; k < c.span; ++k) headers.push_back(text);
            // the row is not drawn: the places it names stand before the table
            for (size_t i = c.start; i < c.end; ++i) {
                const ModernToken& token = tokens[i];
                if (token.kind != MODERN_START) continue;
                for (size_t a = 0; a < token.attributeCount; ++a) {
                    const ModernAttribute& attribute = token.attributes[a];
                    bool names = attribute.name == "id" || (attribute.name == "name" && token.name == "a");
                    if (names && !attribute.value.empty()) modernWordAnchor(attribute.value, std::string());
                }
            }
        }
    }
    bool firstRow = true;
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (haveHeader && (row.head || r == headerRow)) continue;
        bool anyShown = false;
        size_t column = 0;
        for (size_t k = 0; k < row.cells.size(); ++k) {
            const Cell& c = row.cells[k];
            size_t first = column;
            column += static_cast<size_t>(c.span);
            if (modernCellIsEmpty(tokens, c)) continue;
            if (!anyShown && !firstRow) mWantBlank = true;
            anyShown = true;
            modernBreak();
            if (haveHeader) {
                size_t at = mOpen.size();
                mOpen.push_back(Open{K_CELL, 0, "\x01", modernCellStyle(base, true), indent, false, 0, false});
                if (!mLine.text) mLine.indent = mLine.x = indent;
                if (first < headers.size() && !headers[first].empty()) {
                    modernText(headers[first] + ":");
                    modernPlaceWord();
                    mSpace = true;
                    mSpaceStyle = base;
                }
                mOpen.resize(at);
                modernCellContent(tokens, c, modernCellStyle(base, c.header), indent);
            } else {
                bool title = k == 0;
                modernCellContent(tokens, c, modernCellStyle(base, c.header || title), title ? indent : indent + 10);
            }
        }
        if (anyShown) firstRow = false;
    }
}

// A table is gathered up to its end tag once: a table inside it is laid out
// from its own range of the same tokens, so nesting costs no further copies.
void modernTable() {
    ++mTableDepth;
    if (!mReplays.empty()) {
        Replay& replay = mReplays.back();
        const std::vector<ModernToken>& tokens = *replay.tokens;
        size_t first = replay.next, last = replay.end;
        int depth = 1;
        for (size_t i = first; i < replay.end; ++i) {
            const ModernToken& token = tokens[i];
            if (token.name != "table" || token.kind == MODERN_TEXT) continue;
            if (token.kind == MODERN_START) ++depth;
            else if (--depth == 0) {
                last = i;
                break;
            }
        }
        replay.next = last < replay.end ? last + 1 : replay.end;
        modernLayTable(tokens, first, last);
    } else {
        std::vector<ModernToken> tokens;
        int depth = 1;
        while (modernPull()) {
            if (mToken.name == "table" && mToken.kind == MODERN_START) ++depth;
            if (mToken.name == "table" && mToken.kind == MODERN_END && --depth == 0) break;
            tokens.push_back(mToken);
        }
        modernLayTable(tokens, 0, tokens.size());
    }
    --mTableDepth;
}

void modernReset(size_t position) {
    mPosition = position;
    mOpen.clear();
    mHiddenNest = 0;
    mHiddenName.clear();
    mLine.Clear(0);
    mWord.Clear(0);
    mSpace = false;
    mWantBlank = false;
    mCentered = 0;
    mRight = kScreenWidth;
    mCapture = nullptr;
    mPre = 0;
    mPreFirst = false;
    mReplays.clear();
    mCellDepth = 0;
    mTableDepth = 0;
    mWroteLine = false;
    mStreamFont = stdFont;
    mStreamUnderline = false;
    mStreamStrike = false;
    mTextOpen = false;
}

}  // namespace

size_t ModernRenderBody(size_t position, const char* text, size_t length) {
    modernReset(position);
    // the page's tokens as read, or in the order the article module gives
    std::vector<ModernToken> arranged;
    ArticleMode mode = renderSettings.reader ? ARTICLE_READER : ARTICLE_CONTENT_FIRST;
    if (ArticleArrange(text, length, HTMLParserIsUTF8(), mode, arranged) != ARTICLE_AS_IS)
        mReplays.push_back(Replay{&arranged, 0, arranged.size(), &arranged});
    else
        ModernInit(text, length, HTMLParserIsUTF8());
    while (modernPull()) modernDispatch();
    mReplays.clear();
    modernPlaceWord();
    if (mLine.text || !mLine.atoms.empty()) {
        mLine.text = true;
        modernWriteLine(mLine);
    }
    mOpen.clear();
    return mPosition;
}
