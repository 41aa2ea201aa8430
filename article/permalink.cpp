// permalink.cpp -- the links a page puts beside its headings so that a
// reader can copy the heading's address ("¶", "#" or "§" alone, leading to
// the heading itself). On the handheld they lead nowhere new and stand as
// stray marks after every heading, so they are left out.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"

namespace {

std::string_view permalinkTrim(std::string_view text) {
    while (!text.empty() && ArticleIsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && ArticleIsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Whether a link's whole text is one of the marks (as the page wrote it, in
// UTF-8, or as mapped onto the handheld's character set).
bool permalinkIsMark(std::string_view text) {
    text = permalinkTrim(text);
    return text == "#" || text == "\xB6" || text == "\xA7" || text == "\xC2\xB6" || text == "\xC2\xA7";
}

// The text inside a link: false when it holds anything but text and spans
// (an image, another element).
bool permalinkText(const ArticlePage& page, uint32_t link, std::string& text) {
    const ArticleNode& node = page.nodes[link];
    for (uint32_t i = node.begin + 1; i < node.end; ++i) {
        const ArticleToken& token = page.store.tokens[i];
        if (token.kind == MODERN_TEXT) {
            text += ArticleStoreText(page.store, i);
            if (text.size() > 16) return false;
        } else if (!(token.kind == MODERN_END && i + 1 == node.end) && token.name != AN_SPAN) {
            return false;
        }
    }
    return true;
}

// The heading a link stands in, or 0.
uint32_t permalinkHeading(const ArticlePage& page, uint32_t link) {
    for (uint32_t at = page.nodes[link].parent; at != 0; at = page.nodes[at].parent) {
        ArticleKind kind = page.nodes[at].kind;
        if (kind == AK_H1 || kind == AK_HEADING) return at;
        if (kind != AK_OTHER && kind != AK_A) return 0;  // only inline elements between them
    }
    return 0;
}

// Whether the link leads to the heading: to its id, or to the id of an
// element around it (the section the heading opens).
bool permalinkLeadsTo(const ArticlePage& page, uint32_t link, uint32_t heading) {
    const ArticleAttribute* href = ArticleStoreAttribute(page.store, page.nodes[link].begin, AN_HREF);
    if (href == nullptr) return false;
    std::string_view target = ArticleStoreValue(page.store, *href);
    if (target.size() < 2 || target[0] != '#') return false;
    target.remove_prefix(1);
    for (uint32_t at = heading; at != 0; at = page.nodes[at].parent) {
        const ArticleAttribute* id = ArticleStoreAttribute(page.store, page.nodes[at].begin, AN_ID);
        if (id != nullptr && ArticleStoreValue(page.store, *id) == target) return true;
    }
    return false;
}

// Whether a link carries a named place of its own (then it stays).
bool permalinkNamesAPlace(const ArticlePage& page, uint32_t link) {
    uint32_t begin = page.nodes[link].begin;
    return ArticleStoreAttribute(page.store, begin, AN_ID) != nullptr ||
           ArticleStoreAttribute(page.store, begin, AN_NAME) != nullptr;
}

}  // namespace

bool ArticleMayHavePermalinks(const char* text, size_t length) {
    std::string_view page(text, length);
    for (size_t at = page.find("</"); at != std::string_view::npos; at = page.find("</", at + 2)) {
        if (at + 2 >= page.size() || (page[at + 2] | 0x20) != 'a') continue;
        size_t open = page.rfind('>', at);
        if (open == std::string_view::npos || at - open > 12) continue;
        std::string_view inside = permalinkTrim(page.substr(open + 1, at - open - 1));
        if (permalinkIsMark(inside) || inside == "&para;" || inside == "&sect;" || inside == "&#182;" ||
            inside == "&#167;" || inside == "&#xB6;" || inside == "&#xb6;" || inside == "&#xA7;" || inside == "&#xa7;")
            return true;
    }
    return false;
}

std::vector<uint32_t> ArticlePermalinks(const ArticlePage& page) {
    std::vector<uint32_t> found;
    for (uint32_t i = 1; i < page.nodes.size(); ++i) {
        const ArticleNode& node = page.nodes[i];
        if (node.kind != AK_A || node.hidden || !node.ownEnd) continue;
        std::string text;
        if (!permalinkText(page, i, text) || !permalinkIsMark(text)) continue;
        uint32_t heading = permalinkHeading(page, i);
        if (heading != 0 && !permalinkNamesAPlace(page, i) && permalinkLeadsTo(page, i, heading)) found.push_back(i);
    }
    return found;
}

void ArticleDropRanges(const ArticlePage& page, const std::vector<uint32_t>& nodes, std::vector<ArticleRange>& ranges) {
    if (nodes.empty()) return;
    std::vector<ArticleRange> kept;
    kept.reserve(ranges.size() + nodes.size());
    for (const ArticleRange& range : ranges) {
        uint32_t at = range.begin;
        // the nodes stand in page order: those inside the range, in turn
        auto first = std::lower_bound(nodes.begin(), nodes.end(), range.begin,
                                      [&](uint32_t node, uint32_t begin) { return page.nodes[node].begin < begin; });
        for (auto it = first; it != nodes.end() && page.nodes[*it].begin < range.end; ++it) {
            const ArticleNode& node = page.nodes[*it];
            if (node.begin < at || node.end > range.end) continue;
            if (node.begin > at) kept.push_back(ArticleRange{at, node.begin});
            at = node.end;
        }
        if (at < range.end) kept.push_back(ArticleRange{at, range.end});
    }
    ranges.swap(kept);
}
