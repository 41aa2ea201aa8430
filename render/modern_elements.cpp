// modern_elements.cpp -- the modern renderer's view of the HTML element
// table: its kind of element for each role, what each element does to the
// flow (block, margin, void, closes a paragraph), which ones hide their
// content.
#include <string>
#include <vector>

#include "render/modern_state.h"

namespace {

// The renderer's kind of element for each role of the HTML table.
const ElementKind kKindOfRole[] = {
    K_OTHER,  // ROLE_OTHER
    K_A,  // ROLE_A
    K_DIV,  // ROLE_ARTICLE
    K_DIV,  // ROLE_ASIDE
    K_BLOCKQUOTE,  // ROLE_BLOCKQUOTE
    K_BODY,  // ROLE_BODY
    K_B,  // ROLE_BOLD
    K_BR,  // ROLE_BR
    K_CAPTION,  // ROLE_CAPTION
    K_CELL,  // ROLE_CELL
    K_CENTER,  // ROLE_CENTER
    K_CODE,  // ROLE_CODE
    K_DD,  // ROLE_DD
    K_DIV,  // ROLE_DIV
    K_DL,  // ROLE_DL
    K_DT,  // ROLE_DT
    K_U,  // ROLE_EMPHASIS
    K_DIV,  // ROLE_FIGURE
    K_DIV,  // ROLE_FOOTER
    K_DIV,  // ROLE_FORM
    K_H1,  // ROLE_H1
    K_H2,  // ROLE_H2
    K_H3,  // ROLE_H3
    K_HEAD,  // ROLE_HEAD
    K_DIV,  // ROLE_HEADER
    K_HR,  // ROLE_HR
    K_IMG,  // ROLE_IMG
    K_LI,  // ROLE_LI
    K_DIV,  // ROLE_MAIN
    K_DIV,  // ROLE_NAV
    K_OL,  // ROLE_OL
    K_P,  // ROLE_P
    K_PRE,  // ROLE_PRE
    K_Q,  // ROLE_Q
    K_S,  // ROLE_STRIKE
    K_TABLE,  // ROLE_TABLE
    K_TR,  // ROLE_TR
    K_TSECTION,  // ROLE_TSECTION
    K_UL,  // ROLE_UL
};
static_assert(sizeof kKindOfRole / sizeof kKindOfRole[0] == ROLE_COUNT, "a kind for every role");

const unsigned kRendererFlags = EL_BLOCK | EL_MARGIN | EL_HIDDEN | EL_VOID | EL_CLOSES_P;

const ElementInfo kUnknownElement = {"", K_OTHER, 0};

// The renderer's entry for each row of the HTML table, in its order. An
// obsolete void element is one the renderer does not know.
std::vector<ElementInfo> elementsBuild() {
    std::vector<ElementInfo> infos;
    for (size_t i = 0; i < kHtmlElementCount; ++i) {
        const HtmlElement& element = kHtmlElements[i];
        if (element.flags & HE_OBSOLETE_VOID)
            infos.push_back(kUnknownElement);
        else
            infos.push_back({element.name, kKindOfRole[element.role], element.flags & kRendererFlags});
    }
    return infos;
}

const std::vector<ElementInfo> kElementInfos = elementsBuild();

}  // namespace

const ElementInfo& modernElement(const std::string& name) {
    const HtmlElement* element = HtmlElementFind(name);
    if (element == nullptr) return kUnknownElement;
    return kElementInfos[static_cast<size_t>(element - kHtmlElements)];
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
