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
// text that needs it.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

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
int mHidden;                 // depth inside elements whose content is not shown
std::string mHiddenName;     // the element that hides, and how deep it nests
int mHiddenNest;
Line mLine;                  // the line being filled
Line mWord;                  // the word being gathered (its x counts its width)
bool mSpace;                 // a collapsed blank waits between the line and the word
Style mSpaceStyle;           // the style that blank was read in
int mCentered;               // open center elements: lines are centred
bool mWantBlank;             // an empty line is due before the next line
bool mWroteLine;             // a line with content has been written
int mStreamFont;             // the switches in force in the stream
bool mStreamUnderline;
bool mStreamStrike;
std::string mMerged;         // text of neighbouring atoms written as one item
std::string mReference;      // work areas of links
std::string mJoined;
std::string mCanonical;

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

size_t modernFlushMerged(size_t position) {
    if (mMerged.empty()) return position;
    position = EmitText(position, mMerged.c_str());
    mMerged.clear();
    return position;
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
                if (atom.font != mStreamFont || atom.underline != mStreamUnderline ||
                    atom.strike != mStreamStrike) {
                    position = modernFlushMerged(position);
                    if (atom.font != mStreamFont) position = EmitFont(position, atom.font);
                    if (atom.underline != mStreamUnderline)
                        position = modernSwitch(position, ITEM_UNDERLINE, atom.underline);
                    if (atom.strike != mStreamStrike)
                        position = modernSwitch(position, ITEM_STRIKETHROUGH, atom.strike);
                    mStreamFont = atom.font;
                    mStreamUnderline = atom.underline;
                    mStreamStrike = atom.strike;
                }
                mMerged.append(line.bytes, atom.offset, atom.length);
                break;
            case ATOM_ANCHOR:
                position = modernFlushMerged(position);
                position = EmitByte(position, ITEM_ANCHOR);
                position = EmitString(position, line.bytes.substr(atom.offset, atom.length).c_str());
                position = EmitString(position, line.bytes.substr(atom.offset2, atom.length2).c_str());
                if (atom.length > 0) ++namedAnchorCount;
                break;
            case ATOM_POSITION:
                position = modernFlushMerged(position);
                position = EmitPosition(position, atom.width + shift);
                break;
            case ATOM_RULE:
                position = modernFlushMerged(position);
                position = EmitRule(position, atom.width);
                break;
        }
    }
    mPosition = modernFlushMerged(position);
    currentFont = mStreamFont;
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

// Appends text in a style to a line, joined to its last atom when that is
// text in the same style.
void modernLineText(Line& line, const char* text, size_t length, const Style& style) {
    int width = FontTextWidth(style.font, text, length);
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
    if (mWord.atoms.empty()) return;
    int spaceWidth = 0;
    if (mSpace && mLine.words) spaceWidth = FontTextWidth(mSpaceStyle.font, " ", 1);
    int wordWidth = mWord.x;
    if (mLine.words && mLine.x + spaceWidth + wordWidth > kScreenWidth) {
        modernEndLine(modernIndent());
        spaceWidth = 0;
    }
    if (spaceWidth > 0) modernLineText(mLine, " ", 1, mSpaceStyle);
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

// Ends the line at a block's edge: the word goes on the line, blanks around
// it are dropped.
void modernBreak() {
    modernPlaceWord();
    mSpace = false;
    modernEndLine(modernIndent());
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

// Text in the flow: blanks collapse into one place to break, a hyphen ends a
// word, a no-break space (0xA0) is a space that belongs to its word.
void modernText(const std::string& text) {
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
        const char* start = p;
        while (p < end && !modernBlank(static_cast<unsigned char>(*p)) && *p != '-' &&
               static_cast<unsigned char>(*p) != 0xA0)
            ++p;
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

// The reference a link is written with, or "" when it is refused. A link to
// a place in the page itself is written as the page's own reference.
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
    mCanonical = mJoined;
    MakeCanonical(mCanonical);
    if (mCanonical.find('.') == std::string::npos) return std::string();
    if (!CrossLinkRegisterLink(mReference)) return std::string();
    return mJoined;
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
    mOpen.erase(mOpen.begin() + static_cast<long>(index));
    if (open.kind == K_CENTER) --mCentered;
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

void modernListMarker(const Open& list, int itemValue, bool haveValue, Open& item) {
    // The marker stands at the list's indent, the item's text to its right.
    int column = list.numbered ? 18 : 7;
    item.indent = list.indent + column;
    mLine.indent = mLine.x = list.indent;  // anchors waiting on the line stay
    const Style& style = modernStyle();
    if (list.numbered) {
        int number = haveValue ? itemValue : list.counter;
        std::string digits = std::to_string(number);
        modernLineText(mLine, digits.data(), digits.size(), style);
    } else {
        modernLineText(mLine, "\x95", 1, style);
    }
    Atom position{ATOM_POSITION, 0, false, false, item.indent, 0, 0, 0, 0};
    mLine.atoms.push_back(position);
    mLine.x = item.indent;
}

const std::string* modernAttribute(const char* name) {
    for (size_t i = 0; i < mToken.attributeCount; ++i)
        if (mToken.attributes[i].name == name) return &mToken.attributes[i].value;
    return nullptr;
}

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

void modernStart() {
    const ElementInfo& info = modernElement(mToken.name);
    bool hidden = (info.flags & EL_HIDDEN) != 0 || modernAttribute("hidden") != nullptr;
    if (hidden) {
        // "/>" closes an element of SVG or MathML, and nothing in HTML
        bool foreign = mToken.name == "svg" || mToken.name == "math";
        if ((info.flags & EL_VOID) || (foreign && mToken.selfClosing)) return;
        mHidden = 1;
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
        int room = kScreenWidth - modernIndent();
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
        case K_DD: open.indent += 10; break;
        case K_BLOCKQUOTE:
            open.indent += 10;
            open.style.font = stdFont;
            break;
        case K_UL:
        case K_OL:
            open.indent += 10;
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
        modernListMarker(owner, owner.counter, false, pushed);
    } else if ((info.flags & EL_BLOCK) && !mLine.text) {
        mLine.indent = mLine.x = pushed.indent;
    }
    if (info.kind == K_CENTER) ++mCentered;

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
    if (info.kind == K_CELL) {
        // cells of a row read as words of one line, a blank apart
        modernPlaceWord();
        mSpace = true;
        mSpaceStyle = modernStyle();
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
        if (!mToken.selfClosing || modernElement(mToken.name).flags & EL_VOID) ++mHiddenNest;
        if (modernElement(mToken.name).flags & EL_VOID) --mHiddenNest;
    } else if (--mHiddenNest == 0) {
        mHidden = 0;
    }
}

void modernReset(size_t position) {
    mPosition = position;
    mOpen.clear();
    mHidden = 0;
    mHiddenNest = 0;
    mHiddenName.clear();
    mLine.Clear(0);
    mWord.Clear(0);
    mSpace = false;
    mWantBlank = false;
    mCentered = 0;
    mWroteLine = false;
    mStreamFont = stdFont;
    mStreamUnderline = false;
    mStreamStrike = false;
    mMerged.clear();
}

}  // namespace

size_t ModernRenderBody(size_t position, const char* text, size_t length) {
    modernReset(position);
    ModernInit(text, length, HTMLParserIsUTF8());
    while (ModernNextToken(mToken)) {
        if (mHidden > 0) {
            modernHiddenToken();
            continue;
        }
        switch (mToken.kind) {
            case MODERN_TEXT: modernText(mToken.text); break;
            case MODERN_START: modernStart(); break;
            case MODERN_END: modernEnd(); break;
        }
    }
    modernPlaceWord();
    if (mLine.text || !mLine.atoms.empty()) {
        mLine.text = true;
        modernWriteLine(mLine);
    }
    mOpen.clear();
    return mPosition;
}
