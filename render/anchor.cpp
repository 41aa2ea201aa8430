// anchor.cpp -- anchors and links. An anchor tag becomes one ITEM_ANCHOR;
// a link is kept only when it leads to a local HTML document that exists,
// and then its target is registered so that it is converted too.
#include <cstring>

#include "common/common.h"
#include "links/links.h"
#include "render/classic.h"
#include "tokenizer/tokenizer.h"

int namedAnchorCount = 0;

namespace {

// Work areas reused for every anchor, so that they keep their capacity.
std::string anchorName;
std::string anchorReference;
std::string anchorJoined;
std::string anchorCanonical;
std::string anchorStored;  // the path a link to a file registered under another spelling is written with

bool anchorHasQueryMark(const std::string& text) {
    return text.find_first_of("?&") != std::string::npos;
}

// Whether a link may be written with its reference; anchorJoined holds the
// reference joined to the current document directory.
bool anchorAccepts(const std::string& reference) {
    if (reference.empty() || anchorHasQueryMark(reference)) return false;
    anchorCanonical.assign(anchorJoined);
    MakeCanonical(anchorCanonical);
    if (anchorCanonical.find('.') == std::string::npos) return false;
    if (CommonStartsWith(anchorCanonical, "http:") || CommonStartsWith(anchorCanonical, "mailto:") ||
        CommonStartsWith(anchorCanonical, "ftp:") || anchorHasQueryMark(anchorCanonical))
        return false;
    if (reference.find(".htm") == std::string::npos && reference.find(".HTM") == std::string::npos)
        return false;
    return CrossLinkRegisterLink(reference, &anchorStored);
}

}  // namespace

size_t InsertAnchor(size_t position, const std::string& name, const std::string& reference) {
    position = FlushText(position);
    position = EmitByte(position, ITEM_ANCHOR);
    position = EmitString(position, name.c_str());
    if (!name.empty()) {
        // A document past what one record holds is stored as parts, each
        // within the limit; so is every page of the modern profile.
        if (namedAnchorCount < kMaxNamedAnchors)
            ++namedAnchorCount;
        else if (!renderSettings.modern && !lineLimitReached && !displayLimitReached)
            ReportQuoted("InsertAnchor() -- too many named anchors in ", renderSettings.documentName);
    }
    const char* directory = GetDocumentDirectory();
    anchorJoined.clear();
    if (directory != nullptr) {
        anchorJoined.append(directory);
        anchorJoined.push_back('/');
    }
    anchorJoined.append(reference);
    if (!anchorAccepts(reference)) return EmitString(position, "");
    return EmitString(position, anchorStored.empty() ? anchorJoined.c_str() : anchorStored.c_str());
}

size_t RenderAnchor(size_t position, HTMLTag* token) {
    anchorName.clear();
    anchorReference.clear();
    if (token->opening) {
        for (HTMLParameter* p = HTMLParserFirstParameter(token); p != nullptr; p = HTMLParserNextParameter()) {
            if (p->name == nullptr || p->value == nullptr) continue;
            if (std::strcmp(p->name, "NAME") == 0)
                anchorName.assign(p->value);
            else if (std::strcmp(p->name, "HREF") == 0)
                anchorReference.assign(p->value);
        }
    }
    position = InsertAnchor(position, anchorName, anchorReference);
    layoutFrames[frameDepth].font = token->opening && !anchorReference.empty() ? boldFont : stdFont;
    return position;
}
