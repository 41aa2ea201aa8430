// arrange.cpp -- puts a page's tokens in the order the renderer lays them
// out: content first (the marked main content, a rule, then the rest) or,
// in reader mode, the article alone, led by its heading.
//
// Each piece moved is a whole element; where the page left elements of it
// open (an end tag missing), end tags are added after it so that nothing of
// it stays open over what follows. In reader mode the named places of what is
// left out stay as empty named places, so that no link into the page loses
// its target.
#include <string>
#include <vector>

#include "article/article.h"

namespace {

// The arrangement is a list of ranges of the store: each token of the page
// is taken at most once, and the few tokens made up (end tags, a rule, named
// places, a heading) are added to the store behind the page's own.
struct ArrangeState {
    ArticlePage& page;
    std::vector<ArticleRange>& out;
    const char* text;  // the page, for its <title>
    size_t length;
    bool utf8;
    bool xhtml;
    // reader mode: no paragraph of the story taken yet (the lead, where
    // datelines, bylines and the photo under the headline stand)
    bool lead = true;
    ArticleLabels labels;  // reader mode: what image labels are compared with
};

void arrangeTake(ArrangeState& state, uint32_t at) {
    if (!state.out.empty() && state.out.back().end == at) ++state.out.back().end;
    else state.out.push_back(ArticleRange{at, at + 1});
}

void arrangeTakeRange(ArrangeState& state, uint32_t begin, uint32_t end) {
    if (begin >= end) return;
    if (!state.out.empty() && state.out.back().end == begin) state.out.back().end = end;
    else state.out.push_back(ArticleRange{begin, end});
}

void arrangeTag(ArrangeState& state, ModernTokenKind kind, uint32_t name) {
    arrangeTake(state, ArticleStoreAddTag(state.page.store, kind, name));
}

// An empty element of no effect that carries a named place (the value of
// an attribute of the page).
void arrangeNamedPlace(ArrangeState& state, const ArticleAttribute& value) {
    arrangeTag(state, MODERN_START, AN_SPAN);
    ArticleStoreAddAttribute(state.page.store, AN_ID, value.offset, value.length);
}

bool arrangeHasWords(std::string_view text) {
    for (char c : text)
        if (!ArticleIsBlank(c)) return true;
    return false;
}

// The names of the end tags for what the element left open at its end,
// innermost first.
std::vector<uint32_t> arrangeClosers(ArrangeState& state, uint32_t node) {
    std::vector<uint32_t> closers;
    const ArticlePage& page = state.page;
    uint32_t end = page.nodes[node].end;
    std::vector<uint32_t> open;
    for (uint32_t i = node; i < page.nodes.size() && page.nodes[i].begin < end; ++i) {
        const ArticleNode& inner = page.nodes[i];
        if (inner.end == end && !inner.ownEnd && (i == node || ArticleTreeWithin(page, i, node))) open.push_back(i);
    }
    for (size_t k = open.size(); k-- > 0;) {
        const ArticleNode& inner = page.nodes[open[k]];
        uint32_t name = page.store.tokens[inner.begin].name;
        uint32_t times = inner.hidden ? inner.hiddenOpen : 1;
        for (uint32_t t = 0; t < times; ++t) closers.push_back(name);
    }
    return closers;
}

void arrangeClose(ArrangeState& state, const std::vector<uint32_t>& closers) {
    for (uint32_t name : closers) arrangeTag(state, MODERN_END, name);
}

// The named places of the shown start tags in [begin, end).
void arrangeNamedPlaces(ArrangeState& state, uint32_t begin, uint32_t end) {
    const ArticlePage& page = state.page;
    const ArticleStore& store = page.store;
    for (uint32_t i = begin; i < end; ++i) {
        const ArticleToken& token = store.tokens[i];
        if (token.kind != MODERN_START || token.length == 0 || !page.shown[i]) continue;
        // copies: the places made add attributes to the store
        const ArticleAttribute* found = ArticleStoreAttribute(store, i, AN_ID);
        ArticleAttribute id = found != nullptr ? *found : ArticleAttribute{AN_ID, 0, 0};
        found = token.name == AN_A ? ArticleStoreAttribute(store, i, AN_NAME) : nullptr;
        ArticleAttribute name = found != nullptr ? *found : ArticleAttribute{AN_NAME, 0, 0};
        bool sameName = ArticleStoreValue(store, name) == ArticleStoreValue(store, id);
        if (id.length > 0) arrangeNamedPlace(state, id);
        if (name.length > 0 && !sameName) arrangeNamedPlace(state, name);
    }
}

// A whole element, then the end tags it left open.
void arrangeElement(ArrangeState& state, uint32_t node) {
    arrangeTakeRange(state, state.page.nodes[node].begin, state.page.nodes[node].end);
    arrangeClose(state, arrangeClosers(state, node));
}

// The first shown h1 of the page that stands before the element and outside it.
uint32_t arrangeHeadlineBefore(const ArticlePage& page, uint32_t node) {
    for (uint32_t i = 1; i < node && i < page.nodes.size(); ++i)
        if (page.nodes[i].kind == AK_H1 && !page.nodes[i].hidden) {
            if (ArticleTreeWithin(page, node, i) || page.nodes[i].end > page.nodes[node].begin) return 0;
            return i;
        }
    return 0;
}

bool arrangeVisibleBetween(const ArticlePage& page, uint32_t begin, uint32_t end, uint32_t skipBegin,
                           uint32_t skipEnd) {
    const ArticleStore& store = page.store;
    for (uint32_t i = begin; i < end; ++i) {
        if (i >= skipBegin && i < skipEnd) continue;
        if (!page.shown[i]) continue;
        const ArticleToken& token = store.tokens[i];
        if (token.kind == MODERN_TEXT && arrangeHasWords(ArticleStoreText(store, i))) return true;
        if (token.kind == MODERN_START && token.name == AN_IMG && ArticleStoreAttribute(store, i, AN_ALT) != nullptr)
            return true;
    }
    return false;
}

// ---- Content first ----

void arrangeContentFirst(ArrangeState& state, uint32_t main) {
    const ArticlePage& page = state.page;
    const ArticleNode& content = page.nodes[main];
    uint32_t headline = arrangeHeadlineBefore(page, main);
    uint32_t headBegin = headline != 0 ? page.nodes[headline].begin : 0;
    uint32_t headEnd = headline != 0 ? page.nodes[headline].end : 0;
    if (headline != 0) arrangeElement(state, headline);
    arrangeElement(state, main);
    uint32_t total = page.count;
    bool rest = arrangeVisibleBetween(page, 0, content.begin, headBegin, headEnd) ||
                arrangeVisibleBetween(page, content.end, total, 0, 0);
    if (rest) arrangeTag(state, MODERN_START, AN_HR);
    // the rest in page order: the headline stands before the content
    if (headline != 0) {
        arrangeTakeRange(state, 0, headBegin);
        arrangeTakeRange(state, headEnd, content.begin);
    } else {
        arrangeTakeRange(state, 0, content.begin);
    }
    arrangeTakeRange(state, content.end, total);
}

// ---- Reader mode ----

// The heading that leads the article: its first h1, else its first heading
// of another level with no text before it; 0 when it has none.
uint32_t arrangeArticleHeading(const ArticlePage& page, const std::vector<uint32_t>& pieces) {
    uint32_t other = 0;
    bool textBefore = false;
    for (uint32_t piece : pieces) {
        const ArticleNode& article = page.nodes[piece];
        // the text of furniture left out stands before no heading; an
        // article's own <header> is where its heading stands
        uint32_t furnitureEnd = 0;
        for (uint32_t i = piece; i < page.nodes.size() && page.nodes[i].begin < article.end; ++i) {
            const ArticleNode& node = page.nodes[i];
            if (node.hidden) continue;
            if (node.kind == AK_H1) return i;
            if (node.begin < furnitureEnd) continue;
            if (i != piece && node.kind != AK_HEADER && ArticleScoreIsFurniture(page, i, article.text)) {
                furnitureEnd = node.end;
                continue;
            }
            if (node.kind == AK_HEADING && other == 0 && !textBefore) other = i;
            if (!node.blockInside && node.text > 0 && node.kind != AK_HEADING) textBefore = true;
        }
    }
    return other;
}

// Whether an element inside the article is left out: furniture, or in the
// lead a dateline, a byline or a photo with its caption.
bool arrangeLeftOut(const ArrangeState& state, uint32_t node, uint32_t articleText) {
    const ArticlePage& page = state.page;
    if (ArticleScoreIsFurniture(page, node, articleText) || ArticleScoreHeadsOtherStories(page, node)) return true;
    return state.lead && (ArticleScoreIsDateline(page, node) || ArticleScoreIsLeadPhoto(page, node) ||
                          ArticleScoreIsLeadSummary(page, node));
}

// A text standing loose between blocks opens the story when it holds this
// many visible characters itself.
const size_t kArrangeLooseOpening = 40;

// Whether a text of the article stands in a paragraph of the story (the
// block around it, or a long text loose between blocks): the lead ends there.
bool arrangeOpensStory(const ArticlePage& page, uint32_t token) {
    uint32_t block = page.owner[token];
    while (block != 0 && (page.nodes[block].kind == AK_OTHER || page.nodes[block].kind == AK_A))
        block = page.nodes[block].parent;
    if (block == 0) return false;
    if (!page.nodes[block].blockInside) return ArticleScoreOpensStory(page, block);
    size_t visible = 0;
    for (char c : ArticleStoreText(page.store, token))
        visible += !ArticleIsBlank(c);
    return visible >= kArrangeLooseOpening;
}

// After a heading of other stories ("Related stories", "Most popular"),
// the parts of the element around it up to its next heading are left out
// (their named places stay). Given the token at, and the node it starts (0:
// none), returns where to go on, or at itself when the part there is kept.
uint32_t arrangeCutPart(ArrangeState& state, uint32_t cut, uint32_t at, uint32_t starts) {
    const ArticlePage& page = state.page;
    if (at >= page.nodes[cut].end) return at;
    if (starts != 0 && page.nodes[starts].parent == cut) {
        ArticleKind kind = page.nodes[starts].kind;
        if (kind == AK_H1 || kind == AK_HEADING) return at;
        arrangeNamedPlaces(state, at, page.nodes[starts].end);
        return page.nodes[starts].end;
    }
    bool loose = page.store.tokens[at].kind == MODERN_TEXT && page.owner[at] == cut;
    return loose ? at + 1 : at;
}

// The article's tokens without the furniture inside it (whose named places
// stay), without the heading that leads the record, and without the labels
// of images that say nothing.
void arrangeArticle(ArrangeState& state, uint32_t piece, uint32_t heading) {
    const ArticlePage& page = state.page;
    const ArticleNode& article = page.nodes[piece];
    uint32_t headBegin = heading != 0 ? page.nodes[heading].begin : 0;
    uint32_t headEnd = heading != 0 ? page.nodes[heading].end : 0;
    std::vector<uint32_t> closers = arrangeClosers(state, piece);
    uint32_t cut = 0;  // the element whose parts after a heading of other stories are left out
    for (uint32_t i = article.begin; i < article.end;) {
        if (i == headBegin && heading != 0) {
            i = headEnd;
            continue;
        }
        uint32_t node = page.owner[i];
        bool starts = page.store.tokens[i].kind == MODERN_START && node != piece && page.nodes[node].begin == i;
        if (cut != 0) {
            uint32_t next = arrangeCutPart(state, cut, i, starts ? node : 0);
            if (next != i) {
                i = next;
                continue;
            }
            cut = 0;
        }
        bool keepsHeading = heading != 0 && ArticleTreeWithin(page, heading, node);
        if (starts && !keepsHeading && arrangeLeftOut(state, node, article.text)) {
            if (ArticleScoreHeadsOtherStories(page, node)) cut = page.nodes[node].parent;
            arrangeNamedPlaces(state, i, page.nodes[node].end);
            i = page.nodes[node].end;
            continue;
        }
        const ArticleToken& token = page.store.tokens[i];
        bool image = token.kind == MODERN_START && token.name == AN_IMG;
        // the photo under the headline says nothing without its picture
        if (!image || (!state.lead && !ArticleScoreLabelIsNoise(page, i, state.labels))) arrangeTake(state, i);
        if (token.kind == MODERN_TEXT && state.lead && page.shown[i]) state.lead = !arrangeOpensStory(page, i);
        ++i;
    }
    arrangeClose(state, closers);
}

// The page's <title> as a large heading; returns it in label form.
std::string arrangeTitle(ArrangeState& state) {
    std::string title = ModernTitle(state.text, state.length, state.utf8, state.xhtml);
    if (title.empty()) return title;
    arrangeTag(state, MODERN_START, AN_H1);
    arrangeTake(state, ArticleStoreAddText(state.page.store, title));
    arrangeTag(state, MODERN_END, AN_H1);
    return ArticleScoreLabelForm(title);
}

void arrangeReader(ArrangeState& state, const std::vector<uint32_t>& pieces) {
    const ArticlePage& page = state.page;
    uint32_t heading = arrangeArticleHeading(page, pieces);
    uint32_t headline = heading == 0 ? arrangeHeadlineBefore(page, pieces.front()) : 0;
    ArticleLabels& labels = state.labels;
    if (heading != 0 || headline != 0) {
        arrangeElement(state, heading != 0 ? heading : headline);
        labels.heading = ArticleScoreNodeLabel(page, heading != 0 ? heading : headline);
    } else {
        labels.heading = arrangeTitle(state);
    }
    labels.repeated = ArticleScoreRepeatedLabels(page, pieces);
    for (uint32_t piece : pieces) arrangeArticle(state, piece, heading);
    // the named places of the rest of the page (the headline's are in it)
    std::vector<uint32_t> kept;
    if (headline != 0) kept.push_back(headline);
    kept.insert(kept.end(), pieces.begin(), pieces.end());
    uint32_t at = 0;
    for (uint32_t piece : kept) {
        arrangeNamedPlaces(state, at, page.nodes[piece].begin);
        at = page.nodes[piece].end;
    }
    arrangeNamedPlaces(state, at, page.count);
}

// The value of a start tag's attribute, or nullptr.
const std::string* arrangeAttribute(const ModernToken& token, const char* name) {
    for (size_t i = 0; i < token.attributeCount && i < token.attributes.size(); ++i)
        if (token.attributes[i].name == name) return &token.attributes[i].value;
    return nullptr;
}

bool arrangeHasMarkTag(const char* text, size_t length, bool utf8, bool xhtml) {
    ModernReader reader;
    ModernInit(reader, text, length, utf8, xhtml);
    ModernToken token;
    while (ModernNextToken(reader, token)) {
        if (token.kind != MODERN_START) continue;
        if (token.name == "main" || token.name == "article") return true;
        const std::string* role = arrangeAttribute(token, "role");
        if (role == nullptr || role->size() != 4) continue;
        std::string lower = *role;
        for (char& c : lower) c = static_cast<char>(c | 0x20);
        if (lower == "main") return true;
    }
    return false;
}

// Whether the text at i begins with the word, in any case.
bool arrangeWordAt(const char* text, size_t length, size_t i, const char* word) {
    size_t k = 0;
    while (word[k] != '\0' && i + k < length && (text[i + k] | 0x20) == word[k]) ++k;
    return word[k] == '\0';
}

// Whether the text may hold a marked main content: "<main" or "<article"
// in any case, or "role" and "=" (an attribute role="main"); and then a
// start tag that marks it. Pages without one are laid out as they are
// without being read into a tree.
bool arrangeMayMark(const char* text, size_t length, bool utf8, bool xhtml) {
    for (size_t i = 0; i + 5 <= length; ++i) {
        char c = text[i];
        bool tag = c == '<' && (arrangeWordAt(text, length, i + 1, "main") ||
                                arrangeWordAt(text, length, i + 1, "article"));
        bool role = (c == 'r' || c == 'R') && arrangeWordAt(text, length, i, "role");
        if (role) {
            size_t at = i + 4;
            while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
            role = at < length && text[at] == '=';
        }
        if (tag || role) return arrangeHasMarkTag(text, length, utf8, xhtml);
    }
    return false;
}

}  // namespace

ArticleOutcome ArticleArrange(const char* text, size_t length, bool utf8, ArticleMode mode,
                              ArticleArranged& arranged, bool xhtml) {
    arranged.ranges.clear();
    bool marks = ArticleMayHavePermalinks(text, length);
    if (mode == ARTICLE_CONTENT_FIRST && !marks && !arrangeMayMark(text, length, utf8, xhtml)) return ARTICLE_AS_IS;
    ArticlePage page;
    ArticleTreeBuild(text, length, utf8, mode == ARTICLE_READER, page, xhtml);
    if (page.store.full) return ARTICLE_AS_IS;
    uint32_t marked = ArticleScoreMarked(page);
    ArrangeState state{page, arranged.ranges, text, length, utf8, xhtml, true, ArticleLabels{}};
    ArticleOutcome outcome = ARTICLE_AS_IS;
    if (mode == ARTICLE_READER) {
        std::vector<uint32_t> pieces = ArticleScoreSelect(page, marked);
        if (!pieces.empty()) {
            arrangeReader(state, pieces);
            bool byMark = marked != 0 && ArticleTreeWithin(page, pieces.front(), marked);
            outcome = byMark ? ARTICLE_READER_MARKED : ARTICLE_READER_SCORED;
        }
    }
    if (outcome == ARTICLE_AS_IS && marked != 0) {
        arrangeContentFirst(state, marked);
        outcome = ARTICLE_MARKED_FIRST;
    }
    std::vector<uint32_t> permalinks = marks ? ArticlePermalinks(page) : std::vector<uint32_t>();
    if (outcome == ARTICLE_AS_IS && !permalinks.empty()) {
        arrangeTakeRange(state, 0, page.count);
        outcome = ARTICLE_TRIMMED;
    }
    ArticleDropRanges(page, permalinks, arranged.ranges);
    if (outcome != ARTICLE_AS_IS) arranged.store = std::move(page.store);
    return outcome;
}
