// tree.cpp -- reads a page's tokens once and builds a light tree over them:
// each element is a range of tokens with counts of the text inside it and
// what its class, id and role say. Start tags that end open elements are
// read as the modern renderer reads them (a block ends an open paragraph, an
// item the item before it, ...), so the ranges are those it lays out; a table
// is closed only by its own end tag, as the renderer gathers it.
#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "article/article.h"

namespace {

enum TreeFlag : unsigned {
    TF_VOID = 1u << 0,      // no content, no end tag
    TF_HIDDEN = 1u << 1,    // content not shown
    TF_BLOCK = 1u << 2,     // a block: ends the line around it
    TF_CLOSES_P = 1u << 3,  // its start tag ends an open paragraph
};

struct TreeElement {
    const char* name;
    ArticleKind kind;
    unsigned flags;
};

// The article's kind of element for each role of the HTML table.
const ArticleKind kKindOfRole[] = {
    AK_OTHER,  // ROLE_OTHER
    AK_A,  // ROLE_A
    AK_ARTICLE,  // ROLE_ARTICLE
    AK_ASIDE,  // ROLE_ASIDE
    AK_BLOCKQUOTE,  // ROLE_BLOCKQUOTE
    AK_BODY,  // ROLE_BODY
    AK_OTHER,  // ROLE_BOLD
    AK_OTHER,  // ROLE_BR
    AK_DIV,  // ROLE_CAPTION
    AK_CELL,  // ROLE_CELL
    AK_DIV,  // ROLE_CENTER
    AK_OTHER,  // ROLE_CODE
    AK_DD,  // ROLE_DD
    AK_DIV,  // ROLE_DIV
    AK_DL,  // ROLE_DL
    AK_DD,  // ROLE_DT
    AK_OTHER,  // ROLE_EMPHASIS
    AK_FIGURE,  // ROLE_FIGURE
    AK_FOOTER,  // ROLE_FOOTER
    AK_FORM,  // ROLE_FORM
    AK_H1,  // ROLE_H1
    AK_HEADING,  // ROLE_H2
    AK_HEADING,  // ROLE_H3
    AK_HEAD,  // ROLE_HEAD
    AK_HEADER,  // ROLE_HEADER
    AK_OTHER,  // ROLE_HR
    AK_OTHER,  // ROLE_IMG
    AK_LI,  // ROLE_LI
    AK_MAIN,  // ROLE_MAIN
    AK_NAV,  // ROLE_NAV
    AK_LIST,  // ROLE_OL
    AK_P,  // ROLE_P
    AK_PRE,  // ROLE_PRE
    AK_OTHER,  // ROLE_Q
    AK_OTHER,  // ROLE_STRIKE
    AK_TABLE,  // ROLE_TABLE
    AK_DIV,  // ROLE_TR
    AK_OTHER,  // ROLE_TSECTION
    AK_LIST,  // ROLE_UL
};
static_assert(sizeof kKindOfRole / sizeof kKindOfRole[0] == ROLE_COUNT, "a kind for every role");

const TreeElement kInlineElement = {"", AK_OTHER, 0};

// The tree's flags of a row of the HTML table: a table's cell is a block here.
unsigned treeFlags(unsigned flags) {
    unsigned tree = 0;
    if (flags & HE_VOID) tree |= TF_VOID;
    if (flags & HE_HIDDEN) tree |= TF_HIDDEN;
    if (flags & (HE_BLOCK | HE_TREE_BLOCK)) tree |= TF_BLOCK;
    if (flags & HE_CLOSES_P) tree |= TF_CLOSES_P;
    return tree;
}

// The tree's entry for each row of the HTML table, in its order. Names not
// there, and obsolete void elements, are inline elements.
std::vector<TreeElement> treeElementsBuild() {
    std::vector<TreeElement> elements;
    for (size_t i = 0; i < kHtmlElementCount; ++i) {
        const HtmlElement& element = kHtmlElements[i];
        if (element.flags & HE_OBSOLETE_VOID)
            elements.push_back(kInlineElement);
        else
            elements.push_back({element.name, kKindOfRole[element.role], treeFlags(element.flags)});
    }
    return elements;
}

const std::vector<TreeElement> kTreeElements = treeElementsBuild();

const TreeElement& treeElement(const std::string& name) {
    const HtmlElement* element = HtmlElementFind(name);
    if (element == nullptr) return kInlineElement;
    return kTreeElements[static_cast<size_t>(element - kHtmlElements)];
}

// ---- What class, id and role names say ----

// Names that mark furniture wherever they stand in a class or id ("site-nav",
// "sharebar"), names that do so only as a whole word ("ad", not "shadow"),
// and names of content. A strong furniture name outweighs a content name
// ("comment-body" is furniture); "header" and "more" give way to one
// ("entry-header" is content).
constexpr const char* kFurnitureParts[] = {
    "navigation", "navbar", "menu", "footer", "sidebar", "comment", "share", "social", "related",
    "promo", "banner", "cookie", "subscribe", "breadcrumb", "widget", "newsletter", "sponsor",
    "popup", "modal", "toolbar", "pagination", "pager", "signup", "login", "disqus", "outbrain",
    "taboola", "masthead", "skiplink", "advert", "recommend", "trending", "consent", "popular",
    "caption", "credit", "gallery", "carousel", "slideshow",
};
constexpr std::string_view kFurnitureWords[] = {"nav", "ad", "ads", "tags", "toc", "gtoc", "search", "aside",
                                                "meta", "byline", "dateline"};
// Furniture as whole words of a class only: an id is often made from a
// heading's words (a manual's section "time").
constexpr std::string_view kClassFurnitureWords[] = {"date", "time", "timestamp", "author", "authors", "posted",
                                                     "published", "updated", "dateline"};
constexpr const char* kWeakFurnitureParts[] = {"header"};
// Weak as whole words: "more" is a box of more stories, but "content
// read-more" the text a teaser opens into.
constexpr std::string_view kWeakFurnitureWords[] = {"more"};
// A table of contents, by its class or id; a boxed note of a book, by its
// class.
constexpr std::string_view kContentsWords[] = {"toc"};
constexpr std::string_view kInsetWords[] = {"sidebar"};
constexpr const char* kContentParts[] = {"article", "content", "entry", "story", "prose",
                                         "post",    "body",    "text",  "main"};
// The microdata property of a story's text.
constexpr std::string_view kArticleBodyWords[] = {"articlebody"};
// itemprop="description": the page's summary of its story (a standfirst).
constexpr std::string_view kSummaryWords[] = {"description"};
constexpr std::string_view kFurnitureRoles[] = {"navigation", "banner", "contentinfo", "complementary", "search",
                                                "menu", "menubar", "toolbar", "dialog", "alert", "form"};

#define TREE_COUNT(table) (sizeof table / sizeof table[0])

// What the names of a class or id hold; the signal of several names is
// that of all they hold together (no name stands across a blank).
enum TreeNameFlag : unsigned char { TN_FURNITURE = 1, TN_CONTENT = 2, TN_WEAK = 4 };

struct TreePart {
    const char* text;
    unsigned char length;
    unsigned char flag;
};

const size_t kTreePartCount =
    TREE_COUNT(kFurnitureParts) + TREE_COUNT(kContentParts) + TREE_COUNT(kWeakFurnitureParts);

// The parts by their first letter, so that each letter of the names is
// compared only with the parts that begin with it.
struct TreePartIndex {
    TreePart parts[kTreePartCount];
    unsigned char begin[27];  // the parts of letter k: parts[begin[k], begin[k + 1])
};

constexpr unsigned char treeConstLength(const char* text) {
    unsigned char length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

constexpr TreePartIndex treeMakePartIndex() {
    TreePartIndex index{};
    unsigned char n = 0;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        index.begin[letter - 'a'] = n;
        for (const char* part : kFurnitureParts)
            if (part[0] == letter) index.parts[n++] = TreePart{part, treeConstLength(part), TN_FURNITURE};
        for (const char* part : kContentParts)
            if (part[0] == letter) index.parts[n++] = TreePart{part, treeConstLength(part), TN_CONTENT};
        for (const char* part : kWeakFurnitureParts)
            if (part[0] == letter) index.parts[n++] = TreePart{part, treeConstLength(part), TN_WEAK};
    }
    index.begin[26] = n;
    return index;
}

constexpr TreePartIndex kTreeParts = treeMakePartIndex();
static_assert(kTreePartCount < 256 && kTreeParts.begin[26] == kTreePartCount,
              "each part is written in lower case and begins with a letter");

unsigned treePartFlags(std::string_view names) {
    unsigned flags = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(names[i]);
        if (c < 'a' || c > 'z') continue;
        for (unsigned k = kTreeParts.begin[c - 'a']; k < kTreeParts.begin[c - 'a' + 1]; ++k) {
            const TreePart& part = kTreeParts.parts[k];
            if (names.size() - i < part.length) continue;
            unsigned char same = 1;  // the first letter matched
            while (same < part.length && names[i + same] == part.text[same]) ++same;
            if (same == part.length) flags |= part.flag;
        }
    }
    return flags;
}

// Whether one of the words stands whole among the names (runs of letters
// and digits).
bool treeHasWord(std::string_view names, const std::string_view* words, size_t count) {
    size_t start = 0;
    while (start < names.size()) {
        size_t end = start;
        while (end < names.size() && ((names[end] >= 'a' && names[end] <= 'z') || (names[end] >= '0' && names[end] <= '9')))
            ++end;
        std::string_view run = names.substr(start, end - start);
        for (size_t i = 0; i < count; ++i)
            if (run == words[i]) return true;
        start = end + 1;
    }
    return false;
}

unsigned treeNameFlags(std::string_view names) {
    unsigned flags = treePartFlags(names);
    if (!(flags & TN_FURNITURE) && treeHasWord(names, kFurnitureWords, TREE_COUNT(kFurnitureWords)))
        flags |= TN_FURNITURE;
    if (treeHasWord(names, kWeakFurnitureWords, TREE_COUNT(kWeakFurnitureWords))) flags |= TN_WEAK;
    return flags;
}

// A strong furniture name outweighs a content name, which outweighs a weak
// furniture name.
ArticleSignal treeFlagsSignal(unsigned flags) {
    if (flags & TN_FURNITURE) return SIGNAL_FURNITURE;
    if (flags & TN_CONTENT) return SIGNAL_CONTENT;
    if (flags & TN_WEAK) return SIGNAL_FURNITURE;
    return SIGNAL_NONE;
}

void treeLowerAppend(std::string_view value, std::string& out) {
    for (char c : value) out.push_back(CommonLowerChar(c));
}

// The attributes of a start tag the tree reads, found in one pass.
struct TreeAttributes {
    const ArticleAttribute* role = nullptr;
    const ArticleAttribute* cls = nullptr;
    const ArticleAttribute* id = nullptr;
    const ArticleAttribute* itemprop = nullptr;
    const ArticleAttribute* style = nullptr;
    bool hidden = false;
};

TreeAttributes treeAttributes(const ArticleStore& store, uint32_t at) {
    TreeAttributes found;
    const ArticleToken& token = store.tokens[at];
    for (uint32_t i = token.offset; i < token.offset + token.length; ++i) {
        const ArticleAttribute& attribute = store.attributes[i];
        switch (attribute.name) {
            case AN_ROLE: if (found.role == nullptr) found.role = &attribute; break;
            case AN_CLASS: if (found.cls == nullptr) found.cls = &attribute; break;
            case AN_ID: if (found.id == nullptr) found.id = &attribute; break;
            case AN_ITEMPROP: if (found.itemprop == nullptr) found.itemprop = &attribute; break;
            case AN_STYLE: if (found.style == nullptr) found.style = &attribute; break;
            case AN_HIDDEN: found.hidden = true; break;
            default: break;
        }
    }
    return found;
}

// What the element's role, class and id say (signal), and its role and class
// alone (styled): an id is often made from a heading's words (a section
// "cookie-objects" of a manual), a class names what the site's design makes
// of the element. Its class and id also tell whether it is a table of
// contents, and its class whether it is a boxed note ("sidebar"), whatever
// its role. With scoring off, only whether it has role="main". names is a
// work area.
void treeSignal(const ArticleStore& store, const TreeAttributes& attributes, bool scoring, std::string& names,
                ArticleNode& node) {
    if (const ArticleAttribute* role = attributes.role) {
        names.clear();
        treeLowerAppend(ArticleStoreValue(store, *role), names);
        node.roleMain = names == "main";
        if (names == "main" || names == "article") node.signal = node.styled = SIGNAL_CONTENT;
        else if (scoring && treeHasWord(names, kFurnitureRoles, TREE_COUNT(kFurnitureRoles)))
            node.signal = node.styled = SIGNAL_FURNITURE;
    }
    if (!scoring) return;
    if (const ArticleAttribute* itemprop = attributes.itemprop) {
        names.clear();
        treeLowerAppend(ArticleStoreValue(store, *itemprop), names);
        node.articleBody = treeHasWord(names, kArticleBodyWords, TREE_COUNT(kArticleBodyWords));
        node.summary = treeHasWord(names, kSummaryWords, TREE_COUNT(kSummaryWords));
    }
    bool byRole = node.signal != SIGNAL_NONE;
    unsigned flags = 0, classFlags = 0;
    if (const ArticleAttribute* cls = attributes.cls) {
        names.clear();
        treeLowerAppend(ArticleStoreValue(store, *cls), names);
        if (!byRole) flags = treeNameFlags(names);
        if (!byRole && treeHasWord(names, kClassFurnitureWords, TREE_COUNT(kClassFurnitureWords))) flags |= TN_FURNITURE;
        classFlags = flags;
        node.namedContents = treeHasWord(names, kContentsWords, TREE_COUNT(kContentsWords));
        node.namedInset = treeHasWord(names, kInsetWords, TREE_COUNT(kInsetWords));
    }
    if (const ArticleAttribute* id = attributes.id) {
        names.clear();
        treeLowerAppend(ArticleStoreValue(store, *id), names);
        if (!byRole && !(flags & TN_FURNITURE)) flags |= treeNameFlags(names);
        node.namedContents = node.namedContents || treeHasWord(names, kContentsWords, TREE_COUNT(kContentsWords));
    }
    if (byRole) return;
    node.styled = treeFlagsSignal(classFlags);
    node.signal = treeFlagsSignal(flags);
}

// Whether an inline style hides the element ("display: none",
// "visibility: hidden"): a copy of the story kept for scripts, a closed
// dialog. names is a work area.
bool treeStyleHides(const ArticleStore& store, const ArticleAttribute* style, std::string& names) {
    if (style == nullptr) return false;
    names.clear();
    for (char c : ArticleStoreValue(store, *style))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') names.push_back(CommonLowerChar(c));
    return names.find("display:none") != std::string::npos || names.find("visibility:hidden") != std::string::npos;
}

// Type below this many pixels (or points, 3/4 of them) is fine print: the
// small grey paragraph of who a company is under a notice, a disclaimer.
const double kTreeFinePrintPixels = 13;

// Whether an inline style sets a small type ("font-size: 12px", "x-small");
// names: the style squeezed, as treeStyleHides leaves it.
bool treeStyleFinePrint(const std::string& names) {
    size_t at = names.find("font-size:");
    if (at == std::string::npos) return false;
    at += 10;
    if (names.compare(at, 7, "x-small") == 0 || names.compare(at, 8, "xx-small") == 0) return true;
    double size = 0;
    bool digits = false;
    for (; at < names.size() && names[at] >= '0' && names[at] <= '9'; ++at, digits = true)
        size = size * 10 + (names[at] - '0');
    if (at < names.size() && names[at] == '.') {
        for (double unit = 0.1; ++at < names.size() && names[at] >= '0' && names[at] <= '9'; unit /= 10)
            size += unit * (names[at] - '0');
    }
    if (!digits) return false;
    if (names.compare(at, 2, "px") == 0) return size < kTreeFinePrintPixels;
    if (names.compare(at, 2, "pt") == 0) return size * 4 / 3 < kTreeFinePrintPixels;
    return false;
}

// ---- Counting text ----

// Each byte of text: a blank (not counted), a mark (a comma or a sentence
// end: a mark when a blank or the end of the text follows) or any other.
enum TreeByte : unsigned char { TB_OTHER = 0, TB_BLANK = 1, TB_MARK = 2 };

struct TreeByteTable {
    unsigned char of[256];
};

constexpr TreeByteTable treeMakeByteTable() {
    TreeByteTable table{};
    for (int c = 0; c < 256; ++c)
        if (ArticleIsBlank(static_cast<char>(c))) table.of[c] = TB_BLANK;
    for (unsigned char c : {',', '.', ';', '?', '!'}) table.of[c] = TB_MARK;
    return table;
}

constexpr TreeByteTable kTreeBytes = treeMakeByteTable();

// Eight bytes at a time, as one number whose bytes stand in the order of
// the text (a machine that keeps the low byte first): the high bit of each
// byte of a mask marks a byte found.
const uint64_t kTreeOnes = 0x0101010101010101u;
const uint64_t kTreeHigh = kTreeOnes * 0x80;
const uint64_t kTreeLow7 = kTreeOnes * 0x7F;

// The bytes of value (high bits clear) that are zero.
inline uint64_t treeZeroBytes(uint64_t value) { return ~(value + kTreeLow7) & kTreeHigh; }

// The bytes equal to c, or to c + 0x80 (c below 0x80).
inline uint64_t treeBytesOf(uint64_t low7, unsigned char c) { return treeZeroBytes(low7 ^ (kTreeOnes * c)); }

inline uint64_t treeBlankBytes(uint64_t word) {
    uint64_t low7 = word & kTreeLow7;
    // tab, line feed, form feed, carriage return: 9 to 13 but for 11
    uint64_t control = (low7 + kTreeOnes * (0x80 - 9)) & ~(low7 + kTreeOnes * (0x80 - 14)) & ~word & kTreeHigh;
    return treeBytesOf(low7, ' ') | (control & ~treeBytesOf(low7, 0x0B));
}

inline uint64_t treeMarkBytes(uint64_t word) {
    uint64_t low7 = word & kTreeLow7;
    uint64_t marks = treeBytesOf(low7, ',') | treeBytesOf(low7, '.') | treeBytesOf(low7, ';') |
                     treeBytesOf(low7, '?') | treeBytesOf(low7, '!');
    return marks & ~word;
}

inline uint32_t treeCountBytes(uint64_t mask) { return static_cast<uint32_t>(((mask >> 7) * kTreeOnes) >> 56); }

// Counts the text eight bytes at a time, then byte by byte; a mark counts
// when the byte after it is a blank or the end of the text.
void treeCountText(std::string_view text, ArticleNode& node, bool inLink) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t size = text.size(), i = 0;
    uint32_t blanks = 0, marks = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            uint64_t blank = treeBlankBytes(word);
            bool blankAfter = i + 8 == size || kTreeBytes.of[bytes[i + 8]] == TB_BLANK;
            blanks += treeCountBytes(blank);
            marks += treeCountBytes(treeMarkBytes(word) & ((blank >> 8) | (uint64_t{blankAfter} << 63)));
        }
    }
    for (; i < size; ++i) {
        unsigned kind = kTreeBytes.of[bytes[i]];
        blanks += kind & TB_BLANK;
        if (kind == TB_MARK) marks += i + 1 == size || kTreeBytes.of[bytes[i + 1]] == TB_BLANK;
    }
    uint32_t count = static_cast<uint32_t>(text.size()) - blanks;
    node.text += count;
    node.marks += marks;
    if (inLink) node.linkText += count;
}

// ---- The builder ----

const size_t kTreeKinds = AK_HEAD + 1;

// The depths of the open elements of each name and of each kind, so that
// finding the innermost open element of a name or kind is one look, however
// deep the page nests. Names are the store's numbers: no tag is looked up
// by its letters more than once a page.
struct TreeBuilder {
    ArticlePage& page;
    const ArticleStore& store;
    bool scoring;                // names and text are weighed (reader mode)
    std::vector<uint32_t> open{0};      // open elements, outermost first (node 0 at the bottom)
    std::vector<std::vector<size_t>> byName;  // per name number
    std::vector<uint32_t> openNames{0};  // per open element, its name number
    std::vector<size_t> byKind[kTreeKinds];
    std::vector<const TreeElement*> elements;  // per name number, once looked up
    int links = 0;               // open links
    uint32_t hiddenNode = 0;     // the element whose content is hidden (0: none)
    int hiddenNest = 0;
    std::string names;           // work area for class and id
    ArticleNode run;             // the run of text being read: its block and counts
    uint32_t runNode = 0;

    TreeBuilder(ArticlePage& built, bool weigh) : page(built), store(built.store), scoring(weigh) {}

    const TreeElement& Element(uint32_t name) {
        if (name >= elements.size()) elements.resize(store.names.size(), nullptr);
        if (elements[name] == nullptr) elements[name] = &treeElement(store.names[name]);
        return *elements[name];
    }

    std::vector<size_t>& Named(uint32_t name) {
        if (name >= byName.size()) byName.resize(store.names.size());
        return byName[name];
    }

    static size_t Top(const std::vector<size_t>& depths) { return depths.empty() ? 0 : depths.back(); }

    static bool Inline(ArticleKind kind) { return kind == AK_OTHER || kind == AK_A; }

    // A run of text ends at every start or end tag of a block.
    void EndRun() {
        if (run.text > 0) page.runs.push_back(ArticleRun{runNode, run.text, run.linkText, run.marks});
        run = ArticleNode();
    }

    void Text(uint32_t at) {
        uint32_t owner = open.back();
        page.owner[at] = owner;
        if (!scoring) return;
        treeCountText(ArticleStoreText(store, at), page.nodes[owner], links > 0);
        uint32_t block = owner;
        while (block != 0 && Inline(page.nodes[block].kind)) block = page.nodes[block].parent;
        if (block != runNode) EndRun();
        runNode = block;
        treeCountText(ArticleStoreText(store, at), run, links > 0);
    }

    void Close(size_t depth, uint32_t end) {
        while (open.size() > depth) {
            ArticleNode& node = page.nodes[open.back()];
            node.end = end;
            if (node.kind == AK_A) --links;
            byName[openNames.back()].pop_back();
            openNames.pop_back();
            byKind[node.kind].pop_back();
            open.pop_back();
        }
    }

    // The depth of the innermost open element of a kind, searching no
    // further out than one of the stopping kinds; 0 when there is none.
    size_t Find(ArticleKind kind, std::initializer_list<ArticleKind> stops) const {
        size_t at = Top(byKind[kind]);
        for (ArticleKind stop : stops)
            if (Top(byKind[stop]) > at) return 0;
        return at;
    }

    void ClosePending(const TreeElement& element, uint32_t at) {
        if (element.flags & TF_CLOSES_P) {
            size_t p = Find(AK_P, {AK_TABLE, AK_CELL});
            if (p > 0) Close(p, at);
        }
        uint32_t name = store.tokens[at].name;
        if (name == AN_LI) {
            size_t li = Find(AK_LI, {AK_LIST, AK_TABLE, AK_CELL});
            if (li > 0) Close(li, at);
        } else if (name == AN_DT || name == AN_DD) {
            size_t item = Find(AK_DD, {AK_DL, AK_TABLE, AK_CELL});
            if (item > 0) Close(item, at);
        } else if (element.kind == AK_A) {
            size_t a = Find(AK_A, {});
            if (a > 0) Close(a, at);
        } else if (element.kind == AK_H1 || element.kind == AK_HEADING) {
            ArticleKind top = page.nodes[open.back()].kind;
            if (open.size() > 1 && (top == AK_H1 || top == AK_HEADING)) Close(open.size() - 1, at);
        }
    }

    uint32_t Push(const TreeElement& element, uint32_t at, const TreeAttributes& attributes, bool hidden) {
        ArticleNode node;
        node.parent = open.back();
        node.begin = at;
        node.kind = element.kind;
        node.hidden = hidden;
        treeSignal(store, attributes, scoring, names, node);
        if (element.flags & TF_BLOCK) page.nodes[node.parent].blockInside = true;
        page.nodes.push_back(node);
        uint32_t index = static_cast<uint32_t>(page.nodes.size() - 1);
        uint32_t name = store.tokens[at].name;
        Named(name).push_back(open.size());
        openNames.push_back(name);
        byKind[element.kind].push_back(open.size());
        open.push_back(index);
        if (element.kind == AK_A) ++links;
        return index;
    }

    void Start(uint32_t at) {
        const ArticleToken& token = store.tokens[at];
        const TreeElement& element = Element(token.name);
        TreeAttributes attributes = treeAttributes(store, at);
        bool hidden = (element.flags & TF_HIDDEN) || attributes.hidden;
        // reader mode leaves out what a style hides; the page read whole
        // shows it
        bool styled = !hidden && scoring && treeStyleHides(store, attributes.style, names);
        if (hidden || styled) {
            bool foreign = token.name == AN_SVG || token.name == AN_MATH;
            page.owner[at] = open.back();
            if ((element.flags & TF_VOID) || (foreign && token.selfClosing)) return;
            page.shown[at] = 0;
            hiddenNode = Push(element, at, attributes, true);
            hiddenNest = 1;
            if (styled) {
                page.nodes[hiddenNode].styledHidden = true;
                page.owner[at] = hiddenNode;  // left out whole where it stands
            }
            return;
        }
        ClosePending(element, at);
        if (scoring && (element.flags & TF_BLOCK)) EndRun();
        if (element.flags & TF_VOID) {
            page.owner[at] = open.back();
            return;
        }
        bool fine = scoring && attributes.style != nullptr && treeStyleFinePrint(names);
        page.owner[at] = Push(element, at, attributes, false);
        page.nodes[page.owner[at]].finePrint = fine;
    }

    void End(uint32_t at) {
        uint32_t name = store.tokens[at].name;
        page.owner[at] = open.back();
        if (name == AN_BR) return;
        size_t depth = Top(Named(name));
        // an end tag inside a table closes nothing outside it
        if (depth == 0 || (name != AN_TABLE && Top(byKind[AK_TABLE]) > depth)) return;
        if (scoring && !Inline(page.nodes[open[depth]].kind)) EndRun();
        Close(depth + 1, at);
        page.nodes[open.back()].ownEnd = true;
        page.owner[at] = open.back();
        Close(depth, at + 1);
    }

    // Inside hidden content: only the hidden element's own tags count, and
    // the end tag of a table that holds it (the renderer gathers a table
    // whole, up to its end tag, whatever is hidden in it).
    bool Hidden(uint32_t at) {
        const ArticleToken& token = store.tokens[at];
        if (token.kind == MODERN_END && token.name == AN_TABLE && Find(AK_TABLE, {}) > 0) {
            page.nodes[hiddenNode].hiddenOpen = static_cast<uint32_t>(hiddenNest);
            Close(open.size() - 1, at);
            hiddenNode = 0;
            hiddenNest = 0;
            return false;
        }
        page.shown[at] = 0;
        page.owner[at] = hiddenNode;
        if (token.kind == MODERN_TEXT || token.name != ArticleTreeName(page, hiddenNode)) return true;
        if (token.kind == MODERN_START) {
            if (!token.selfClosing && !(Element(token.name).flags & TF_VOID)) ++hiddenNest;
        } else if (--hiddenNest == 0) {
            page.nodes[hiddenNode].ownEnd = true;
            Close(open.size() - 1, at + 1);
            hiddenNode = 0;
        }
        return true;
    }

    void Token(uint32_t at) {
        page.owner.push_back(0);
        page.shown.push_back(1);
        if (hiddenNest > 0 && Hidden(at)) return;
        const ArticleToken& token = store.tokens[at];
        switch (token.kind) {
            case MODERN_TEXT: Text(at); break;
            case MODERN_START: Start(at); break;
            case MODERN_END: End(at); break;
        }
    }
};

}  // namespace

uint32_t ArticleTreeName(const ArticlePage& page, uint32_t node) {
    return page.store.tokens[page.nodes[node].begin].name;
}

bool ArticleTreeWithin(const ArticlePage& page, uint32_t node, uint32_t ancestor) {
    const ArticleNode& a = page.nodes[ancestor];
    const ArticleNode& n = page.nodes[node];
    return n.begin >= a.begin && n.begin < a.end && (node == ancestor || n.end <= a.end);
}

void ArticleTreeBuild(const char* text, size_t length, bool utf8, bool scoring, ArticlePage& page, bool xhtml) {
    ArticleStoreInit(page.store);
    if (length > kArticleStoreLimit) {
        page.store.full = true;
        length = 0;
    }
    // room for what pages commonly hold, so that nothing is copied as it
    // grows (the room not used is never touched)
    page.store.tokens.reserve(length / 8);
    page.store.attributes.reserve(length / 32);
    page.store.bytes.reserve(length);
    page.nodes.clear();
    page.owner.clear();
    page.shown.clear();
    page.runs.clear();
    page.nodes.reserve(length / 32);
    page.owner.reserve(length / 8);
    page.shown.reserve(length / 8);
    ArticleNode root;
    root.kind = AK_ROOT;
    page.nodes.push_back(root);
    // each token is read into the one token of the loop, kept in the store
    // and taken into the tree at once
    TreeBuilder builder(page, scoring);
    ModernToken token;
    ModernReader reader;
    ModernInit(reader, text, length, utf8, xhtml);
    while (ModernNextToken(reader, token) && !page.store.full) builder.Token(ArticleStoreAppend(page.store, token));
    page.count = static_cast<uint32_t>(page.store.tokens.size());
    page.nodes[0].end = page.count;
    if (builder.hiddenNest > 0) page.nodes[builder.hiddenNode].hiddenOpen = static_cast<uint32_t>(builder.hiddenNest);
    builder.EndRun();
    builder.Close(1, page.count);

    // Counts of each element's content add up in the elements around it:
    // nodes stand after their parents, so one backward pass suffices
    // (without scoring there are none).
    if (!scoring) return;
    for (size_t i = page.nodes.size(); i-- > 1;) {
        ArticleNode& node = page.nodes[i];
        ArticleNode& parent = page.nodes[node.parent];
        parent.text += node.text;
        parent.linkText += node.linkText;
        parent.marks += node.marks;
    }
}
