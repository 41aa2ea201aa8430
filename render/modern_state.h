// modern_state.h -- the modern profile's renderer inside (private to
// render/): the element table's types, lines and words, open elements, the
// one state record of a page, and the functions its files share.
//
// The files, by subject: modern_elements.cpp (the element table and what it
// hides), modern_flow.cpp (text flow, word placement, writing lines into the
// stream), modern_pre.cpp (preformatted text, and the entry points
// that hand text and words to it or to the flow), modern_table.cpp (tables) and
// modern_page.cpp (the entry point: tokens, open and close, dispatch).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "article/article.h"
#include "render/render.h"
#include "render/stream_format.h"
#include "tokenizer/tokenizer.h"

// ---- Elements (modern_elements.cpp) ----

// The flags of the HTML element table that the renderer reads.
enum ElementFlag : unsigned {
    EL_BLOCK = HE_BLOCK,        // ends the line before and after
    EL_MARGIN = HE_MARGIN,      // an empty line before and after
    EL_HIDDEN = HE_HIDDEN,      // content not shown
    EL_VOID = HE_VOID,          // has no content and no end tag
    EL_CLOSES_P = HE_CLOSES_P,  // its start tag ends an open paragraph
};

enum ElementKind {
    K_OTHER, K_A, K_B, K_CODE, K_U, K_S, K_Q, K_H1, K_H2, K_H3, K_P, K_BR, K_HR, K_IMG,
    K_UL, K_OL, K_LI, K_DL, K_DT, K_DD, K_BLOCKQUOTE, K_CENTER, K_PRE, K_TABLE, K_TR, K_CELL,
    K_CAPTION, K_TSECTION, K_DIV, K_HEAD, K_BODY,
};

struct ElementInfo {
    const char* name;  // "" for an element the table does not know
    ElementKind kind;
    unsigned flags;
};

// The entry of an element by its (lower-case) name.
const ElementInfo& modernElement(const std::string& name);
// The value of a tag's attribute, or none when the tag has no such attribute.
const std::string* modernAttributeOf(const ModernToken& token, const char* name);
// The hidden element being passed over, and how deep it nests in itself
// (0: everything is shown).
struct HiddenContent {
    std::string name;
    int nest = 0;
};
// The one rule for hidden content, in the flow as in the texts of table
// headers: whether the token is not shown. A start tag hides its content when
// its element's content is never shown, or when it has the hidden attribute;
// it begins hidden content (a void one, or a foreign one closed by "/>",
// hides only itself); inside it, tags of the same name nest and the end tag
// of the outermost one ends it.
bool modernHiddenStep(HiddenContent& hidden, const ModernToken& token);
// The same for a start tag whose entry is known.
bool modernHiddenStart(HiddenContent& hidden, const ModernToken& token, const ElementInfo& info);

// ---- Lines and words ----

enum AtomKind : unsigned char { ATOM_TEXT, ATOM_ANCHOR, ATOM_POSITION, ATOM_RULE };

// One thing on a line. Text and anchor strings live in the owner's byte
// buffer (offset and length), so a line reuses its storage from line to line.
struct Atom {
    AtomKind kind;
    unsigned char font;
    bool underline;
    bool strike;
    int extent;         // text and rule: their width; position: the x it moves to
    uint32_t offset;    // text, or an anchor's name
    uint32_t length;
    uint32_t offset2;   // an anchor's href
    uint32_t length2;
};

// A list item's marker on a line, shown once the item shows something (the
// line must then be written), taken off when the item ends without.
struct LineMarker {
    size_t atom;    // its first atom
    size_t atoms;   // and how many it takes
    size_t item;    // the index of its item among the open elements
    int indent;     // the line's indent and pen before it
    int x;
};

struct Line {
    std::vector<Atom> atoms;
    std::vector<LineMarker> markers;
    std::string bytes;
    int indent = 0;           // where the line begins
    int x = 0;                // the pen after its last atom
    bool hasWord = false;     // a word was placed (a lone list marker is no word)
    bool mustWrite = false;   // text, a rule or a line break was placed: the line is written
    bool center = false;

    void Clear(int at) {
        atoms.clear();
        markers.clear();
        bytes.clear();
        indent = x = at;
        hasWord = mustWrite = center = false;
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
    // What a start tag asks of the elements around it, kept with each
    // element so that no tag scans the open elements: the index of the
    // innermost open p, li, dt or dd, a and list that the tag may reach (-1:
    // none), the lists open, and whether a pre is open.
    long p = -1;
    long li = -1;
    long definition = -1;
    long anchor = -1;
    long list = -1;
    int lists = 0;
    bool inPre = false;
};

// ---- The state of the page being rendered ----

// Preformatted text: the source line's character column, where the screen
// line began in it (after a wrap), and where the run being gathered began.
struct PreformattedState {
    int depth = 0;                 // open pre elements
    bool dropFirstBreak = false;   // a line break right after <pre> is dropped
    int column = 0;
    int wrapColumn = 0;
    bool wrapped = false;
    int runColumn = 0;
};

// Where lines are gathered and written: the page's own flow, or a table
// cell laid out apart, which gets a fresh flow of its own by value.
struct Flow {
    Line line;                     // the line being filled
    Line word;                     // the word being gathered (its x counts its width)
    bool space = false;            // a collapsed blank waits between the line and the word
    Style spaceStyle;              // the style that blank was read in
    bool wantBlank = false;        // an empty line is due before the next line
    bool wroteLine = false;        // a line with content has been written
    int centered = 0;              // open center elements: lines are centred
    int right = kScreenWidth;      // the right edge of the flow's lines
    PreformattedState pre;
    std::vector<Line>* capture = nullptr;  // a cell's lines are kept here, not written
};

// The switches in force in the stream.
struct StreamStyle {
    int font = stdFont;
    bool underline = false;
    bool strike = false;
    bool textOpen = false;  // an ITEM_TEXT is being written: its NUL is still due
};

// Tokens come from the tokenizer (or from the article's arrangement of the
// page), or again from a table gathered whole.
struct Replay {
    const std::vector<ModernToken>* tokens;
    size_t next;
    size_t end;
};

// Work areas of links, reused from link to link.
struct LinkWork {
    std::string reference;
    std::string joined;
    std::string canonical;
    std::string stored;
};

struct ModernState {
    ModernState(const RenderSettings& given, RenderStream& stream) : settings(given), out(stream) {}
    const RenderSettings& settings;  // what the caller said about the page
    RenderStream& out;             // the stream written
    size_t position = 0;           // write position in the stream
    ModernToken token;             // the token being rendered
    ModernReader reader;           // the page as read, when the article module leaves it as it is
    std::vector<Open> open;        // open elements, outermost first
    HiddenContent hidden;
    Flow flow;
    StreamStyle stream;
    std::vector<Replay> replays;
    const ArticleArranged* arranged = nullptr;  // the page's tokens in the article's order
    ArticleCursor cursor;
    int cellDepth = 0;             // cells being laid out, one inside the other
    int tableDepth = 0;            // tables being laid out, one inside the other
    LinkWork link;
};

// Lists, quotes and definitions indent no further than this, so that a
// line of text keeps 100 pixels.
const int kMaxIndent = 60;

// Tables nested deeper than this are read as blocks of text: each level is a
// call deeper into the layout, and no screen shows so many anyway.
const int kMaxTableDepth = 16;

// A wrapped line of preformatted text goes on this much further right.
const int kWrapIndent = 10;

// ---- Text flow (modern_flow.cpp) ----

const Style& modernStyle(const ModernState& s);
int modernIndent(const ModernState& s);
bool modernBlank(unsigned char c);
void modernWriteLine(ModernState& s, const Line& line);
void modernAppendAtom(Line& line, const Atom& atom, const std::string& bytes);
// Appends text in a style to a line, joined to its last atom when that is
// text in the same style; a width below 0 is measured.
void modernLineText(Line& line, const char* text, size_t length, const Style& style, int width = -1);
// Writes the line when it must be written and begins the next one at
// indent; a line that holds list markers and nothing shown goes on.
void modernEndLine(ModernState& s, int indent);
// Takes the markers of the items at index item of the open elements and
// further in off the line when nothing was shown after them.
void modernDropMarkers(ModernState& s, size_t item);
// The gathered word on the line outside pre, on a new line when it does not fit.
void modernFlowPlaceWord(ModernState& s);
void modernCutWord(ModernState& s, int x, bool pre);
void modernWordText(ModernState& s, const char* text, size_t length);
void modernWordAnchor(ModernState& s, const std::string& name, const std::string& href);
// Text outside pre: blanks collapse, words wrap.
void modernFlowText(ModernState& s, const std::string& text);
// Writes the line being filled when anything stands on it (anchors too).
void modernWriteLastLine(ModernState& s);

// Where a line of preformatted text begins: at the indent, further right
// once wrapped.
int modernPreLeft(const ModernState& s);
// Puts a run of atoms on the line at x (a position first when the pen is
// elsewhere); the line must then be written.
void modernPrePut(ModernState& s, const Line& run, int x);
// Ends a wrapped line; the rest counts its columns from column.
void modernPreWrap(ModernState& s, int column);

// ---- Preformatted text (modern_pre.cpp) ----

// Places the run gathered in the word at its column.
void modernPreEndRun(ModernState& s);
// Ends a line of the source (an empty one keeps a blank).
void modernPreEndLine(ModernState& s);
// Text inside pre: lines, tabs and runs at their columns.
void modernPreText(ModernState& s, const std::string& text);

// ---- The flow's entry points (modern_pre.cpp, above both layouts) ----

// Places the gathered word: at its column inside pre, in the flow elsewhere.
void modernPlaceWord(ModernState& s);
// Text: preformatted inside pre, flowed elsewhere.
void modernText(ModernState& s, const std::string& text);
// Ends the line at a block's edge: the word goes on the line, blanks around
// it are dropped.
void modernBreak(ModernState& s);
// Ends the flow: the last word and line are written.
void modernFinish(ModernState& s);

// ---- Tables (modern_table.cpp) ----

// Lays out the table whose start tag was the last token, up to its end tag.
void modernTable(ModernState& s);

// ---- The page (modern_page.cpp) ----

int modernNumber(const std::string* value, int fallback);
// Opens an element: what it asks of the elements around it is set from them.
void modernPushOpen(ModernState& s, Open open);
// Opens the element that holds a table cell's or caption's content.
void modernPushCell(ModernState& s, const Style& style, int indent);
void modernCloseTo(ModernState& s, size_t index);
// Renders tokens[begin, end) again, in the flow as it stands.
void modernReplay(ModernState& s, const std::vector<ModernToken>& tokens, size_t begin, size_t end);
bool modernPull(ModernState& s);
