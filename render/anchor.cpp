// anchor.cpp -- anchors and links. An anchor tag becomes one ITEM_ANCHOR;
// a link is kept only when it leads to a local HTML document that exists,
// and then its target is registered so that it is converted too.
#include <cstring>

#include "common/common.h"
#include "links/links.h"
#include "render/classic.h"
#include "tokenizer/tokenizer.h"

namespace {

bool anchorHasQueryMark(const std::string& text) {
    return text.find_first_of("?&") != std::string::npos;
}

// Whether a link may be written with its reference; state.anchorJoined holds
// the reference joined to the document's directory.
bool anchorAccepts(ClassicState& state, const std::string& reference) {
    if (reference.empty() || anchorHasQueryMark(reference)) return false;
    state.anchorCanonical.assign(state.anchorJoined);
    MakeCanonical(state.anchorCanonical);
    if (state.anchorCanonical.find('.') == std::string::npos) return false;
    if (CommonStartsWith(state.anchorCanonical, "http:") || CommonStartsWith(state.anchorCanonical, "mailto:") ||
        CommonStartsWith(state.anchorCanonical, "ftp:") || anchorHasQueryMark(state.anchorCanonical))
        return false;
    if (reference.find(".htm") == std::string::npos && reference.find(".HTM") == std::string::npos)
        return false;
    return CrossLinkRegisterLink(*state.settings.links, *state.settings.linkContext, reference, &state.anchorStored);
}

}  // namespace

size_t InsertAnchor(ClassicState& state, size_t position, const std::string& name, const std::string& reference) {
    position = FlushText(state, position);
    position = EmitByte(state.out, position, ITEM_ANCHOR);
    position = EmitString(state.out, position, name.c_str());
    if (!name.empty()) {
        // A document past what one record holds is stored as parts, each
        // within the limit; so is every page of the modern profile.
        if (state.namedAnchors < kMaxNamedAnchors)
            ++state.namedAnchors;
        else if (!state.settings.modern && !state.out.lineLimitReached && !state.out.displayLimitReached)
            ReportQuoted("InsertAnchor() -- too many named anchors in ", state.settings.documentName);
    }
    CrossLinkJoin(*state.settings.linkContext, reference, state.anchorJoined);
    if (!anchorAccepts(state, reference)) return EmitString(state.out, position, "");
    return EmitString(state.out, position, state.anchorStored.empty() ? state.anchorJoined.c_str() : state.anchorStored.c_str());
}

size_t RenderAnchor(ClassicState& state, size_t position, HTMLTag* token) {
    state.anchorName.clear();
    state.anchorReference.clear();
    if (token->opening) {
        for (HTMLParameter* p = HTMLParserFirstParameter(state.parser, token); p != nullptr;
         p = HTMLParserNextParameter(state.parser)) {
            if (p->name == nullptr || p->value == nullptr) continue;
            if (std::strcmp(p->name, "NAME") == 0)
                state.anchorName.assign(p->value);
            else if (std::strcmp(p->name, "HREF") == 0)
                state.anchorReference.assign(p->value);
        }
    }
    position = InsertAnchor(state, position, state.anchorName, state.anchorReference);
    state.layout.frames[state.layout.frameDepth].font = token->opening && !state.anchorReference.empty() ? boldFont : stdFont;
    return position;
}
