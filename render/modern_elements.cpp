// modern_elements.cpp -- the modern renderer's table of HTML elements: what
// each one does to the flow (block, margin, void, closes a paragraph) and
// which ones hide their content.
#include <cstring>
#include <string>

#include "render/modern_state.h"

namespace {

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
    {"canvas", K_OTHER, 0},  // its fallback content is shown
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
    {"object", K_OTHER, 0},  // its fallback content is shown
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

}  // namespace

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

// The value of a tag's attribute, or none when the tag has no such attribute.
const std::string* modernAttributeOf(const ModernToken& token, const char* name) {
    for (size_t i = 0; i < token.attributeCount; ++i)
        if (token.attributes[i].name == name) return &token.attributes[i].value;
    return nullptr;
}

bool modernHiddenStart(HiddenContent& hidden, const ModernToken& token, const ElementInfo& info) {
    if ((info.flags & EL_HIDDEN) == 0 && modernAttributeOf(token, "hidden") == nullptr) return false;
    // "/>" closes an element of SVG or MathML, and nothing in HTML
    bool foreign = token.name == "svg" || token.name == "math";
    if (!(info.flags & EL_VOID) && !(foreign && token.selfClosing)) {
        hidden.name = token.name;
        hidden.nest = 1;
    }
    return true;
}

bool modernHiddenStep(HiddenContent& hidden, const ModernToken& token) {
    if (hidden.nest == 0)
        return token.kind == MODERN_START && modernHiddenStart(hidden, token, modernElement(token.name));
    if (token.kind == MODERN_TEXT || token.name != hidden.name) return true;
    if (token.kind == MODERN_END) --hidden.nest;
    else if (!token.selfClosing && !(modernElement(token.name).flags & EL_VOID)) ++hidden.nest;
    return true;
}
