// article_fuzz.cpp -- libFuzzer entry for finding the article of a page: any
// bytes are read into the tree of element ranges and arranged content first
// and for reader mode, as UTF-8 and as single bytes. Checked:
//   - every element's range lies within its parent's, elements stand in the
//     order of their start tags, and each token's innermost element holds it;
//   - laid out as read, nothing comes back; content first, every token of
//     the page comes back (the text byte for byte) but the headings'
//     permalinks, with at most a rule and end tags added;
//   - reader mode gives back no text the page (and its title) does not hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "article/article.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

size_t TextBytes(const ArticleStore& store, uint32_t begin, uint32_t end) {
    size_t bytes = 0;
    for (uint32_t i = begin; i < end; ++i) bytes += ArticleStoreText(store, i).size();
    return bytes;
}

// The tokens of an arrangement (each range within the store) and their text.
size_t ArrangedTokens(const ArticleArranged& arranged, size_t& text) {
    size_t count = 0;
    text = 0;
    for (const ArticleRange& range : arranged.ranges) {
        Check(range.begin < range.end && range.end <= arranged.store.tokens.size());
        count += range.end - range.begin;
        text += TextBytes(arranged.store, range.begin, range.end);
    }
    return count;
}

void CheckTree(const ArticlePage& page) {
    size_t count = page.count;
    Check(page.store.tokens.size() == count);
    Check(!page.nodes.empty() && page.nodes[0].end == count);
    Check(page.owner.size() == count && page.shown.size() == count);
    for (size_t i = 1; i < page.nodes.size(); ++i) {
        const ArticleNode& node = page.nodes[i];
        const ArticleNode& parent = page.nodes[node.parent];
        Check(node.parent < i && node.begin < node.end && node.end <= count);
        Check(node.begin >= parent.begin && node.end <= parent.end);
        Check(i == 1 || page.nodes[i - 1].begin < node.begin);
        Check(node.linkText <= node.text);
    }
    for (size_t at = 0; at < count; ++at) {
        const ArticleNode& owner = page.nodes[page.owner[at]];
        Check(page.owner[at] == 0 || (owner.begin <= at && at < owner.end));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    for (bool utf8 : {true, false}) {
        ArticlePage page;
        ArticleTreeBuild(text.data(), size, utf8, true, page);
        CheckTree(page);
        size_t pageText = TextBytes(page.store, 0, page.count);
        size_t permalinkTokens = 0;
        if (ArticleMayHavePermalinks(text.data(), size))
            for (uint32_t link : ArticlePermalinks(page)) {
                permalinkTokens += page.nodes[link].end - page.nodes[link].begin;
                pageText -= TextBytes(page.store, page.nodes[link].begin, page.nodes[link].end);
            }

        ArticleArranged arranged;
        size_t arrangedText = 0;
        ArticleOutcome first = ArticleArrange(text.data(), size, utf8, ARTICLE_CONTENT_FIRST, arranged);
        if (first == ARTICLE_AS_IS) {
            Check(arranged.ranges.empty());
        } else {
            Check(first == ARTICLE_MARKED_FIRST || first == ARTICLE_TRIMMED);
            Check(ArrangedTokens(arranged, arrangedText) + permalinkTokens >= page.count && arrangedText == pageText);
        }

        ArticleOutcome reader = ArticleArrange(text.data(), size, utf8, ARTICLE_READER, arranged);
        if (reader == ARTICLE_AS_IS) {
            Check(arranged.ranges.empty());
        } else {
            ArrangedTokens(arranged, arrangedText);
            if (reader != ARTICLE_MARKED_FIRST && reader != ARTICLE_TRIMMED)
                Check(arrangedText <= pageText + ModernTitle(text.data(), size, utf8).size());
        }
    }
    return 0;
}
