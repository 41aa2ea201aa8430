// elements.cpp -- the one table of HTML elements that every reader of HTML
// shares: the modern tokenizer (which elements are void), the modern
// renderer and the article module (what each element does to the flow, and
// which role it plays, which each maps onto a kind of its own).
#include <cstring>
#include <string>

#include "tokenizer/tokenizer.h"

namespace {

// Shorthand for the flag pair that most block rows carry, HE_BLOCK with HE_CLOSES_P; M adds
// HE_MARGIN and is used only by blockquote, dl, figure, the six headings and p.
const unsigned B = HE_BLOCK | HE_CLOSES_P;
const unsigned M = HE_BLOCK | HE_MARGIN | HE_CLOSES_P;

}  // namespace

// Sorted by name for a binary search.
const HtmlElement kHtmlElements[] = {
    {"a", ROLE_A, 0},
    {"address", ROLE_DIV, B},
    {"area", ROLE_OTHER, HE_VOID},
    {"article", ROLE_ARTICLE, B},
    {"aside", ROLE_ASIDE, B},
    {"audio", ROLE_OTHER, HE_HIDDEN},
    {"b", ROLE_BOLD, 0},
    {"base", ROLE_OTHER, HE_VOID},
    {"basefont", ROLE_OTHER, HE_OBSOLETE_VOID},
    {"bgsound", ROLE_OTHER, HE_OBSOLETE_VOID},
    {"blockquote", ROLE_BLOCKQUOTE, M},
    {"body", ROLE_BODY, 0},
    {"br", ROLE_BR, HE_VOID},
    {"button", ROLE_OTHER, HE_HIDDEN},
    {"canvas", ROLE_OTHER, 0},  // its fallback content is shown
    {"caption", ROLE_CAPTION, HE_BLOCK},
    {"center", ROLE_CENTER, B},
    {"cite", ROLE_EMPHASIS, 0},
    {"code", ROLE_CODE, 0},
    {"col", ROLE_OTHER, HE_VOID},
    {"dd", ROLE_DD, B},
    {"del", ROLE_STRIKE, 0},
    {"details", ROLE_DIV, B},
    {"dfn", ROLE_EMPHASIS, 0},
    {"dir", ROLE_UL, B},
    {"div", ROLE_DIV, B},
    {"dl", ROLE_DL, M},
    {"dt", ROLE_DT, B},
    {"em", ROLE_EMPHASIS, 0},
    {"embed", ROLE_OTHER, HE_VOID},
    {"fieldset", ROLE_FORM, B},
    {"figcaption", ROLE_DIV, B},
    {"figure", ROLE_FIGURE, M},
    {"footer", ROLE_FOOTER, B},
    {"form", ROLE_FORM, B},
    {"frame", ROLE_OTHER, HE_OBSOLETE_VOID},
    {"h1", ROLE_H1, M},
    {"h2", ROLE_H2, M},
    {"h3", ROLE_H3, M},
    {"h4", ROLE_H3, M},
    {"h5", ROLE_H3, M},
    {"h6", ROLE_H3, M},
    {"head", ROLE_HEAD, 0},
    {"header", ROLE_HEADER, B},
    {"hr", ROLE_HR, B | HE_VOID},
    {"i", ROLE_EMPHASIS, 0},
    {"iframe", ROLE_OTHER, HE_HIDDEN},
    {"img", ROLE_IMG, HE_VOID},
    {"input", ROLE_OTHER, HE_VOID},
    {"ins", ROLE_EMPHASIS, 0},
    {"kbd", ROLE_CODE, 0},
    {"keygen", ROLE_OTHER, HE_VOID},
    {"li", ROLE_LI, B},
    {"link", ROLE_OTHER, HE_VOID},
    {"listing", ROLE_PRE, B},
    {"main", ROLE_MAIN, B},
    {"math", ROLE_OTHER, HE_HIDDEN},
    {"menu", ROLE_UL, B},
    {"meta", ROLE_OTHER, HE_VOID},
    {"nav", ROLE_NAV, B},
    {"noembed", ROLE_OTHER, HE_HIDDEN},
    {"noframes", ROLE_OTHER, HE_HIDDEN},
    {"noscript", ROLE_OTHER, HE_HIDDEN},
    {"object", ROLE_OTHER, 0},  // its fallback content is shown
    {"ol", ROLE_OL, B},
    {"p", ROLE_P, M},
    {"param", ROLE_OTHER, HE_VOID},
    {"plaintext", ROLE_PRE, B},
    {"pre", ROLE_PRE, B},
    {"q", ROLE_Q, 0},
    {"s", ROLE_STRIKE, 0},
    {"samp", ROLE_CODE, 0},
    {"script", ROLE_OTHER, HE_HIDDEN},
    {"section", ROLE_DIV, B},
    {"select", ROLE_OTHER, HE_HIDDEN},
    {"source", ROLE_OTHER, HE_VOID},
    {"strike", ROLE_STRIKE, 0},
    {"strong", ROLE_BOLD, 0},
    {"style", ROLE_OTHER, HE_HIDDEN},
    {"summary", ROLE_DIV, B},
    {"svg", ROLE_OTHER, HE_HIDDEN},
    {"table", ROLE_TABLE, B},
    {"tbody", ROLE_TSECTION, 0},
    {"td", ROLE_CELL, HE_TREE_BLOCK},
    {"template", ROLE_OTHER, HE_HIDDEN},
    {"textarea", ROLE_OTHER, HE_HIDDEN},
    {"tfoot", ROLE_TSECTION, 0},
    {"th", ROLE_CELL, HE_TREE_BLOCK},
    {"thead", ROLE_TSECTION, 0},
    {"title", ROLE_OTHER, HE_HIDDEN},
    {"tr", ROLE_TR, HE_BLOCK},
    {"track", ROLE_OTHER, HE_VOID},
    {"tt", ROLE_CODE, 0},
    {"u", ROLE_EMPHASIS, 0},
    {"ul", ROLE_UL, B},
    {"var", ROLE_EMPHASIS, 0},
    {"video", ROLE_OTHER, HE_HIDDEN},
    {"wbr", ROLE_OTHER, HE_VOID},
    {"xmp", ROLE_PRE, B},
};
// The row count comes from the array's size, so a row can be added without changing it, as long as
// the row keeps the table's name order.
const size_t kHtmlElementCount = sizeof kHtmlElements / sizeof kHtmlElements[0];

// Binary search over the half-open range [low, high) of the 99 rows, comparing with strcmp, so the
// match is exact and case-sensitive: a name must already be lower case, as the modern tokenizer's
// tag names are. The table must be sorted in strcmp's byte order, which puts "h6" before "head"
// because '6' sorts before 'e'; a row out of that order can make its neighbours unfindable.
const HtmlElement* HtmlElementFind(const std::string& name) {
    size_t low = 0, high = kHtmlElementCount;
    while (low < high) {
        // low + high never overflows here, since both are at most 99.
        size_t middle = (low + high) / 2;
        // Example: for "p" the first middle is 49, the row "ins"; strcmp("ins", "p") is negative,
        // so the search goes on in rows 50 to 98.
        int order = std::strcmp(kHtmlElements[middle].name, name.c_str());
        if (order == 0) return &kHtmlElements[middle];
        // A negative order means the row's name sorts before the one sought, so everything up to
        // and including middle is dropped.
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    // An unknown name, an empty one, or one in upper case gives nullptr, which callers such as the
    // void-element test take as "no flags".
    return nullptr;
}
