// article.h -- finds the article of a page read in the modern profile and
// hands the renderer the page's tokens in the order to lay them out.
//
// Content first: a page that marks its main content (exactly one <main>,
// else exactly one element with role="main", else exactly one <article>)
// is laid out with that content first, then a rule, then the rest of the
// body in page order; a first h1 standing above the main content comes
// before it. Nothing is dropped.
//
// Reader mode: the page keeps only its article (the marked main content, or
// the block that scores best as running text), without the furniture inside
// it, and begins with the article's heading (or the page's <title>). A page
// without an article is laid out as it is without reader mode.
//
// The page is read once into a light tree of element ranges over its tokens;
// every step after that is linear in the number of tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/tokenizer.h"

// Whether a byte of a page's text is a blank between its words (the
// handheld's no-break space included).
constexpr bool ArticleIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\xA0';
}

// How a page's tokens are arranged.
enum ArticleMode { ARTICLE_CONTENT_FIRST, ARTICLE_READER };

// What the arrangement found (for tests, the fuzz target and measurements).
enum ArticleOutcome {
    ARTICLE_AS_IS,         // nothing marked or found: laid out as read
    ARTICLE_MARKED_FIRST,  // content first: the marked main content leads
    ARTICLE_READER_MARKED, // reader mode: the marked main content is the article
    ARTICLE_READER_SCORED, // reader mode: the best-scoring block is the article
    ARTICLE_TRIMMED,       // laid out as read, without its headings' permalinks
};

// The page's tokens kept in one store: each name of a tag or an attribute
// once (as a number), the texts and attribute values in one byte buffer,
// each token a record of fixed size. Reading a page into it allocates
// nothing per token; the renderer fills its one reused token from it.
enum ArticleName : uint32_t {
    AN_ID, AN_CLASS, AN_ROLE, AN_HIDDEN, AN_NAME, AN_ALT, AN_HREF,
    AN_A, AN_SPAN, AN_H1, AN_HR, AN_IMG, AN_LI, AN_DT, AN_DD, AN_TABLE, AN_TR, AN_TBODY, AN_THEAD,
    AN_TFOOT, AN_SVG, AN_MATH, AN_BR, AN_ITEMPROP, AN_STYLE, AN_REL, AN_SMALL,
    AN_KNOWN,  // the names every store begins with
};

struct ArticleToken {
    uint32_t offset;  // text: its first byte; a tag: its first attribute
    uint32_t length;  // text: its bytes; a tag: its attributes
    uint32_t name;    // a tag's name
    unsigned char kind;  // a ModernTokenKind, in a byte: a record is 16 bytes
    bool selfClosing;
};

struct ArticleAttribute {
    uint32_t name;
    uint32_t offset;  // the value's bytes
    uint32_t length;
};

// A place of the names' table: a name's first eight bytes and its number
// + 1 (0: free).
struct ArticleNameSlot {
    uint64_t key;
    uint32_t id;
};

// Records address the byte buffer and their lists with 32 bits; a page
// larger than this, or whose store grows past it, is laid out as read.
const size_t kArticleStoreLimit = UINT32_MAX / 2;

struct ArticleStore {
    std::vector<ArticleToken> tokens;
    std::vector<ArticleAttribute> attributes;
    std::string bytes;
    std::vector<std::string> names;  // by number
    std::vector<ArticleNameSlot> slots;  // open hashing of the names
    bool full = false;               // the page outgrew what the records can address
};

// Empties the store and enters the names of ArticleName.
void ArticleStoreInit(ArticleStore& store);
// The number of a name, entered when new.
uint32_t ArticleStoreName(ArticleStore& store, std::string_view name);
// Appends a token as the tokenizer read it; returns its index.
uint32_t ArticleStoreAppend(ArticleStore& store, const ModernToken& token);
// Appends a made-up tag with no attributes, or a text; returns its index.
uint32_t ArticleStoreAddTag(ArticleStore& store, ModernTokenKind kind, uint32_t name);
uint32_t ArticleStoreAddText(ArticleStore& store, const std::string& text);
// Gives the last token (a start tag made up) an attribute whose value is
// bytes already in the store.
void ArticleStoreAddAttribute(ArticleStore& store, uint32_t name, uint32_t offset, uint32_t length);
std::string_view ArticleStoreText(const ArticleStore& store, uint32_t token);
// A start tag's attribute of that name, or nullptr.
const ArticleAttribute* ArticleStoreAttribute(const ArticleStore& store, uint32_t token, uint32_t name);
std::string_view ArticleStoreValue(const ArticleStore& store, const ArticleAttribute& attribute);
// Fills a token as the tokenizer would have read it.
void ArticleStoreRead(const ArticleStore& store, uint32_t token, ModernToken& out);

// What the renderer lays out in place of the page: ranges of the store's
// tokens, in order (the page's own, and a few made up: end tags, a rule,
// named places, a heading).
struct ArticleRange {
    uint32_t begin;
    uint32_t end;
};

struct ArticleArranged {
    ArticleStore store;
    std::vector<ArticleRange> ranges;
};

// Where the renderer stands in an arrangement.
struct ArticleCursor {
    size_t range = 0;
    uint32_t next = 0;
};

// The next token of the arrangement; false at its end.
bool ArticleNext(const ArticleArranged& arranged, ArticleCursor& cursor, ModernToken& token);

// In every arrangement, a link whose whole text is "¶", "#" or "§" and that
// leads to the heading it stands in (its id, or that of the section around
// it) is left out: a permalink, of no use on the handheld.
//
// Reads the page (length bytes, utf8 as the page declares it) with the
// modern tokenizer. Returns ARTICLE_AS_IS, with nothing arranged, when the
// page is to be laid out exactly as read; otherwise fills arranged with the
// sequence to lay out in its place. xhtml: the page is read as XHTML (see
// ModernInit).
ArticleOutcome ArticleArrange(const char* text, size_t length, bool utf8, ArticleMode mode,
                              ArticleArranged& arranged, bool xhtml = false);

// Whether a page is read in the modern profile when the run leaves the
// choice to the page: it has a modern doctype, or, without one, it plainly
// is today's HTML (an <html> with lang or xmlns, a <meta> with charset or a
// viewport, an element of today's sectioning: article, section, nav, main,
// header, footer, figure; or the whole document, with its <html>, <head>,
// <title> or <body>, on its first line).
bool ArticlePageIsModern(const char* text, size_t length);

// ---- Shared between the article's own files ----

// What an element is to the selection.
enum ArticleKind : unsigned char {
    AK_OTHER, AK_ROOT, AK_A, AK_P, AK_PRE, AK_H1, AK_HEADING, AK_LIST, AK_LI, AK_TABLE, AK_CELL,
    AK_BLOCKQUOTE, AK_FIGURE, AK_DL, AK_DD, AK_DIV, AK_MAIN, AK_ARTICLE, AK_NAV, AK_ASIDE,
    AK_HEADER, AK_FOOTER, AK_FORM, AK_BODY, AK_HEAD,
};

// What the class, id and role of an element say about it.
enum ArticleSignal : signed char { SIGNAL_FURNITURE = -1, SIGNAL_NONE = 0, SIGNAL_CONTENT = 1 };

// One element of the page: the tokens [begin, end) are its start tag, its
// content and its end tag when it has one.
struct ArticleNode {
    uint32_t parent = 0;       // node 0 is the page itself
    uint32_t begin = 0;
    uint32_t end = 0;
    ArticleKind kind = AK_OTHER;
    ArticleSignal signal = SIGNAL_NONE;  // by its role, class and id
    ArticleSignal styled = SIGNAL_NONE;  // by its role and class alone
    bool hidden = false;       // its content is not shown
    bool styledHidden = false;  // hidden by its style alone (shown outside reader mode)
    bool roleMain = false;     // role="main"
    bool ownEnd = false;       // closed by its own end tag
    bool blockInside = false;  // holds a block element
    bool namedContents = false;  // its class or id says "toc" (reader mode)
    bool namedInset = false;     // its class says "sidebar" (reader mode)
    bool articleBody = false;    // itemprop="articleBody": the story's text (reader mode)
    bool summary = false;        // itemprop="description": the story's summary (reader mode)
    bool finePrint = false;      // its style sets a small type: a notice's fine print (reader mode)
    uint32_t hiddenOpen = 0;   // hidden content left open at its end: levels
    uint32_t text = 0;         // visible characters inside (blanks not counted)
    uint32_t linkText = 0;     // of them, inside links
    uint32_t marks = 0;        // commas and sentence ends inside
    double score = 0;          // running text gathered here (reader mode)
    uint32_t stories = 0;      // <article>s inside it, however deep (reader mode)
    uint32_t childStories = 0; // <article>s among its children (reader mode)
};

// A run of text that stands directly in an element holding blocks (a
// story written as loose lines between a photo and a box), with its
// counts as a node has them (reader mode).
struct ArticleRun {
    uint32_t node = 0;
    uint32_t text = 0;
    uint32_t linkText = 0;
    uint32_t marks = 0;
};

// The page as tokens and the element tree over them.
struct ArticlePage {
    ArticleStore store;                // the page's tokens, then those made up
    uint32_t count = 0;                // the page's own tokens
    std::vector<ArticleNode> nodes;    // in the order their start tags stand
    std::vector<uint32_t> owner;       // per token: the innermost element holding it
    std::vector<unsigned char> shown;  // per token: outside hidden content (1) or not (0)
    std::vector<ArticleRun> runs;      // runs of text between blocks (with scoring)
};

// Reads the page's tokens and builds the tree (tree.cpp). Without scoring,
// only the ranges, kinds and role="main" are found (content first needs no
// more); with it, the names' signals and the counts of text as well.
void ArticleTreeBuild(const char* text, size_t length, bool utf8, bool scoring, ArticlePage& page,
                      bool xhtml = false);
// The name of the element a node is, as the store numbers it.
uint32_t ArticleTreeName(const ArticlePage& page, uint32_t node);

// The marked main content: the one <main>, else the one role="main", else
// the one <article>; 0 when the page marks none (score.cpp).
uint32_t ArticleScoreMarked(const ArticlePage& page);
// Reader mode's choice: the nodes that make up the article (the winner and
// the siblings that join it), in page order; empty when the page has none.
std::vector<uint32_t> ArticleScoreSelect(ArticlePage& page, uint32_t marked);
// Whether an element inside the article (whose text it is given) is
// furniture to leave out.
bool ArticleScoreIsFurniture(const ArticlePage& page, uint32_t node, uint32_t articleText);
// Whether an element inside the article is a heading of other stories
// ("Related stories", "Most popular"), or a box that holds one and nothing
// else: the parts after it, up to the next heading beside it, are left out
// too.
bool ArticleScoreHeadsOtherStories(const ArticlePage& page, uint32_t node);
// A text in the form image labels are compared in (letters and digits in
// lower case, blanks between).
std::string ArticleScoreLabelForm(std::string_view text);
// The shown text of an element in that form.
std::string ArticleScoreNodeLabel(const ArticlePage& page, uint32_t node);
// What an image's label inside the article is compared with: the article's
// heading and the labels that stand on two or more of its images (a
// gallery's one caption), both in label form.
struct ArticleLabels {
    std::string heading;
    std::vector<std::string> repeated;  // sorted
};
// The labels that stand on three or more of the images in the article's pieces.
std::vector<std::string> ArticleScoreRepeatedLabels(const ArticlePage& page, const std::vector<uint32_t>& pieces);
// Whether an image's label (its alt) inside the article says nothing the
// record needs: a file's name, its caption word for word, the article's
// heading again (or nearly), or one of the repeated labels.
bool ArticleScoreLabelIsNoise(const ArticlePage& page, uint32_t token, const ArticleLabels& labels);
// The article's lead is what stands before its first paragraph of running
// text (at least 100 characters, with a comma or a sentence's end): a block
// that opens the story ends it.
bool ArticleScoreOpensStory(const ArticlePage& page, uint32_t node);
// Whether a short block of the lead is a dateline or a byline: it holds a
// date or a time ("Published November 20th, 2019 - 07:50 GMT"), or begins
// with "By "; or a line in small print (<small>) that holds a date, whatever
// else it says ("05/10/2018 - Posted by: Jo - Category: Health").
bool ArticleScoreIsDateline(const ArticlePage& page, uint32_t node);
// Whether a block of the lead is the story's summary as the page marks it
// for others (itemprop="description": a standfirst the story goes on to tell).
bool ArticleScoreIsLeadSummary(const ArticlePage& page, uint32_t node);
// Whether an element of the lead is a photo with its caption (or credit):
// it holds an image and no more than a caption's worth of text.
bool ArticleScoreIsLeadPhoto(const ArticlePage& page, uint32_t node);
// Whether the page may hold a heading's permalink (a link whose whole text
// is one of the marks), judged from its bytes alone (permalink.cpp).
bool ArticleMayHavePermalinks(const char* text, size_t length);
// The heading's permalinks of the page, in page order.
std::vector<uint32_t> ArticlePermalinks(const ArticlePage& page);
// Takes the tokens of the nodes (in page order) out of the ranges.
void ArticleDropRanges(const ArticlePage& page, const std::vector<uint32_t>& nodes, std::vector<ArticleRange>& ranges);
// Whether a node lies inside another (or is it).
bool ArticleTreeWithin(const ArticlePage& page, uint32_t node, uint32_t ancestor);
