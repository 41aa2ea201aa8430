// article_bench.cpp -- the cost of finding a page's article: a 5 MB page of a
// news site (menus, an article of many paragraphs with tables and code,
// related links, comments, a footer) and the article fixtures, each laid out
// in the modern profile as read (content first) and in reader mode, and the
// selection alone on the 5 MB page.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "article/article.h"
#include "bench/bench_main.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

// A news page of about the given size: the article grows, the furniture
// around it stays.
std::string articleBigPage(size_t bytes) {
    // The site header, a 40-item menu and the story's opening come first. Everything after the
    // article is built separately in related, so that its size is known before the article is
    // grown to fill the rest.
    std::string page =
        "<!DOCTYPE html><html><head><title>A long report</title></head><body>\n"
        "<div class=\"site-header\"><a href=\"https://example.com/\">Herald</a><ul class=\"menu\">";
    for (int i = 0; i < 40; ++i) page += "<li><a href=\"https://example.com/s" + std::to_string(i) + "\">Section " + std::to_string(i) + "</a></li>";
    page += "</ul></div>\n<div class=\"story\"><h1>A long report</h1><div class=\"share\"><a href=\"#s\">Share</a></div>\n";
    std::string related = "<div class=\"related\"><ul>";
    for (int i = 0; i < 30; ++i) related += "<li><a href=\"https://example.com/r" + std::to_string(i) + "\">Related story number " + std::to_string(i) + "</a></li>";
    related += "</ul></div>\n<div class=\"comments\">";
    for (int i = 0; i < 50; ++i) related += "<div class=\"comment\"><p>A reader's comment, number " + std::to_string(i) + ", with an opinion.</p></div>";
    related += "</div>\n<div class=\"footer\">Copyright</div></body></html>\n";
    // Each round adds a heading and a paragraph, plus a table and a pre block when i is 0, 10, 20
    // and so on. The test runs before each round, so the page ends up to one round past bytes.
    for (int i = 0; page.size() + related.size() < bytes; ++i) {
        page += "<h2 id=\"part" + std::to_string(i) + "\">Part " + std::to_string(i) + "</h2>\n";
        page += "<p>The report goes on, paragraph after paragraph, with commas, full stops, and the <em>odd</em> "
                "<a href=\"#part0\">link back</a> to its start, as long reports do. It quotes a witness, who says "
                "that nothing of the kind had happened before, and then it weighs the evidence.</p>\n";
        if (i % 10 == 0)
            page += "<table><tr><th>Year</th><th>Count</th></tr><tr><td>2023</td><td>41</td></tr><tr><td>2024</td>"
                    "<td>57</td></tr></table>\n<pre>count = load(year)\nprint(count)</pre>\n";
    }
    // The closing div ends the story div opened before the loop, which leaves the related links,
    // comments and footer outside it.
    return page + "</div>\n" + related;
}

const std::string& articleBig() {
    // Built on the first call, 5u << 20 = 5,242,880 bytes, and shared by all three Article5MB
    // benchmarks, so making the page is never part of the timed loop.
    static const std::string page = articleBigPage(5u << 20);
    return page;
}

std::vector<std::string> articleFixtures() {
    std::vector<std::string> pages;
    std::string folder = std::string(SOURCE_DIR) + "/tests/data/articles/";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // Only names longer than the suffix and ending in ".html" are read, in whatever order
            // readdir gives. A file that fails to open is skipped, and a missing folder gives an
            // empty vector.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
                FILE* file = fopen((folder + name).c_str(), "rb");
                if (file == nullptr) continue;
                std::string text;
                char buffer[4096];
                size_t got;
                while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
                fclose(file);
                pages.push_back(text);
            }
        }
        closedir(dir);
    }
    return pages;
}

void articleRender(const std::string& page, bool reader) {
    RenderSettings settings(true, "page.html");
    settings.modern = true;
    settings.reader = reader;
    settings.selfReference = "page.html";
    // A function-local static, so every render by every article benchmark reuses this one
    // RenderWork.
    static RenderWork work;
    RenderDocument(work, page.c_str(), settings);
}

void benchArticleBig(benchmark::State& state, int what) {
    const std::string& page = articleBig();
    for (auto _ : state) {
        // what chooses the case: 0 times ArticleArrange alone with ARTICLE_READER, 1 renders in
        // the modern profile, and 2 renders in reader mode.
        if (what == 0) {
            ArticleArranged arranged;
            // DoNotOptimize keeps the result alive, so the call cannot be dropped as unused.
            benchmark::DoNotOptimize(ArticleArrange(page.data(), page.size(), false, ARTICLE_READER, arranged));
        } else {
            articleRender(page, what == 2);
        }
    }
    // Bytes are iterations times page size. For example, 10 iterations of the 5,242,880-byte page
    // report 52,428,800 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void benchArticleFixtures(benchmark::State& state, bool reader) {
    // Loaded once for the whole program. With no fixtures, each iteration does nothing and bytes
    // stays 0.
    static const std::vector<std::string> pages = articleFixtures();
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& page : pages) {
            articleRender(page, reader);
            // Every iteration renders every fixture, so the byte count adds up each page once per
            // iteration.
            bytes += page.size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace

void BenchRegisterArticle() {
    // These names are the keys that benchPrintArticle looks up, so "Article5MB", "ArticleFixtures"
    // and the "/modern", "/reader" and "/select" suffixes must match it exactly.
    benchmark::RegisterBenchmark("Article5MB/select", benchArticleBig, 0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Article5MB/modern", benchArticleBig, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Article5MB/reader", benchArticleBig, 2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ArticleFixtures/modern", benchArticleFixtures, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ArticleFixtures/reader", benchArticleFixtures, true)->Unit(benchmark::kMicrosecond);
}
