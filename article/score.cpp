// score.cpp -- which element of a page is its article: the one the page
// marks, or the container where running text gathers.
//
// Running text is found in blocks that hold no other block (a paragraph, a
// cell, a listing) and in runs of loose text between blocks: each scores by
// its length and its commas and sentence ends, less the share of its text
// inside links. A block's score goes to its container whole and to the
// container's parent by half; a container's own score then rises or falls
// with what its class, id, role and kind say, and falls with its own share
// of link text. The best container outside furniture and lists of teasers
// wins; the article is then the element around it that holds the page's
// other sections of text (or that the page names as its content), no
// further out than an <article>, and siblings of that which score well, are
// plain paragraphs, or stand between parts of it join it. A page whose
// contents list outweighs the article found is a contents page, laid out
// whole.
//
// Inside the article, furniture is what its kind or its names say is
// furniture, blocks of links alone, lines of boilerplate, links to other
// stories, boxes of several stories, calls to sign up or follow, and what
// follows a heading of other stories; a list whose items carry words beside
// their links, a table of contents leading to other pages, a title above a
// list, a listing's highlighting and a boxed note are content. In the
// article's lead (before its first paragraph) datelines, bylines and the
// photo with its caption are left out too.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"
#include "common/ascii.h"

namespace {

// A block shorter than this (visible characters) is no running text.
const uint32_t kScoreMinimumBlock = 25;
// An article holds at least this much text outside links, and at most this
// share of its text inside them; else the page has none (a list of links,
// a contents page, a search page).
const uint32_t kScoreMinimumArticle = 250;
const double kScoreLinkListShare = 0.5;
// What a class, id or role name adds to a container's score, or takes.
const double kScoreSignal = 25;
// Siblings join the winner when they score this share of it (and at least
// kScoreSiblingFloor), or are paragraphs of plain text.
const double kScoreSiblingShare = 0.2;
const double kScoreSiblingFloor = 10;
const uint32_t kScoreSiblingParagraph = 80;
// The article found by scoring holds at least this share of the text the
// page gives to read, outside links and furniture.
const double kScoreReadingShare = 0.4;
// A marked main content whose one <article> holds this share of its text
// outside links is read as that article.
const double kScoreInnerArticleShare = 0.4;
// An element around the winner is the article when it adds running text of
// at least this share of the winner's.
const double kScoreClimbShare = 0.25;
// Where a table of contents leads, whether a block of links begins with
// text, and whether its parts carry words, is judged by this many elements
// at its start (so that each test costs little however the page nests).
const uint32_t kScoreContentsSample = 256;
// A part of a block (an item, a paragraph) with this many visible characters
// outside its links has words of its own (more than a separator).
const uint32_t kScorePartWords = 2;
// An inset beside the article's text (an aside) holds at most this share of
// its text in links.
const double kScoreInsetLinkShare = 0.3;
// An element with this many <article>s among its children is a list of
// stories.
const uint32_t kScoreStoryList = 3;
// A teaser's heading may follow a label of this many visible characters.
const size_t kScoreTeaserLabel = 40;
// How many inline elements around one are looked through for a listing.
const uint32_t kScoreListingSearch = 8;

double scoreLinkShare(const ArticleNode& node) {
    return node.text == 0 ? 0.0 : static_cast<double>(node.linkText) / node.text;
}

uint32_t scorePlainText(const ArticleNode& node) { return node.text - std::min(node.text, node.linkText); }

bool scoreIsHolder(const ArticleNode& node) {
    if (node.hidden || node.text < kScoreMinimumBlock || node.blockInside) return false;
    switch (node.kind) {
        case AK_A: case AK_OTHER: case AK_H1: case AK_HEADING: case AK_ROOT: case AK_HEAD: return false;
        default: return true;
    }
}

// Whether an element is furniture by its kind or by what its role and class
// say: its text is no part of what the page gives to read.
bool scoreIsFurnitureBlock(const ArticleNode& node) {
    return node.styled == SIGNAL_FURNITURE || node.kind == AK_NAV || node.kind == AK_ASIDE ||
           node.kind == AK_FOOTER || node.kind == AK_FORM;
}

// The value of an attribute of a node's start tag; nullptr when it has none.
const ArticleAttribute* scoreAttribute(const ArticlePage& page, uint32_t node, uint32_t name) {
    return ArticleStoreAttribute(page.store, page.nodes[node].begin, name);
}

// The end of the elements at the start of one (itself left out) that the
// tests below judge it by: at most kScoreContentsSample of them.
uint32_t scoreSampleEnd(const ArticlePage& page, uint32_t index) {
    uint32_t stop = index + 1, end = page.nodes[index].end;
    while (stop < page.nodes.size() && page.nodes[stop].begin < end && stop - index <= kScoreContentsSample) ++stop;
    return stop;
}

// A table of contents whose links lead to other pages (a chapter's list of
// its sections) is the way to them, and reader mode follows only the links
// it keeps; one of the page's own places repeats its headings. Judged by the
// first links inside it, so that the test costs little however it nests.
bool scoreIsContentsAway(const ArticlePage& page, uint32_t index) {
    if (!page.nodes[index].namedContents) return false;
    uint32_t links = 0, away = 0, stop = scoreSampleEnd(page, index);
    for (uint32_t i = index + 1; i < stop; ++i) {
        if (page.nodes[i].kind != AK_A) continue;
        const ArticleAttribute* found = scoreAttribute(page, i, AN_HREF);
        if (found == nullptr) continue;
        std::string_view href = ArticleStoreValue(page.store, *found);
        ++links;
        if (!href.empty() && href[0] != '#') ++away;
    }
    return links > 0 && away * 2 > links;
}

double scoreKindBonus(ArticleKind kind) {
    switch (kind) {
        case AK_MAIN: case AK_ARTICLE: return 10;
        case AK_DIV: return 5;
        case AK_CELL: case AK_PRE: case AK_BLOCKQUOTE: return 3;
        case AK_LIST: case AK_LI: case AK_DL: case AK_DD: case AK_FORM: return -3;
        case AK_HEADER: return -5;
        case AK_NAV: case AK_ASIDE: case AK_FOOTER: return -10;
        default: return 0;
    }
}

double scoreBlock(const ArticleNode& node) {
    double score = 1.0 + node.marks + std::min(node.text / 100, 3u);
    return score * (1.0 - scoreLinkShare(node));
}

double scoreFinal(const ArticleNode& node) {
    double score = node.score + kScoreSignal * static_cast<int>(node.signal) + scoreKindBonus(node.kind);
    return score * (1.0 - scoreLinkShare(node));
}

bool scoreHasArticleText(const ArticleNode& node) {
    return scorePlainText(node) >= kScoreMinimumArticle && scoreLinkShare(node) <= kScoreLinkListShare;
}

// The one visible element that answers a test, or 0 when none or several do.
template <typename Test>
uint32_t scoreOnly(const ArticlePage& page, Test test) {
    uint32_t found = 0;
    for (uint32_t i = 1; i < page.nodes.size(); ++i) {
        if (page.nodes[i].hidden || !test(page.nodes[i])) continue;
        if (found != 0) return 0;
        found = i;
    }
    return found;
}

// Whether any element around the node hides it.
bool scoreInsideHidden(const ArticlePage& page, uint32_t node) {
    for (uint32_t at = page.nodes[node].parent; at != 0; at = page.nodes[at].parent)
        if (page.nodes[at].hidden) return true;
    return false;
}

// Reader mode within a marked main content: its <article> of the most text
// (the story among the teasers beside it, each an <article> too), when that
// holds a good share of it.
uint32_t scoreInnerArticle(const ArticlePage& page, uint32_t marked) {
    const ArticleNode& main = page.nodes[marked];
    uint32_t found = 0;
    for (uint32_t i = marked + 1; i < page.nodes.size() && page.nodes[i].begin < main.end; ++i) {
        if (page.nodes[i].kind != AK_ARTICLE || page.nodes[i].hidden) continue;
        if (found == 0 || scorePlainText(page.nodes[i]) > scorePlainText(page.nodes[found])) found = i;
    }
    if (found == 0) return marked;
    double share = scorePlainText(page.nodes[found]) / std::max(1.0, static_cast<double>(scorePlainText(main)));
    return share >= kScoreInnerArticleShare ? found : marked;
}

bool scoreSiblingJoins(const ArticlePage& page, uint32_t index, uint32_t winner, double best) {
    const ArticleNode& sibling = page.nodes[index];
    if (sibling.hidden || sibling.signal == SIGNAL_FURNITURE) return false;
    if (sibling.kind == AK_NAV || sibling.kind == AK_ASIDE || sibling.kind == AK_FOOTER || sibling.kind == AK_FORM)
        return false;
    // a story is joined by no other story
    if (sibling.kind == AK_ARTICLE && page.nodes[winner].kind == AK_ARTICLE) return false;
    if (sibling.score > 0 && scoreFinal(sibling) >= std::max(kScoreSiblingFloor, best * kScoreSiblingShare))
        return true;
    // one of a run of elements like the winner (the sections of a page)
    if (sibling.kind != AK_OTHER && sibling.kind != AK_ARTICLE && ArticleTreeName(page, index) == ArticleTreeName(page, winner))
        return scoreLinkShare(sibling) <= kScoreLinkListShare;
    if (sibling.kind != AK_P) return false;
    double links = scoreLinkShare(sibling);
    if (sibling.text >= kScoreSiblingParagraph) return links <= kScoreLinkListShare && sibling.marks > 0;
    return links == 0 && sibling.marks > 0;
}

// Whether an element's children are several <article>s: a list of stories
// (a box of more stories with their openings), each a teaser.
bool scoreIsStoryList(const ArticleNode& node) { return node.childStories >= kScoreStoryList; }

// Counts the <article>s inside each element and among its children: one
// that holds several is a box of other stories wherever it stands in the
// story (children stand after their parents: one backward pass).
void scoreCountStories(ArticlePage& page) {
    for (uint32_t i = static_cast<uint32_t>(page.nodes.size()); i-- > 1;) {
        ArticleNode& node = page.nodes[i];
        const uint32_t story = node.kind == AK_ARTICLE ? 1 : 0;
        page.nodes[node.parent].stories += node.stories + story;
        page.nodes[node.parent].childStories += story;
    }
}

// The text of the page outside links and outside its furniture (menus,
// sidebars, comments, footers, lists of stories): what a reader reads of it.
uint32_t scoreReadingText(const ArticlePage& page) {
    uint32_t furniture = 0;
    for (uint32_t i = 1; i < page.nodes.size();) {
        const ArticleNode& node = page.nodes[i];
        if (!scoreIsFurnitureBlock(node) && !scoreIsStoryList(node)) {
            ++i;
            continue;
        }
        furniture += scorePlainText(node);
        while (i < page.nodes.size() && page.nodes[i].begin < node.end) ++i;
    }
    uint32_t all = scorePlainText(page.nodes[0]);
    return all - std::min(all, furniture);
}

// Whether most of an element's text stands in data tables: the table
// itself, a part of it, or an element around one table that holds most of it.
bool scoreMostlyTable(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    uint32_t name = ArticleTreeName(page, index);
    if (node.kind == AK_TABLE || name == AN_TR || name == AN_TBODY || name == AN_THEAD || name == AN_TFOOT) return true;
    uint32_t inTables = 0;
    for (uint32_t i = index + 1; i < page.nodes.size() && page.nodes[i].begin < node.end;) {
        if (page.nodes[i].kind != AK_TABLE) {
            ++i;
            continue;
        }
        inTables += page.nodes[i].text;
        uint32_t end = page.nodes[i].end;
        while (i < page.nodes.size() && page.nodes[i].begin < end) ++i;
    }
    return inTables * 2 >= node.text;
}

// A table wins by the number of its cells, not by running text: when it
// does, the article is the element around it that adds text of its own (the
// paragraphs that explain the table).
uint32_t scoreAroundTable(const ArticlePage& page, uint32_t winner) {
    if (!scoreMostlyTable(page, winner)) return winner;
    uint32_t around = page.nodes[winner].parent;
    while (around != 0 && page.nodes[around].kind != AK_BODY &&
           scorePlainText(page.nodes[around]) <= scorePlainText(page.nodes[winner]))
        around = page.nodes[around].parent;
    if (around == 0 || page.nodes[around].kind == AK_BODY) return winner;
    const ArticleNode& node = page.nodes[around];
    if (node.styled == SIGNAL_FURNITURE || scoreLinkShare(node) > kScoreLinkListShare) return winner;
    return around;
}

// Whether a run of text standing loose in an element that holds blocks is
// long enough to be read as a paragraph of its own.
bool scoreIsLooseParagraph(const ArticlePage& page, const ArticleRun& run) {
    const ArticleNode& node = page.nodes[run.node];
    return run.node != 0 && node.blockInside && !node.hidden && run.text >= kScoreMinimumBlock &&
           node.kind != AK_BODY && node.kind != AK_ROOT && node.kind != AK_HEAD;
}

// A paragraph's counts as a node holds them.
ArticleNode scoreRunNode(const ArticleRun& run) {
    ArticleNode node;
    node.text = run.text;
    node.linkText = run.linkText;
    node.marks = run.marks;
    return node;
}

// Running text adds up in its container and, by half, in the one around it;
// a run of loose text is a paragraph whose container is the element it
// stands in.
void scoreGather(ArticlePage& page) {
    auto add = [&](uint32_t container, double score) {
        page.nodes[container].score += score;
        uint32_t grand = page.nodes[container].parent;
        if (grand != 0) page.nodes[grand].score += score / 2;
    };
    for (uint32_t i = 1; i < page.nodes.size(); ++i) {
        const ArticleNode& node = page.nodes[i];
        if (scoreIsHolder(node) && node.parent != 0) add(node.parent, scoreBlock(node));
    }
    for (const ArticleRun& run : page.runs)
        if (scoreIsLooseParagraph(page, run)) add(run.node, scoreBlock(scoreRunNode(run)));
}

// Whether an element inside a block stands at its start: no more than a
// label's text before it (a category's name), judged by a few tokens so
// that the test costs little.
bool scoreLeadsBlock(const ArticlePage& page, uint32_t block, uint32_t node) {
    uint32_t begin = page.nodes[block].begin, at = page.nodes[node].begin;
    if (at - begin > kScoreContentsSample) return false;
    size_t before = 0;
    for (uint32_t i = begin; i < at; ++i) {
        if (page.store.tokens[i].kind != MODERN_TEXT || !page.shown[i]) continue;
        for (char c : ArticleStoreText(page.store, i)) before += c != ' ' && c != '\t' && c != '\r' && c != '\n';
    }
    return before <= kScoreTeaserLabel;
}

// The running text within each element, its furniture left out: the text
// outside links of all the blocks inside it, however deep.
std::vector<double> scoreRunningText(const ArticlePage& page) {
    std::vector<double> running(page.nodes.size(), 0.0);
    // a block led by a heading below the first level that is a link
    // (another story's title leading to it) is a teaser: its opening lines
    // are no running text (a story's own h1 often links to the story itself)
    std::vector<unsigned char> teaser(page.nodes.size(), 0);
    for (uint32_t i = 1; i < page.nodes.size(); ++i) {
        const ArticleNode& node = page.nodes[i];
        if (node.kind != AK_HEADING || node.text == 0 || node.linkText < node.text) continue;
        uint32_t block = node.parent;
        while (block != 0 && (page.nodes[block].kind == AK_OTHER || page.nodes[block].kind == AK_A))
            block = page.nodes[block].parent;
        teaser[block] = teaser[block] || scoreLeadsBlock(page, block, i);
    }
    for (const ArticleRun& run : page.runs)
        if (scoreIsLooseParagraph(page, run)) running[run.node] += scorePlainText(scoreRunNode(run));
    // children stand after their parents: one backward pass; a block's own
    // count holds what stands inside it
    for (uint32_t i = static_cast<uint32_t>(page.nodes.size()); i-- > 1;) {
        const ArticleNode& node = page.nodes[i];
        // a table counts what its cells count; the cells of a table of data
        // (names, numbers) are no running text, nor are the items of a list
        // (a list of other stories with their openings)
        bool data = node.kind == AK_CELL && node.marks == 0;
        bool counted = node.kind != AK_TABLE && node.kind != AK_LI;
        if (scoreIsHolder(node) && counted && !teaser[node.parent]) running[i] += data ? 0 : scorePlainText(node);
        if (!scoreIsFurnitureBlock(node)) running[node.parent] += running[i];
    }
    return running;
}

// The winner gathers the text of its own blocks; an article of sections
// (a manual's page, a long story under subheadings) spreads its text over
// many. The article is the outermost element around the winner, below the
// body, that adds running text of its own in a good share of the winner's
// or that the page names as its content: wrappers that add nothing are
// passed through, furniture and lists of links stop the climb.
uint32_t scoreClimb(const ArticlePage& page, uint32_t winner) {
    std::vector<double> running = scoreRunningText(page);
    uint32_t base = winner, below = winner;
    bool namedBelow = page.nodes[winner].signal == SIGNAL_CONTENT;
    for (uint32_t at = page.nodes[winner].parent; at != 0; below = at, at = page.nodes[at].parent) {
        // an <article> is a story whole: what stands around it is other stories
        if (page.nodes[base].kind == AK_ARTICLE) break;
        const ArticleNode& node = page.nodes[at];
        bool adds = running[at] - running[base] >= kScoreClimbShare * running[base];
        // a page that puts its text straight into the body: the article is
        // gathered from the body's children (its furniture among them)
        if (node.kind == AK_BODY) return adds ? below : base;
        if (scoreIsFurnitureBlock(node) || scoreLinkShare(node) > kScoreLinkListShare) break;
        // the innermost element named as content, not a site's wrapper
        // named so around it
        bool named = node.signal == SIGNAL_CONTENT && !namedBelow;
        namedBelow = namedBelow || node.signal == SIGNAL_CONTENT;
        if (adds || named) base = at;
        if (node.kind == AK_ARTICLE) break;
    }
    return base;
}

// The container outside the left-out ones that scores best; 0 when none
// scored.
uint32_t scoreWinnerOf(const ArticlePage& page, const std::vector<unsigned char>& left, double& best) {
    uint32_t winner = 0;
    best = 0;
    for (uint32_t i = 1; i < page.nodes.size(); ++i) {
        if (page.nodes[i].hidden || page.nodes[i].score <= 0 || left[i]) continue;
        double score = scoreFinal(page.nodes[i]);
        if (score > best) {
            best = score;
            winner = i;
        }
    }
    return winner;
}

// Per element: whether it is furniture or stands inside furniture (the
// comments, a related-stories box, a sidebar, a footer) that holds less
// than half of the page's text: a page's wrapper named after what it holds
// beside the article ("has-sidebar") still holds the article.
std::vector<unsigned char> scoreFurnitureAround(const ArticlePage& page) {
    std::vector<unsigned char> within(page.nodes.size(), 0);
    uint32_t pageText = scorePlainText(page.nodes[0]);
    for (uint32_t i = 1; i < page.nodes.size(); ++i) {
        const ArticleNode& node = page.nodes[i];
        bool furniture = scoreIsFurnitureBlock(node) && node.kind != AK_BODY && scorePlainText(node) * 2 < pageText;
        within[i] = within[node.parent] || furniture;
    }
    return within;
}

// The container that scores best, and its score; 0 when none scored. The
// containers inside furniture and lists of stories compete only when no
// other scores.
uint32_t scoreWinner(const ArticlePage& page, double& best) {
    std::vector<unsigned char> furniture = scoreFurnitureAround(page);
    for (uint32_t i = 1; i < page.nodes.size(); ++i)
        if (scoreIsStoryList(page.nodes[i]) || furniture[page.nodes[i].parent]) furniture[i] = 1;
    uint32_t winner = scoreWinnerOf(page, furniture, best);
    return winner != 0 ? winner : scoreWinnerOf(page, std::vector<unsigned char>(page.nodes.size(), 0), best);
}

// Whether an element named a sidebar inside the article is an inset of its
// text (a boxed note of a book), kept as an <aside> of text is: a site's
// sidebar is mostly links, or holds boxes named as furniture (most popular,
// advertisements; not a word of the text styled as a menu's name). Judged
// by the elements at its start.
bool scoreIsInset(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    if (!node.namedInset || scoreLinkShare(node) > kScoreInsetLinkShare || node.marks == 0) return false;
    uint32_t stop = scoreSampleEnd(page, index);
    for (uint32_t i = index + 1; i < stop; ++i) {
        const ArticleNode& inner = page.nodes[i];
        if (inner.styled == SIGNAL_FURNITURE && inner.kind != AK_OTHER && inner.kind != AK_A) return false;
    }
    return true;
}

// The winner and the siblings that join it, in page order; a heading, and
// what stands after a heading or a part of the article before a sibling that
// joins (a note, a listing, a table of versions, a chapter's contents
// leading to its sections, a boxed note), join with that sibling unless it
// is furniture or a list of links.
bool scoreHeadsOtherStories(const ArticlePage& page, uint32_t index);

std::vector<uint32_t> scoreSiblings(const ArticlePage& page, uint32_t winner, double best) {
    std::vector<uint32_t> pieces, waiting;
    uint32_t parent = page.nodes[winner].parent;
    for (uint32_t i = parent + 1; i < page.nodes.size() && page.nodes[i].begin < page.nodes[parent].end; ++i) {
        const ArticleNode& sibling = page.nodes[i];
        if (sibling.parent != parent || sibling.hidden) continue;
        // other stories after the article: nothing further joins it
        if (i > winner && scoreHeadsOtherStories(page, i)) break;
        bool heading = sibling.kind == AK_H1 || sibling.kind == AK_HEADING;
        bool contents = scoreIsContentsAway(page, i);
        bool note = (scoreLinkShare(sibling) <= kScoreLinkListShare || contents) && sibling.kind != AK_NAV &&
                    sibling.kind != AK_ASIDE && sibling.kind != AK_FORM && sibling.kind != AK_FOOTER;
        bool after = !waiting.empty() || !pieces.empty();
        if (i == winner || (!heading && scoreSiblingJoins(page, i, winner, best))) {
            pieces.insert(pieces.end(), waiting.begin(), waiting.end());
            pieces.push_back(i);
            waiting.clear();
        } else if ((heading || (note && after)) &&
                   (sibling.signal != SIGNAL_FURNITURE || contents || scoreIsInset(page, i))) {
            waiting.push_back(i);
        } else {
            waiting.clear();
        }
    }
    return pieces;
}

// Whether a block begins with text outside links that is no heading (a
// title above a list of contents, a note): then it is not left out whole,
// only the lists of links inside it are. Judged by the elements at its
// start, as above.
bool scoreBeginsWithText(const ArticlePage& page, uint32_t index) {
    uint32_t stop = scoreSampleEnd(page, index);
    for (uint32_t i = index + 1; i < stop; ++i) {
        const ArticleNode& node = page.nodes[i];
        if (node.hidden || node.blockInside || node.text == 0 || node.kind == AK_OTHER || node.kind == AK_A)
            continue;
        return node.linkText == 0 && node.kind != AK_H1 && node.kind != AK_HEADING;
    }
    return false;
}

// Whether most parts of a block (the items of a list, its paragraphs; not
// the heading that labels them) carry words of their own beside their
// links (parameters with their types, grammar rules, references with
// notes): then it is content, not a menu, whose items are links alone.
// Judged by the parts at its start.
bool scorePartsHaveWords(const ArticlePage& page, uint32_t index) {
    uint32_t stop = scoreSampleEnd(page, index), parts = 0, worded = 0, labelText = 0, labelMarks = 0;
    bool first = true;
    for (uint32_t i = index + 1; i < stop; ++i) {
        const ArticleNode& part = page.nodes[i];
        if (part.parent != index || part.hidden || part.text == 0) continue;
        bool label = first && (part.kind == AK_H1 || part.kind == AK_HEADING);
        first = false;
        if (label) {
            labelText = scorePlainText(part);
            labelMarks = part.marks;
        }
        if (label || part.kind == AK_OTHER || part.kind == AK_A) continue;
        ++parts;
        if (scorePlainText(part) >= kScorePartWords) ++worded;
    }
    // no parts: links in a line of text, parted by commas (a list of
    // references written as a sentence), or links alone
    const ArticleNode& node = page.nodes[index];
    if (parts == 0) return scorePlainText(node) > labelText && node.marks > labelMarks;
    return worded * 2 >= parts;
}

// Whether every link of a block leads to the block's own named place: a
// label that names it (a rule's number in a reference), not a way
// elsewhere. Judged by the links at its start.
bool scoreLinksToItself(const ArticlePage& page, uint32_t index) {
    const ArticleAttribute* idFound = scoreAttribute(page, index, AN_ID);
    if (idFound == nullptr || idFound->length == 0) return false;
    std::string_view id = ArticleStoreValue(page.store, *idFound);
    uint32_t stop = scoreSampleEnd(page, index), links = 0;
    for (uint32_t i = index + 1; i < stop; ++i) {
        if (page.nodes[i].kind != AK_A) continue;
        const ArticleAttribute* found = scoreAttribute(page, i, AN_HREF);
        if (found == nullptr) continue;
        std::string_view href = ArticleStoreValue(page.store, *found);
        if (href.size() != id.size() + 1 || href[0] != '#' || href.substr(1) != id) return false;
        ++links;
    }
    return links > 0;
}

// A block of mostly links with little text, and little of the article,
// standing among text or in a block kept for its text (a paragraph or an
// item of a list is text, whatever it links to; a chapter's list of its
// sections is most of it, and the lists within that list are part of it).
bool scoreIsLinkBlock(const ArticlePage& page, uint32_t index, uint32_t articleText) {
    const ArticleNode& node = page.nodes[index];
    switch (node.kind) {
        case AK_P: case AK_PRE: case AK_CELL: case AK_LI: case AK_DD: case AK_OTHER: return false;
        default: break;
    }
    if (scoreLinkShare(node) <= 0.5 || scorePlainText(node) >= 200 || node.text > articleText / 4) return false;
    if (scorePartsHaveWords(page, index) || scoreLinksToItself(page, index) || scoreBeginsWithText(page, index))
        return false;
    return scoreLinkShare(page.nodes[node.parent]) <= 0.5 || scoreBeginsWithText(page, node.parent);
}

// Whether an inline element stands in a listing: the marks of its
// highlighting ("comment", "meta") name no furniture. Looked for through
// a few inline elements around it.
bool scoreInListing(const ArticlePage& page, uint32_t index) {
    uint32_t at = index;
    for (uint32_t step = 0; step < kScoreListingSearch; ++step) {
        ArticleKind kind = page.nodes[at].kind;
        if (kind != AK_OTHER && kind != AK_A) return kind == AK_PRE && at != index;
        at = page.nodes[at].parent;
    }
    return false;
}


// The text of the largest table of contents leading to other pages that
// stands outside the pieces.
uint32_t scoreContentsOutside(const ArticlePage& page, const std::vector<uint32_t>& pieces) {
    uint32_t largest = 0;
    size_t next = 0;  // the first piece not yet passed
    for (uint32_t i = 1; i < page.nodes.size();) {
        const ArticleNode& node = page.nodes[i];
        while (next < pieces.size() && page.nodes[pieces[next]].end <= node.begin) ++next;
        bool inPiece = next < pieces.size() && ArticleTreeWithin(page, i, pieces[next]);
        if (inPiece || node.hidden || !scoreIsContentsAway(page, i)) {
            ++i;
            continue;
        }
        largest = std::max(largest, node.text);
        while (i < page.nodes.size() && page.nodes[i].begin < node.end) ++i;
    }
    return largest;
}

// Whether the pieces make an article: enough text, not mostly links, and
// not a small part of what the page gives to read (a contents page whose
// lists carry descriptions, or whose table of contents outweighs the text
// above it).
bool scoreEnough(const ArticlePage& page, const std::vector<uint32_t>& pieces) {
    uint32_t links = 0, text = 0;
    for (uint32_t piece : pieces) {
        links += page.nodes[piece].linkText;
        text += page.nodes[piece].text;
    }
    uint32_t plain = text - std::min(text, links);
    return plain >= kScoreMinimumArticle && static_cast<double>(links) <= text * kScoreLinkListShare &&
           plain >= scoreReadingText(page) * kScoreReadingShare && scoreContentsOutside(page, pieces) <= text;
}

// The elements a page names as its story's text (itemprop="articleBody"),
// the outermost ones in page order, when they hold an article's text; the
// mark is more precise than a <main> or an <article>, which also hold the
// page's headline, bylines and boxes around the story.
std::vector<uint32_t> scoreArticleBody(const ArticlePage& page) {
    std::vector<uint32_t> pieces;
    uint32_t links = 0, text = 0;
    for (uint32_t i = 1; i < page.nodes.size();) {
        const ArticleNode& node = page.nodes[i];
        if (!node.articleBody || node.hidden || scoreInsideHidden(page, i)) {
            ++i;
            continue;
        }
        pieces.push_back(i);
        links += node.linkText;
        text += node.text;
        while (i < page.nodes.size() && page.nodes[i].begin < node.end) ++i;
    }
    uint32_t plain = text - std::min(text, links);
    if (plain < kScoreMinimumArticle || static_cast<double>(links) > text * kScoreLinkListShare) pieces.clear();
    return pieces;
}

// The lines a site sets among a story's paragraphs that are no part of it:
// a block whose whole text is one of these (any case, without a closing
// colon, full stop or ellipsis).
const std::string_view kScoreBoilerplate[] = {
    "advertisement", "advert", "ad", "sponsored", "sponsored content", "story continues below advertisement",
    "continue reading", "continue reading below", "read more", "read more:", "related", "related stories",
    "related articles", "related content", "related coverage", "more stories", "more on this story",
    "you may also like", "recommended", "recommended for you", "share", "share this", "share this article",
    "share this story", "share on facebook", "share on twitter", "tweet", "comments", "leave a comment",
    "leave a reply", "sign up", "subscribe", "subscribe now", "newsletter", "close", "caption",
    "enlarge image", "enlarge this image", "toggle caption", "hide caption", "image", "photo", "video",
    "back to top", "print", "email",
};
// Blocks longer than this (visible characters) are not looked at.
const uint32_t kScoreBoilerplateLength = 40;

// Whether a token of an element stands inside a link within it.
bool scoreInLink(const ArticlePage& page, uint32_t token, uint32_t within) {
    for (uint32_t at = page.owner[token]; at != within && at != 0; at = page.nodes[at].parent)
        if (page.nodes[at].kind == AK_A) return true;
    return false;
}

// A block's text in lower case, blanks made one (the text inside links left
// out when outside is set); at most about limit bytes are read.
std::string scoreLine(const ArticlePage& page, uint32_t index, bool outside, size_t limit) {
    const ArticleNode& node = page.nodes[index];
    std::string line;
    bool space = false;
    for (uint32_t i = node.begin; i < node.end && line.size() <= limit; ++i) {
        if (page.store.tokens[i].kind != MODERN_TEXT || !page.shown[i]) continue;
        if (outside && scoreInLink(page, i, index)) continue;
        for (char c : ArticleStoreText(page.store, i)) {
            if (ArticleIsBlank(c)) {
                space = !line.empty();
                continue;
            }
            if (space) line.push_back(' ');
            space = false;
            line.push_back(CommonLowerChar(c));
        }
    }
    while (!line.empty() && (line.back() == ':' || line.back() == '.' || line.back() == '\x85' || line.back() == ' '))
        line.pop_back();
    return line;
}

bool scoreOpensOtherStories(const ArticlePage& page, uint32_t index);

// Whether a block's whole text is a line of boilerplate. A heading must
// say more than one word of it ("Related stories", not "Comments", which
// may head a manual's section).
bool scoreIsBoilerplate(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    if (node.text == 0 || node.text > kScoreBoilerplateLength || node.kind == AK_OTHER || node.kind == AK_A) return false;
    std::string line = scoreLine(page, index, false, 2 * kScoreBoilerplateLength);
    bool heading = node.kind == AK_HEADING;
    for (std::string_view boilerplate : kScoreBoilerplate)
        if (line == boilerplate) return !heading || boilerplate.find(' ') != std::string_view::npos;
    return scoreOpensOtherStories(page, index);
}

// The headings of other stories set below a story: what follows them is no
// part of it.
const std::string_view kScoreOtherStories[] = {
    "related stories", "related articles", "related posts", "related content", "related coverage", "more stories",
    "more on this story", "you may also like", "you might also like", "you may like", "recommended for you",
    "top stories", "trending news", "trending now", "most popular", "most read", "latest news", "recent posts",
    "recent articles", "don't miss", "more stories like this one", "you may also be interested in",
    "what others are reading", "editor's picks", "read next", "up next", "more from our network",
    "about the author",
};

// The words that lead a link to another story set among the paragraphs
// ("Read more: <a>...</a>").
const std::string_view kScoreStoryLeads[] = {
    "related", "read more", "see more", "read also", "also read", "more", "related post", "related article",
    "related story", "related coverage", "don't miss", "recommended", "watch", "click here", "leggi anche",
};
// A paragraph longer than this (visible characters) is not such a link.
const uint32_t kScoreStoryLink = 200;

// A link set in capitals holds at least this many letters.
const uint32_t kScoreCapitalsLetters = 12;

// Whether the shown letters of an element are capitals, at least
// kScoreCapitalsLetters of them ("CLICK HERE TO GET THE APP").
bool scoreInCapitals(const ArticlePage& page, uint32_t index) {
    uint32_t capitals = 0;
    for (uint32_t i = page.nodes[index].begin; i < page.nodes[index].end; ++i) {
        if (page.store.tokens[i].kind != MODERN_TEXT || !page.shown[i]) continue;
        for (char c : ArticleStoreText(page.store, i)) {
            if (c >= 'a' && c <= 'z') return false;
            capitals += c >= 'A' && c <= 'Z';
        }
    }
    return capitals >= kScoreCapitalsLetters;
}

// How many links an element holds.
uint32_t scoreLinkCount(const ArticlePage& page, uint32_t index) {
    uint32_t links = 0;
    for (uint32_t i = index + 1; i < page.nodes.size() && page.nodes[i].begin < page.nodes[index].end; ++i)
        links += page.nodes[i].kind == AK_A ? 1 : 0;
    return links;
}

// Whether a paragraph is a link to another story: mostly a link, and the
// words outside its links none or one of the leads above, or all of it one
// link in capitals (a headline of another story, set among the paragraphs;
// a manual's list of commands to see also is several).
bool scoreIsStoryLink(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    if (node.kind != AK_P || node.text > kScoreStoryLink || node.linkText * 2 < node.text) return false;
    if (scoreInCapitals(page, index) && scoreLinkCount(page, index) == 1) return true;
    std::string line = scoreLine(page, index, true, 2 * kScoreBoilerplateLength);
    for (std::string_view lead : kScoreStoryLeads)
        if (line == lead) return true;
    return false;
}

// Headings of other stories beyond the table: a few words that end in a
// word for stories and hold a word that picks them ("More Great WIRED
// Stories", "Recommended Stories", "Latest Videos").
const std::string_view kScoreStoryWords[] = {"stories", "articles", "posts", "news", "reads", "videos"};
const std::string_view kScorePickWords[] = {"more", "related", "recommended", "popular", "trending", "latest",
                                            "top", "other", "similar", "recent", "suggested", "featured"};
const size_t kScoreOtherStoriesWords = 5;

bool scoreNamesOtherStories(std::string_view line) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < line.size();) {
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (words.size() < 2 || words.size() > kScoreOtherStoriesWords) return false;
    auto among = [](std::string_view word, const auto& table) {
        return std::find(std::begin(table), std::end(table), word) != std::end(table);
    };
    if (!among(words.back(), kScoreStoryWords)) return false;
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (among(words[i], kScorePickWords)) return true;
    return false;
}

bool scoreOpensOtherStories(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    if (node.text == 0 || node.text > kScoreBoilerplateLength || node.blockInside) return false;
    std::string line = scoreLine(page, index, false, 2 * kScoreBoilerplateLength);
    while (!line.empty() && (line.back() == '.' || line.back() == '!' || line.back() == ':')) line.pop_back();
    for (std::string_view heading : kScoreOtherStories)
        if (line == heading) return true;
    return scoreNamesOtherStories(line);
}

// How many elements inside a box are looked through for a heading of
// other stories that is all its text.
const uint32_t kScoreHeadingBox = 16;

// A heading of other stories, or an element that holds one and nothing else
// (the heading in a box of its own above the box of the stories).
bool scoreHeadsOtherStories(const ArticlePage& page, uint32_t index) {
    if (scoreOpensOtherStories(page, index)) return true;
    const ArticleNode& box = page.nodes[index];
    if (!box.blockInside || box.text == 0) return false;
    uint32_t stop = std::min<uint32_t>(static_cast<uint32_t>(page.nodes.size()), index + 1 + kScoreHeadingBox);
    for (uint32_t i = index + 1; i < stop && page.nodes[i].begin < box.end; ++i)
        if (page.nodes[i].text == box.text && scoreOpensOtherStories(page, i)) return true;
    return false;
}

// A text as labels are compared: letters and digits in lower case, each run
// of anything else one blank.
std::string scoreLabelForm(std::string_view text) {
    std::string out;
    for (char c : text) {
        bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    static_cast<unsigned char>(c) >= 0x80;
        if (word) out.push_back(CommonLowerChar(c));
        else if (!out.empty() && out.back() != ' ') out.push_back(' ');
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// An image label shorter than this is not compared with the heading.
const size_t kScoreLabelCompare = 12;

// Whether an image's label is a file's name ("flos-arrangements-01.jpg"):
// one long word of parts joined by dashes, underscores or dots.
bool scoreLabelIsFileName(std::string_view alt) {
    if (alt.size() < kScoreLabelCompare) return false;
    bool joined = false;
    for (char c : alt) {
        if (c == ' ') return false;
        joined = joined || c == '-' || c == '_' || c == '.';
    }
    return joined;
}

// The shown text of an element, in label form; empty when it is longer
// than limit bytes.
std::string scoreNodeLabel(const ArticlePage& page, uint32_t node, size_t limit) {
    std::string text;
    for (uint32_t i = page.nodes[node].begin; i < page.nodes[node].end && text.size() <= limit; ++i)
        if (page.store.tokens[i].kind == MODERN_TEXT && page.shown[i]) {
            text += ArticleStoreText(page.store, i);
            text += ' ';
        }
    return text.size() <= limit ? scoreLabelForm(text) : std::string();
}

// A photo's caption is at most this long (bytes) for its label to be
// compared with it.
const size_t kScoreCaptionLength = 600;

// Whether an image's label (in label form) is, word for word, the text of
// the block it stands in, or of the block around that when its own holds
// no text (a photo and its caption): the caption says it already.
bool scoreLabelIsCaption(const ArticlePage& page, uint32_t token, const std::string& form) {
    uint32_t block = page.owner[token];
    while (block != 0 && (page.nodes[block].kind == AK_OTHER || page.nodes[block].kind == AK_A))
        block = page.nodes[block].parent;
    if (block == 0) return false;
    if (page.nodes[block].text == 0) block = page.nodes[block].parent;
    return block != 0 && scoreNodeLabel(page, block, kScoreCaptionLength) == form;
}

// The words of a text in label form.
std::vector<std::string_view> scoreLabelWords(std::string_view form) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < form.size();) {
        size_t end = std::min(form.find(' ', at), form.size());
        words.push_back(form.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// A label that nearly repeats the headline ("... drive topless ... image"
// under "... go topless ..."): it holds all of the headline's words (of at
// least four) but one, and at most this many of its own.
const size_t kScoreLabelOwnWords = 3;

bool scoreLabelNearly(std::string_view form, std::string_view heading) {
    std::vector<std::string_view> label = scoreLabelWords(form), head = scoreLabelWords(heading);
    if (head.size() < 4) return false;
    auto in = [](const std::vector<std::string_view>& words, std::string_view word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    };
    size_t missing = 0, own = 0;
    for (std::string_view word : head) missing += in(label, word) ? 0 : 1;
    for (std::string_view word : label) own += in(head, word) ? 0 : 1;
    return missing <= 1 && own <= kScoreLabelOwnWords;
}

// The calls to act that a site sets under a story: a short paragraph that
// offers its newsletter or its accounts to follow.
const std::string_view kScorePromotions[] = {
    "newsletter", "sign up for", "sign up to", "subscribe to our", "subscribe to the", "subscribe now",
    "follow us on", "follow him on", "follow her on", "follow me on", "click here for more", "tell us what you think",
};
// Paragraphs longer than this (visible characters) are not looked at, and
// the call stands within this many characters of the paragraph's start (a
// manual's note that mentions subscribing to a list further on is none).
const uint32_t kScorePromotionLength = 250;
const size_t kScorePromotionStart = 150;

bool scoreIsPromotion(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    if ((node.kind != AK_P && node.kind != AK_DIV) || node.blockInside || node.text == 0 ||
        node.text > kScorePromotionLength)
        return false;
    std::string line = scoreLine(page, index, false, 2 * kScorePromotionLength);
    for (std::string_view promotion : kScorePromotions)
        if (line.find(promotion) <= kScorePromotionStart) return true;
    return false;
}

// ---- The article's lead: what stands before its first paragraph ----

// A paragraph of at least this much text (visible characters), with a
// comma or a sentence's end, opens the story.
const uint32_t kScoreLeadParagraph = 100;
// A dateline or a byline holds at most this much text; a byline begins
// with "by " and holds at most kScoreBylineLength.
const uint32_t kScoreDatelineLength = 100;
const size_t kScoreBylineLength = 60;
// A photo with its caption holds at most this much text.
const uint32_t kScoreLeadPhotoText = 300;

bool scoreIsWordChar(char c) {
    return CommonIsAsciiDigit(c) || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
}

// Whether a line (lower case) holds a date or a time: a year of four
// digits (19xx, 20xx) standing alone, one or two digits then ":" and a
// digit ("6:30"), or three numbers parted by "/" ("05/10/2018").
bool scoreHoldsDate(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (!CommonIsAsciiDigit(line[i]) || (i > 0 && scoreIsWordChar(line[i - 1]))) continue;
        size_t end = i;
        while (end < line.size() && CommonIsAsciiDigit(line[end])) ++end;
        bool alone = end == line.size() || !scoreIsWordChar(line[end]);
        bool year = line.compare(i, 2, "19") == 0 || line.compare(i, 2, "20") == 0;
        if (end - i == 4 && alone && year) return true;
        if (end - i > 2 || end + 1 >= line.size() || !CommonIsAsciiDigit(line[end + 1])) continue;
        if (line[end] == ':') return true;
        size_t second = end + 1;
        while (second < line.size() && CommonIsAsciiDigit(line[second])) ++second;
        if (line[end] == '/' && second + 1 < line.size() && line[second] == '/' && CommonIsAsciiDigit(line[second + 1]))
            return true;
    }
    return false;
}

// Whether a line is mostly the numbers of a date and a time: at most two
// words beside each number and two more ("Posted on March 30, 2015 by
// Admin"; not a caption's sentence that names a year).
bool scoreMostlyNumbers(std::string_view line) {
    size_t words = 0, numbers = 0;
    for (size_t i = 0; i < line.size();) {
        if (!scoreIsWordChar(line[i])) {
            ++i;
            continue;
        }
        bool number = CommonIsAsciiDigit(line[i]);
        // a version or a date written as one ("2.4.1", "2017-08-01") is one
        // number, not three
        auto joins = [&](size_t at) {
            return number && (line[at] == '.' || line[at] == '-' || line[at] == '/') && at + 1 < line.size() &&
                   CommonIsAsciiDigit(line[at + 1]);
        };
        while (i < line.size() && (scoreIsWordChar(line[i]) || joins(i))) ++i;
        (number ? numbers : words) += 1;
    }
    return words <= 2 * numbers + 2;
}

}  // namespace

bool ArticleScoreOpensStory(const ArticlePage& page, uint32_t node) {
    const ArticleNode& block = page.nodes[node];
    return scorePlainText(block) >= kScoreLeadParagraph && block.marks > 0;
}

bool ArticleScoreIsDateline(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    bool small = ArticleTreeName(page, index) == AN_SMALL;
    if ((node.kind != AK_P && node.kind != AK_DIV && !small) || node.blockInside || node.text == 0 ||
        node.text > kScoreDatelineLength)
        return false;
    // a value in a list, a definition or a table is labelled by it ("Date:
    // October 7" in a manual's fields), not a line of its own
    uint32_t around = node.parent;
    while (around != 0 && page.nodes[around].kind == AK_OTHER) around = page.nodes[around].parent;
    ArticleKind aroundKind = page.nodes[around].kind;
    if (aroundKind == AK_DD || aroundKind == AK_LI || aroundKind == AK_CELL) return false;
    std::string line = scoreLine(page, index, false, 2 * kScoreDatelineLength);
    if (small) return scoreHoldsDate(line);
    bool byline = (line.compare(0, 3, "by ") == 0 || line.compare(0, 11, "filed under") == 0) &&
                  line.size() <= kScoreBylineLength;
    return byline || (scoreHoldsDate(line) && scoreMostlyNumbers(line));
}

bool ArticleScoreIsLeadSummary(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    return node.summary && !node.blockInside && node.text <= kScoreLeadPhotoText;
}

bool ArticleScoreIsLeadPhoto(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    if (node.kind == AK_OTHER || node.kind == AK_A || node.text > kScoreLeadPhotoText ||
        node.end - node.begin > kScoreContentsSample)
        return false;
    for (uint32_t i = node.begin + 1; i < node.end; ++i)
        if (page.store.tokens[i].kind == MODERN_START && page.store.tokens[i].name == AN_IMG) return true;
    return false;
}

std::string ArticleScoreLabelForm(std::string_view text) { return scoreLabelForm(text); }

std::string ArticleScoreNodeLabel(const ArticlePage& page, uint32_t node) {
    return scoreNodeLabel(page, node, std::string::npos - 1);
}

bool ArticleScoreHeadsOtherStories(const ArticlePage& page, uint32_t node) { return scoreHeadsOtherStories(page, node); }

bool ArticleScoreLabelIsNoise(const ArticlePage& page, uint32_t token, const ArticleLabels& labels) {
    const ArticleAttribute* found = ArticleStoreAttribute(page.store, token, AN_ALT);
    if (found == nullptr) return false;
    std::string_view alt = ArticleStoreValue(page.store, *found);
    if (scoreLabelIsFileName(alt)) return true;
    std::string form = scoreLabelForm(alt);
    if (form.size() < kScoreLabelCompare) return false;
    if (scoreLabelIsCaption(page, token, form)) return true;
    if (std::binary_search(labels.repeated.begin(), labels.repeated.end(), form)) return true;
    // the headline again, as the label of the story's photo
    const std::string& heading = labels.heading;
    if (heading.size() < kScoreLabelCompare) return false;
    if (form.compare(0, heading.size(), heading) == 0 || heading.compare(0, form.size(), form) == 0) return true;
    return scoreLabelNearly(form, heading);
}

// A label on this many of the article's images is a gallery's: a picture
// and its twin in another size or mode (a manual's screenshots) carry one
// label twice, and say it.
const size_t kScoreLabelRepeats = 3;

std::vector<std::string> ArticleScoreRepeatedLabels(const ArticlePage& page, const std::vector<uint32_t>& pieces) {
    std::vector<std::string> forms, repeated;
    for (uint32_t piece : pieces)
        for (uint32_t i = page.nodes[piece].begin; i < page.nodes[piece].end; ++i) {
            const ArticleToken& token = page.store.tokens[i];
            if (token.kind != MODERN_START || token.name != AN_IMG) continue;
            const ArticleAttribute* alt = ArticleStoreAttribute(page.store, i, AN_ALT);
            if (alt == nullptr) continue;
            std::string form = scoreLabelForm(ArticleStoreValue(page.store, *alt));
            if (form.size() >= kScoreLabelCompare) forms.push_back(std::move(form));
        }
    std::sort(forms.begin(), forms.end());
    for (size_t i = kScoreLabelRepeats - 1; i < forms.size(); ++i)
        if (forms[i] == forms[i + 1 - kScoreLabelRepeats] && (repeated.empty() || repeated.back() != forms[i]))
            repeated.push_back(forms[i]);
    return repeated;
}

uint32_t ArticleScoreMarked(const ArticlePage& page) {
    auto visible = [&](uint32_t node) { return node != 0 && !scoreInsideHidden(page, node) ? node : 0u; };
    uint32_t main = visible(scoreOnly(page, [](const ArticleNode& n) { return n.kind == AK_MAIN; }));
    if (main != 0) return main;
    uint32_t role = visible(scoreOnly(page, [](const ArticleNode& n) { return n.roleMain; }));
    if (role != 0) return role;
    return visible(scoreOnly(page, [](const ArticleNode& n) { return n.kind == AK_ARTICLE; }));
}

std::vector<uint32_t> ArticleScoreSelect(ArticlePage& page, uint32_t marked) {
    scoreCountStories(page);
    std::vector<uint32_t> pieces = scoreArticleBody(page);
    if (!pieces.empty()) return pieces;
    if (marked != 0) {
        uint32_t article = scoreInnerArticle(page, marked);
        if (scoreHasArticleText(page.nodes[article])) {
            pieces.push_back(article);
            return pieces;
        }
        // a mark around a headline or a photo, the story elsewhere: the
        // page is scored as one that marks nothing
    }
    scoreGather(page);
    double best = 0;
    uint32_t winner = scoreWinner(page, best);
    if (winner == 0) return pieces;
    pieces = scoreSiblings(page, scoreClimb(page, scoreAroundTable(page, winner)), best);
    if (!scoreEnough(page, pieces)) pieces.clear();
    return pieces;
}

namespace {

// Whether a link says it names a tag of the page (rel="tag"): one of the
// words a site files the story under.
bool scoreIsTagLink(const ArticlePage& page, uint32_t index) {
    const ArticleAttribute* rel = scoreAttribute(page, index, AN_REL);
    if (rel == nullptr) return false;
    std::string words;
    for (char c : ArticleStoreValue(page.store, *rel)) words.push_back(CommonLowerChar(c));
    for (size_t at = words.find("tag"); at != std::string::npos; at = words.find("tag", at + 1)) {
        bool before = at == 0 || words[at - 1] == ' ';
        bool after = at + 3 == words.size() || words[at + 3] == ' ';
        if (before && after) return true;
    }
    return false;
}

// Whether an element is the story's list of tags ("Filed under: a, b, c"):
// links named tags make most of its text. Judged by its first elements.
bool scoreIsTagList(const ArticlePage& page, uint32_t index) {
    const ArticleNode& node = page.nodes[index];
    if (node.kind == AK_A || node.linkText * 2 < node.text) return false;
    uint32_t tags = 0, stop = scoreSampleEnd(page, index);
    for (uint32_t i = index + 1; i < stop; ++i)
        if (page.nodes[i].kind == AK_A && scoreIsTagLink(page, i)) tags += page.nodes[i].text;
    return tags > 0 && tags * 2 >= node.text;
}

}  // namespace

// An embedded post (a quoted tweet in a "social-embed" or "widget" box) is
// found by the first this many elements of its box.
const uint32_t kScoreEmbedSample = 32;

// Whether a box named as furniture is an embedded post the story quotes:
// three quarters of its text or more stand in a <blockquote>.
bool scoreIsEmbeddedQuote(const ArticlePage& page, uint32_t index) {
    const ArticleNode& box = page.nodes[index];
    uint32_t stop = std::min<uint32_t>(static_cast<uint32_t>(page.nodes.size()), index + 1 + kScoreEmbedSample);
    for (uint32_t i = index + 1; i < stop && page.nodes[i].begin < box.end; ++i) {
        const ArticleNode& quote = page.nodes[i];
        if (quote.kind == AK_BLOCKQUOTE && !quote.hidden && quote.text > 0 && 4 * quote.text >= 3 * box.text)
            return true;
    }
    return false;
}

// A card of links inside a paragraph (a person's photo, name and latest
// stories, shown when the pointer rests on the name) opens with an image
// and holds at least this many links, and text in links alone (nine tenths
// or more).
const uint32_t kScoreCardLinks = 3;

bool scoreIsLinkCard(const ArticlePage& page, uint32_t index) {
    const ArticleNode& card = page.nodes[index];
    if (card.kind != AK_OTHER || card.text == 0 || 10 * card.linkText < 9 * card.text) return false;
    uint32_t around = card.parent;
    while (around != 0 && (page.nodes[around].kind == AK_OTHER || page.nodes[around].kind == AK_A))
        around = page.nodes[around].parent;
    if (page.nodes[around].kind != AK_P) return false;
    uint32_t links = 0;
    uint32_t stop = std::min<uint32_t>(static_cast<uint32_t>(page.nodes.size()), index + 1 + kScoreEmbedSample);
    for (uint32_t i = index + 1; i < stop && page.nodes[i].begin < card.end; ++i)
        links += page.nodes[i].kind == AK_A ? 1 : 0;
    if (links < kScoreCardLinks) return false;
    // the card opens with its picture (a name's link and its card after it
    // are the story's name, then the card)
    for (uint32_t i = card.begin + 1; i < card.end; ++i) {
        const ArticleToken& token = page.store.tokens[i];
        if (token.kind != MODERN_START) continue;
        if (token.name == AN_IMG) return true;
        if (token.name == AN_A) return false;
    }
    return false;
}

bool ArticleScoreIsFurniture(const ArticlePage& page, uint32_t index, uint32_t articleText) {
    const ArticleNode& node = page.nodes[index];
    if (node.styledHidden) return true;
    // an element of most of the article is no furniture, whatever its name
    if (node.hidden || node.text > articleText / 2) return false;
    if (scoreIsContentsAway(page, index) || scoreInListing(page, index)) return false;
    switch (node.kind) {
        case AK_H1: case AK_A: return false;
        case AK_HEADING: return scoreIsBoilerplate(page, index);
        case AK_FORM: case AK_NAV: case AK_FOOTER: return true;
        case AK_ASIDE: return node.styled == SIGNAL_FURNITURE || scoreLinkShare(node) > kScoreInsetLinkShare;
        case AK_HEADER: return node.styled != SIGNAL_CONTENT;
        default: break;
    }
    if (node.styled == SIGNAL_FURNITURE) return !scoreIsInset(page, index) && !scoreIsEmbeddedQuote(page, index);
    if (node.stories >= kScoreStoryList || scoreIsTagList(page, index) || scoreIsLinkCard(page, index)) return true;
    if (node.finePrint && (node.kind == AK_P || node.kind == AK_DIV)) return true;
    return scoreIsLinkBlock(page, index, articleText) || scoreIsBoilerplate(page, index) ||
           scoreIsStoryLink(page, index) || scoreIsPromotion(page, index);
}
