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
#include <vector>

#include "tokenizer/tokenizer.h"

// How a page's tokens are arranged.
enum ArticleMode { ARTICLE_CONTENT_FIRST, ARTICLE_READER };

// What the arrangement found (for tests, the fuzz target and measurements).
enum ArticleOutcome {
    ARTICLE_AS_IS,         // nothing marked or found: laid out as read
    ARTICLE_MARKED_FIRST,  // content first: the marked main content leads
    ARTICLE_READER_MARKED, // reader mode: the marked main content is the article
    ARTICLE_READER_SCORED, // reader mode: the best-scoring block is the article
};

// Reads the page (length bytes, utf8 as the page declares it) with the
// modern tokenizer. Returns ARTICLE_AS_IS, with tokens emptied, when the page
// is to be laid out exactly as read; otherwise fills tokens with the
// sequence to lay out in its place.
ArticleOutcome ArticleArrange(const char* text, size_t length, bool utf8, ArticleMode mode,
                              std::vector<ModernToken>& tokens);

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
    bool roleMain = false;     // role="main"
    bool ownEnd = false;       // closed by its own end tag
    bool blockInside = false;  // holds a block element
    uint32_t hiddenOpen = 0;   // hidden content left open at its end: levels
    uint32_t text = 0;         // visible characters inside (blanks not counted)
    uint32_t linkText = 0;     // of them, inside links
    uint32_t marks = 0;        // commas and sentence ends inside
    double score = 0;          // running text gathered here (reader mode)
};

// The page as tokens and the element tree over them.
struct ArticlePage {
    std::vector<ModernToken> tokens;
    std::vector<ArticleNode> nodes;    // in the order their start tags stand
    std::vector<uint32_t> owner;       // per token: the innermost element holding it
    std::vector<bool> shown;           // per token: outside hidden content
    std::string title;                 // the page's <title>
};

// Reads the page's tokens and builds the tree (tree.cpp). Without scoring,
// only the ranges, kinds and role="main" are found (content first needs no
// more); with it, the names' signals and the counts of text as well.
void ArticleTreeBuild(const char* text, size_t length, bool utf8, bool scoring, ArticlePage& page);
// The value of a start tag's attribute, or nullptr.
const std::string* ArticleTreeAttribute(const ModernToken& token, const char* name);

// The marked main content: the one <main>, else the one role="main", else
// the one <article>; 0 when the page marks none (score.cpp).
uint32_t ArticleScoreMarked(const ArticlePage& page);
// Reader mode's choice: the nodes that make up the article (the winner and
// the siblings that join it), in page order; empty when the page has none.
std::vector<uint32_t> ArticleScoreSelect(ArticlePage& page, uint32_t marked);
// Whether an element inside the article (whose text it is given) is
// furniture to leave out.
bool ArticleScoreIsFurniture(const ArticlePage& page, uint32_t node, uint32_t articleText);
// Whether a node lies inside another (or is it).
bool ArticleTreeWithin(const ArticlePage& page, uint32_t node, uint32_t ancestor);
