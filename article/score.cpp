// score.cpp -- which element of a page is its article: the one the page
// marks, or the container where running text gathers.
//
// Running text is found in blocks that hold no other block (a paragraph, a
// cell, a listing): each scores by its length and its commas and sentence
// ends, less the share of its text inside links. A block's score goes to its
// container whole and to the container's parent by half; a container's own
// score then rises or falls with what its class, id, role and kind say, and
// falls with its own share of link text. The best container wins, and
// siblings of it that score well, or are plain paragraphs, join it.
#include <algorithm>
#include <string>
#include <vector>

#include "article/article.h"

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

// Reader mode within a marked main content: its one <article>, when that
// holds most of it.
uint32_t scoreInnerArticle(const ArticlePage& page, uint32_t marked) {
    const ArticleNode& main = page.nodes[marked];
    uint32_t found = 0;
    for (uint32_t i = marked + 1; i < page.nodes.size() && page.nodes[i].begin < main.end; ++i) {
        if (page.nodes[i].kind != AK_ARTICLE || page.nodes[i].hidden) continue;
        if (found != 0) return marked;
        found = i;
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
    if (sibling.score > 0 && scoreFinal(sibling) >= std::max(kScoreSiblingFloor, best * kScoreSiblingShare))
        return true;
    // one of a run of elements like the winner (the sections of a page)
    const std::string& name = ArticleTreeName(page, index);
    if (sibling.kind != AK_OTHER && name == ArticleTreeName(page, winner))
        return scoreLinkShare(sibling) <= kScoreLinkListShare;
    if (sibling.kind != AK_P) return false;
    double links = scoreLinkShare(sibling);
    if (sibling.text >= kScoreSiblingParagraph) return links < 0.25;
    return links == 0 && sibling.marks > 0;
}

// The text of the page outside links and outside its furniture (menus,
// sidebars, comments, footers): what a reader reads of it.
uint32_t scoreReadingText(const ArticlePage& page) {
    uint32_t furniture = 0;
    for (uint32_t i = 1; i < page.nodes.size();) {
        const ArticleNode& node = page.nodes[i];
        bool named = node.styled == SIGNAL_FURNITURE || node.kind == AK_NAV || node.kind == AK_ASIDE ||
                     node.kind == AK_FOOTER || node.kind == AK_FORM;
        if (!named) {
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
    const std::string& name = ArticleTreeName(page, index);
    if (node.kind == AK_TABLE || name == "tr" || name == "tbody" || name == "thead" || name == "tfoot") return true;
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

// Running text adds up in its container and, by half, in the one around it.
void scoreGather(ArticlePage& page) {
    for (uint32_t i = 1; i < page.nodes.size(); ++i) {
        const ArticleNode& node = page.nodes[i];
        if (!scoreIsHolder(node) || node.parent == 0) continue;
        double score = scoreBlock(node);
        page.nodes[node.parent].score += score;
        uint32_t grand = page.nodes[node.parent].parent;
        if (grand != 0) page.nodes[grand].score += score / 2;
    }
}

// The container that scores best, and its score; 0 when none scored.
uint32_t scoreWinner(const ArticlePage& page, double& best) {
    uint32_t winner = 0;
    best = 0;
    for (uint32_t i = 1; i < page.nodes.size(); ++i) {
        if (page.nodes[i].hidden || page.nodes[i].score <= 0) continue;
        double score = scoreFinal(page.nodes[i]);
        if (score > best) {
            best = score;
            winner = i;
        }
    }
    return winner;
}

// The winner and the siblings that join it, in page order; a heading, and
// what stands between it and a sibling that joins (a note, a table of
// versions), join with that sibling unless it is furniture.
std::vector<uint32_t> scoreSiblings(const ArticlePage& page, uint32_t winner, double best) {
    std::vector<uint32_t> pieces, waiting;
    uint32_t parent = page.nodes[winner].parent;
    for (uint32_t i = parent + 1; i < page.nodes.size() && page.nodes[i].begin < page.nodes[parent].end; ++i) {
        const ArticleNode& sibling = page.nodes[i];
        if (sibling.parent != parent || sibling.hidden) continue;
        bool heading = sibling.kind == AK_H1 || sibling.kind == AK_HEADING;
        bool note = scoreLinkShare(sibling) <= kScoreLinkListShare && sibling.kind != AK_NAV &&
                    sibling.kind != AK_ASIDE && sibling.kind != AK_FORM && sibling.kind != AK_FOOTER;
        if ((heading || (note && !waiting.empty())) && sibling.signal != SIGNAL_FURNITURE && i != winner) {
            waiting.push_back(i);
            continue;
        }
        if (i == winner || scoreSiblingJoins(page, i, winner, best)) {
            pieces.insert(pieces.end(), waiting.begin(), waiting.end());
            pieces.push_back(i);
        }
        waiting.clear();
    }
    return pieces;
}

// Whether the pieces make an article: enough text, not mostly links, and
// not a small part of what the page gives to read (a contents page whose
// lists carry descriptions).
bool scoreEnough(const ArticlePage& page, const std::vector<uint32_t>& pieces) {
    uint32_t links = 0, text = 0;
    for (uint32_t piece : pieces) {
        links += page.nodes[piece].linkText;
        text += page.nodes[piece].text;
    }
    uint32_t plain = text - std::min(text, links);
    return plain >= kScoreMinimumArticle && static_cast<double>(links) <= text * kScoreLinkListShare &&
           plain >= scoreReadingText(page) * kScoreReadingShare;
}

}  // namespace

uint32_t ArticleScoreMarked(const ArticlePage& page) {
    auto visible = [&](uint32_t node) { return node != 0 && !scoreInsideHidden(page, node) ? node : 0u; };
    uint32_t main = visible(scoreOnly(page, [](const ArticleNode& n) { return n.kind == AK_MAIN; }));
    if (main != 0) return main;
    uint32_t role = visible(scoreOnly(page, [](const ArticleNode& n) { return n.roleMain; }));
    if (role != 0) return role;
    return visible(scoreOnly(page, [](const ArticleNode& n) { return n.kind == AK_ARTICLE; }));
}

std::vector<uint32_t> ArticleScoreSelect(ArticlePage& page, uint32_t marked) {
    std::vector<uint32_t> pieces;
    if (marked != 0) {
        uint32_t article = scoreInnerArticle(page, marked);
        if (scoreHasArticleText(page.nodes[article])) pieces.push_back(article);
        return pieces;
    }
    scoreGather(page);
    double best = 0;
    uint32_t winner = scoreWinner(page, best);
    if (winner == 0) return pieces;
    pieces = scoreSiblings(page, scoreAroundTable(page, winner), best);
    if (!scoreEnough(page, pieces)) pieces.clear();
    return pieces;
}

bool ArticleScoreIsFurniture(const ArticlePage& page, uint32_t index, uint32_t articleText) {
    const ArticleNode& node = page.nodes[index];
    // an element of most of the article is no furniture, whatever its name
    if (node.hidden || node.text > articleText / 2) return false;
    switch (node.kind) {
        case AK_H1: case AK_HEADING: case AK_A: return false;
        case AK_FORM: case AK_NAV: case AK_FOOTER: return true;
        case AK_ASIDE: return node.styled == SIGNAL_FURNITURE || scoreLinkShare(node) > 0.3;
        case AK_HEADER: return node.styled != SIGNAL_CONTENT;
        default: break;
    }
    if (node.styled == SIGNAL_FURNITURE) return true;
    // a block of mostly links with little text, and little of the article,
    // standing among text (a paragraph or an item of a list is text,
    // whatever it links to; a chapter's list of its sections is most of it,
    // and the lists within that list are part of it)
    switch (node.kind) {
        case AK_P: case AK_PRE: case AK_CELL: case AK_LI: case AK_DD: case AK_OTHER: return false;
        default: break;
    }
    return scoreLinkShare(node) > 0.5 && scorePlainText(node) < 200 && node.text <= articleText / 4 &&
           scoreLinkShare(page.nodes[node.parent]) <= 0.5;
}
