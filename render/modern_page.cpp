// modern_page.cpp -- the modern renderer's entry point: takes the page's
// tokens one by one (from the tokenizer, or again from a table gathered
// whole), skips hidden content, and opens and closes elements: the start tags
// that end open elements as a browser's parser does, blocks and their
// margins, list markers, links and named places.
#include <algorithm>
#include <string>
#include <vector>

#include "article/article.h"
#include "links/links.h"
#include "render/modern.h"
#include "render/modern_state.h"
#include "render/render.h"

namespace {

// ---- Links and named places ----

// The reference a link is written with, or "" when it is refused. A link to
// a place in the page itself is written as the page's own reference. The
// reference joined to the page's directory is resolved as a browser resolves
// it ("./" and "dir/.." taken out), so one page is not registered under
// several spellings.
std::string pageLinkTarget(ModernState& s, const std::string& href) {
    if (s.settings.resolveLink) return s.settings.resolveLink(href);
    LinkWork& link = s.link;
    link.reference = href;
    if (!link.reference.empty() && link.reference[0] == '#') {
        if (link.reference.size() == 1) return std::string();
        link.reference = s.settings.selfReference + link.reference;
    }
    if (link.reference.empty() || link.reference.find_first_of("?&") != std::string::npos) return std::string();
    if (ReferenceHasScheme(link.reference)) return std::string();
    size_t hash = link.reference.find('#');
    if (!ReferenceNamesPage(link.reference.substr(0, hash))) return std::string();
    CrossLinkJoin(*s.settings.linkContext, link.reference, link.joined);
    ReferenceRemoveDotSegments(link.joined);
    // The file is asked for as a browser asks for it, escapes decoded; a
    // path the run knows as written (a book's own spelling) stays so.
    if (link.joined.find('%') != std::string::npos && CrossLinkFind(*s.settings.links, link.joined) == nullptr) {
        if (!ReferencePercentDecode(link.joined)) return std::string();
        ReferenceRemoveDotSegments(link.joined);
    }
    link.canonical = link.joined;
    MakeCanonical(link.canonical);
    if (link.canonical.find('.') == std::string::npos) return std::string();
    if (!CrossLinkRegisterJoined(*s.settings.links, *s.settings.linkContext, link.joined, &link.stored))
        return std::string();
    // the same file registered under another spelling: written as that one
    return link.stored.empty() ? link.joined : link.stored;
}

const std::string* pageAttribute(const ModernState& s, const char* name) { return modernAttributeOf(s.token, name); }

// A start tag's id, as the named place it makes.
std::string pageId(const ModernState& s) {
    const std::string* id = pageAttribute(s, "id");
    return id != nullptr ? *id : std::string();
}

void pageNamedPlace(ModernState& s, const std::string& name) {
    if (!name.empty()) modernWordAnchor(s, name, std::string());
}

// ---- Blocks ----

void pageBlockEdge(ModernState& s, bool margin) {
    modernBreak(s);
    if (margin) s.flow.wantBlank = true;
}

bool pageIsList(ElementKind kind) { return kind == K_UL || kind == K_OL; }

// Whether a block's edges leave an empty line: its own margin, or the
// outermost list's.
bool pageMargin(const ModernState& s, ElementKind kind, unsigned flags) {
    return (flags & EL_MARGIN) != 0 || (pageIsList(kind) && (s.open.empty() || s.open.back().lists == 0));
}

void pageClose(ModernState& s, size_t index) {
    Open open = s.open[index];
    // the block's last word goes on its line while the block is still open
    if (open.flags & EL_BLOCK) modernPlaceWord(s);
    if (open.kind == K_LI) modernDropMarkers(s, index);
    s.open.erase(s.open.begin() + static_cast<long>(index));
    if (open.kind == K_CENTER) --s.flow.centered;
    if (open.kind == K_PRE) {
        modernPreEndRun(s);
        --s.flow.pre.depth;
    }
    if (open.kind == K_A && open.link) modernWordAnchor(s, std::string(), std::string());
    if (open.kind == K_Q) modernWordText(s, "\"", 1);
    if (open.flags & EL_BLOCK) pageBlockEdge(s, pageMargin(s, open.kind, open.flags));
}

void pageCloseFound(ModernState& s, long index) {
    if (index >= 0) modernCloseTo(s, static_cast<size_t>(index));
}

// ---- Lists ----

// The marker stands left of the item's text: at the list's indent, or
// further left where the text's indent stops growing. It waits on the line
// until the item shows something.
void pageListMarker(ModernState& s, const Open& list, Open& item, size_t itemIndex) {
    int column = list.numbered ? 18 : 7;
    item.indent = std::min(list.indent + column, kMaxIndent);
    int markerX = item.indent - column;
    Line& line = s.flow.line;
    LineMarker marker{line.atoms.size(), 0, itemIndex, line.indent, line.x};
    if (line.markers.empty()) {
        line.indent = line.x = markerX;  // anchors waiting on the line stay
    } else if (line.x != markerX) {
        line.atoms.push_back(Atom{ATOM_POSITION, 0, false, false, markerX, 0, 0, 0, 0});
        line.x = markerX;
    }
    const Style& style = modernStyle(s);
    if (list.numbered) {
        std::string digits = std::to_string(list.counter);
        modernLineText(line, digits.data(), digits.size(), style);
    } else {
        modernLineText(line, "\x95", 1, style);
    }
    line.atoms.push_back(Atom{ATOM_POSITION, 0, false, false, item.indent, 0, 0, 0, 0});
    line.x = item.indent;
    line.mustWrite = false;
    marker.atoms = line.atoms.size() - marker.atom;
    line.markers.push_back(marker);
}

// Numbers the item just opened (the top element) in its list and draws its
// marker; an item outside any list is bulleted.
void pageListItem(ModernState& s) {
    Open& item = s.open.back();
    long list = s.open.size() > 1 ? s.open[s.open.size() - 2].list : -1;
    Open outside{K_UL, 0, "", Style(), 0, false, 0, false};
    Open& owner = list >= 0 ? s.open[static_cast<size_t>(list)] : outside;
    const std::string* value = owner.numbered ? pageAttribute(s, "value") : nullptr;
    int number = modernNumber(value, 0);
    if (value != nullptr && number != 0) owner.counter = number;
    else ++owner.counter;
    pageListMarker(s, owner, item, s.open.size() - 1);
}

// ---- Start tags ----

void pageImage(ModernState& s) {
    if (!s.settings.images) return;
    const std::string* alt = pageAttribute(s, "alt");
    if (alt == nullptr) return;
    std::string label = "[" + *alt + "]";
    label.erase(std::remove(label.begin(), label.end(), '"'), label.end());
    modernText(s, label);
}

// Each level of lists, quotes and definitions indents by 10 pixels, up to
// kMaxIndent.
int pageIndented(int indent) { return std::min(indent + 10, kMaxIndent); }

// Start tags that end open elements, as a browser's parser does.
void pageCloseImplied(ModernState& s, const ElementInfo& info) {
    if (s.open.empty()) return;
    if (info.flags & EL_CLOSES_P) pageCloseFound(s, s.open.back().p);
    if (s.open.empty()) return;  // the p closed was the last open element
    if (info.kind == K_LI) {
        pageCloseFound(s, s.open.back().li);
    } else if (info.kind == K_DT || info.kind == K_DD) {
        pageCloseFound(s, s.open.back().definition);
    } else if (info.kind == K_A) {
        pageCloseFound(s, s.open.back().anchor);
    } else if (info.kind == K_H1 || info.kind == K_H2 || info.kind == K_H3) {
        ElementKind top = s.open.back().kind;
        if (top == K_H1 || top == K_H2 || top == K_H3) modernCloseTo(s, s.open.size() - 1);
    }
}

// A line break ends the line; a line with nothing on it is written all the
// same.
void pageLineBreak(ModernState& s) {
    if (s.flow.pre.depth > 0) {
        modernPreEndLine(s);
        return;
    }
    modernPlaceWord(s);
    s.flow.space = false;
    s.flow.line.mustWrite = true;
    modernEndLine(s, modernIndent(s));
}

void pageRule(ModernState& s, const std::string& name) {
    int room = std::min(s.flow.right, kScreenWidth) - modernIndent(s);
    Atom rule{ATOM_RULE, 0, false, false, room, 0, 0, 0, 0};
    pageNamedPlace(s, name);
    modernPlaceWord(s);
    s.flow.line.atoms.push_back(rule);
    s.flow.line.mustWrite = true;  // a rule stands on a line of its own
    modernEndLine(s, modernIndent(s));
}

// Elements that open nothing: rules, images, void elements and those the
// table does not know (their text is shown). Returns false for the others.
bool pageEmptyElement(ModernState& s, const ElementInfo& info, const std::string& name) {
    if (info.kind == K_HR) {
        pageRule(s, name);
    } else if (info.kind == K_IMG) {
        pageNamedPlace(s, name);
        pageImage(s);
    } else if ((info.flags & EL_VOID) || (info.kind == K_OTHER && info.name[0] == '\0')) {
        pageNamedPlace(s, name);
    } else {
        return false;
    }
    return true;
}

// The open element for a start tag: its style and indent.
Open pageOpening(const ModernState& s, const ElementInfo& info) {
    Open open{info.kind, info.flags, s.token.name, modernStyle(s), modernIndent(s), false, 0, false};
    switch (info.kind) {
        case K_B: open.style.font = boldFont; break;
        case K_CODE:
            if (s.open.empty() || !s.open.back().inPre) open.style.font = boldFont;
            break;
        case K_U: ++open.style.underline; break;
        case K_S: ++open.style.strike; break;
        case K_H1: open.style = Style{largeFont, 0, 0}; break;
        case K_H2: open.style = Style{boldFont, 0, 0}; break;
        case K_H3: open.style = Style{stdFont, 1, 0}; break;
        case K_DT: open.style.font = boldFont; break;
        case K_PRE: open.style.font = stdFont; break;
        case K_DD: open.indent = pageIndented(open.indent); break;
        case K_BLOCKQUOTE:
            open.indent = pageIndented(open.indent);
            open.style.font = stdFont;
            break;
        case K_UL:
        case K_OL:
            open.indent = pageIndented(open.indent);
            open.numbered = info.kind == K_OL;
            open.counter = info.kind == K_OL ? modernNumber(pageAttribute(s, "start"), 1) - 1 : 0;
            break;
        default: break;
    }
    return open;
}

// A link and the named places of an anchor (its id, and its name when that
// differs).
void pageAnchor(ModernState& s, std::string name) {
    const std::string* href = pageAttribute(s, "href");
    const std::string* anchorName = pageAttribute(s, "name");
    std::string target = href != nullptr ? pageLinkTarget(s, *href) : std::string();
    if (name.empty() && anchorName != nullptr) name = *anchorName;
    else if (anchorName != nullptr && *anchorName != name) modernWordAnchor(s, *anchorName, std::string());
    if (!name.empty() || !target.empty()) modernWordAnchor(s, name, target);
    s.open.back().link = !target.empty();
}

// What an element does once it is open (the top element).
void pageEnter(ModernState& s, const ElementInfo& info, const std::string& name) {
    if (info.kind == K_LI) pageListItem(s);
    else if ((info.flags & EL_BLOCK) && !s.flow.line.mustWrite && s.flow.line.markers.empty())
        s.flow.line.indent = s.flow.line.x = s.open.back().indent;
    if (info.kind == K_CENTER) ++s.flow.centered;
    if (info.kind == K_PRE) {
        ++s.flow.pre.depth;
        s.flow.pre.dropFirstBreak = true;
        s.flow.pre.column = s.flow.pre.wrapColumn = 0;
        s.flow.pre.wrapped = false;
    }
    if (info.kind == K_TABLE && s.tableDepth < kMaxTableDepth) {
        pageNamedPlace(s, name);
        s.open.pop_back();
        modernTable(s);
        pageBlockEdge(s, false);
        return;
    }
    if (info.kind == K_A) {
        pageAnchor(s, name);
        return;
    }
    pageNamedPlace(s, name);
    if (info.kind == K_Q) modernWordText(s, "\"", 1);
}

void pageStart(ModernState& s) {
    const ElementInfo& info = modernElement(s.token.name);
    if (modernHiddenStart(s.hidden, s.token, info)) return;
    pageCloseImplied(s, info);
    if (info.kind == K_BR) {
        pageLineBreak(s);
        return;
    }
    std::string name = pageId(s);
    if (info.flags & EL_BLOCK) pageBlockEdge(s, pageMargin(s, info.kind, info.flags));
    if (pageEmptyElement(s, info, name)) return;
    modernPushOpen(s, pageOpening(s, info));
    pageEnter(s, info, name);
}

void pageEnd(ModernState& s) {
    const ElementInfo& info = modernElement(s.token.name);
    if (info.kind == K_BR) {
        // a browser reads "</br>" as "<br>"
        s.token.kind = MODERN_START;
        s.token.attributeCount = 0;
        pageStart(s);
        return;
    }
    for (size_t i = s.open.size(); i-- > 0;) {
        if (s.open[i].name == s.token.name) {
            modernCloseTo(s, i);
            return;
        }
    }
}

void pageDispatch(ModernState& s) {
    if (s.hidden.nest > 0) {
        modernHiddenStep(s.hidden, s.token);
        return;
    }
    switch (s.token.kind) {
        case MODERN_TEXT: modernText(s, s.token.text); break;
        case MODERN_START:
            s.flow.pre.dropFirstBreak = false;
            pageStart(s);
            break;
        case MODERN_END:
            s.flow.pre.dropFirstBreak = false;
            pageEnd(s);
            break;
    }
}

}  // namespace

void modernPushOpen(ModernState& s, Open open) {
    if (!s.open.empty()) {
        const Open& parent = s.open.back();
        open.p = parent.p;
        open.li = parent.li;
        open.definition = parent.definition;
        open.anchor = parent.anchor;
        open.list = parent.list;
        open.lists = parent.lists;
        open.inPre = parent.inPre;
    }
    long index = static_cast<long>(s.open.size());
    switch (open.kind) {
        case K_P: open.p = index; break;
        case K_LI: open.li = index; break;
        case K_DT:
        case K_DD: open.definition = index; break;
        case K_A: open.anchor = index; break;
        case K_PRE: open.inPre = true; break;
        case K_UL:
        case K_OL:
            open.li = -1;
            open.list = index;
            ++open.lists;
            break;
        case K_DL: open.definition = -1; break;
        case K_TABLE:
        case K_CELL: open.p = open.li = open.definition = -1; break;
        case K_CAPTION: open.p = -1; break;
        default: break;
    }
    s.open.push_back(open);
}

void modernPushCell(ModernState& s, const Style& style, int indent) {
    modernPushOpen(s, Open{K_CELL, 0, "\x01", style, indent, false, 0, false});
}

// Closes the open elements from the top down to and including index.
void modernCloseTo(ModernState& s, size_t index) {
    while (s.open.size() > index) pageClose(s, s.open.size() - 1);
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

bool modernPull(ModernState& s) {
    if (!s.replays.empty()) {
        Replay& replay = s.replays.back();
        if (replay.next >= replay.end) return false;
        s.token = (*replay.tokens)[replay.next++];
        return true;
    }
    if (s.arranged != nullptr) return ArticleNext(*s.arranged, s.cursor, s.token);
    return ModernNextToken(s.reader, s.token);
}

void modernReplay(ModernState& s, const std::vector<ModernToken>& tokens, size_t begin, size_t end) {
    s.replays.push_back(Replay{&tokens, begin, end});
    while (modernPull(s)) pageDispatch(s);
    s.replays.pop_back();
    s.hidden = HiddenContent();  // an element hidden inside a cell ends with the cell
}

size_t ModernRenderBody(RenderStream& out, size_t position, const char* text, size_t length,
                        const RenderSettings& settings) {
    ModernState state(settings, out);
    state.position = position;
    // the page's tokens as read, or in the order the article module gives
    ArticleArranged arranged;
    ArticleMode mode = settings.reader ? ARTICLE_READER : ARTICLE_CONTENT_FIRST;
    if (ArticleArrange(text, length, settings.utf8, mode, arranged, settings.xhtml) != ARTICLE_AS_IS)
        state.arranged = &arranged;
    else
        ModernInit(state.reader, text, length, settings.utf8, settings.xhtml);
    while (modernPull(state)) pageDispatch(state);
    modernFinish(state);
    return state.position;
}
