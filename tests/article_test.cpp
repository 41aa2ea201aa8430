// The article first: pages of today's sites (tests/data/articles, their
// articles between <!--article--> and <!--/article--> markers) through the
// real converter, with and without reader mode; the switches on the command
// line and in a list file; links, named places and awkward markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "article/article.h"
#include "render/render.h"
#include "tests/record_reader.h"
#include "tests/test_util.h"

namespace {

const std::string kFixtures = std::string(TEST_DATA_DIR) + "/articles/";

// The words of a stream's text runs, a line ending a word (but for a word
// broken after its hyphen).
std::vector<std::string> StreamWords(const std::string& body) {
    std::vector<std::string> words;
    std::string text;
    bool joined = false;
    auto flush = [&]() {
        size_t at = 0;
        size_t first = words.size();
        while (at < text.size()) {
            size_t start = text.find_first_not_of(" \xA0", at);
            if (start == std::string::npos) break;
            size_t end = text.find_first_of(" \xA0", start);
            if (end == std::string::npos) end = text.size();
            if (joined && words.size() == first) words.back() += text.substr(start, end - start);
            else words.push_back(text.substr(start, end - start));
            at = end;
        }
        if (words.size() > first || !text.empty())
            joined = words.size() > first && words.back().size() > 1 && words.back().back() == '-';
        text.clear();
    };
    const unsigned char* start = reinterpret_cast<const unsigned char*>(body.data());
    const unsigned char* end = start + body.size();
    for (const unsigned char* item = start; item != nullptr && item < end; item = NextItem(item, end)) {
        if (*item == ITEM_TEXT) text += reinterpret_cast<const char*>(item + 1);
        else if (*item == ITEM_NEWLINE) flush();
        else if (*item == ITEM_POSITION) text += ' ';
    }
    flush();
    return words;
}

// The items of one code in a stream, each as its operand bytes.
std::vector<std::string> StreamItems(const std::string& body, unsigned char code) {
    std::vector<std::string> found;
    const unsigned char* start = reinterpret_cast<const unsigned char*>(body.data());
    const unsigned char* end = start + body.size();
    for (const unsigned char* item = start; item != nullptr && item < end; item = NextItem(item, end)) {
        const unsigned char* next = NextItem(item, end);
        if (*item == code) found.emplace_back(reinterpret_cast<const char*>(item + 1), (next ? next : end) - item - 1);
    }
    return found;
}

// Converts the page (written as name in a fresh folder, with the other
// files given) with the arguments, and returns the records by key path.
std::map<std::string, std::string> Convert(const std::string& name, const std::string& page,
                                           const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::string>& others = {}) {
    TempDir dir;
    WriteFile(dir / name, page);
    for (const auto& [other, text] : others) WriteFile(dir / other, text);
    std::vector<std::string> all = {"-o", "out.pdb"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    if (std::find(arguments.begin(), arguments.end(), name) == arguments.end()) all.push_back(name);
    RunProgram(LEAFCONV_EXE, all, dir.path());
    std::map<std::string, std::string> records;
    for (const StoredRecord& record : SplitRecords(ReadFile(dir / "out.pdb"))) {
        size_t open = record.key.rfind('[');
        records[record.key.substr(open + 1, record.key.size() - open - 2)] = record.body;
    }
    return records;
}

std::string Body(const std::string& name, const std::string& page, const std::vector<std::string>& arguments) {
    return Convert(name, page, arguments)[name];
}

// The fixture cut to its marked article, as a page of its own (with its
// head, which may declare its character set).
std::string MarkedArticle(const std::string& page) {
    size_t head = page.find("<head>"), headEnd = page.find("</head>");
    std::string cut = "<!DOCTYPE html>\n<html>" + page.substr(head, headEnd + 7 - head) + "<body>\n";
    const std::string open = "<!--article-->", close = "<!--/article-->";
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        size_t end = page.find(close, at);
        cut += page.substr(at + open.size(), end - at - open.size()) + "\n";
        at = end;
    }
    return cut + "</body></html>\n";
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

ArticleOutcome Outcome(const std::string& page, ArticleMode mode) {
    ArticleArranged arranged;
    return ArticleArrange(page.data(), page.size(), false, mode, arranged);
}

struct Fixture {
    const char* name;
    ArticleOutcome reader;  // what reader mode finds
    const char* lead;       // the words the record begins with
    bool titleFirst;        // the article has no heading: the page's title leads
    size_t outside;         // words of the record allowed outside the article
};

std::vector<std::string> Words(const std::string& text) { return StreamWords("\x07" + text + std::string(1, '\0')); }

// Reader mode keeps each marked article whole, begins with its heading (or
// the page's title), and keeps next to nothing else; a page without an
// article is laid out exactly as without reader mode.
TEST(ArticleFixtures, ReaderModeKeepsTheArticle) {
    const Fixture fixtures[] = {
        {"news_article.html", ARTICLE_READER_SCORED, "Harbour bridge reopens", false, 0},
        {"news_landmarks.html", ARTICLE_READER_MARKED, "Harbour bridge reopens", false, 0},
        {"magazine_headline.html", ARTICLE_READER_MARKED, "The quiet return", false, 0},
        {"blog_post.html", ARTICLE_READER_MARKED, "Sourdough without the", false, 0},
        {"blog_post_plain.html", ARTICLE_READER_SCORED, "Sourdough without the", false, 0},
        {"docs_role_main.html", ARTICLE_READER_MARKED, "shelve", false, 0},
        {"docs_plain.html", ARTICLE_READER_SCORED, "Timers#", false, 0},
        {"table_code.html", ARTICLE_READER_SCORED, "Measuring query time", false, 0},
        {"all_content.html", ARTICLE_READER_SCORED, "Everything is content Every block", true, 0},
        {"unclosed_main.html", ARTICLE_READER_MARKED, "A page whose", false, 0},
        {"wiki_article.html", ARTICLE_READER_MARKED, "Lighthouse From the", false, 7},
        {"cookie_newsletter.html", ARTICLE_READER_SCORED, "Why the night", false, 0},
        {"table_layout.html", ARTICLE_READER_SCORED, "New reading room", false, 0},
        {"figures.html", ARTICLE_READER_MARKED, "Restoring a 1950s", false, 0},
        {"no_heading.html", ARTICLE_READER_SCORED, "A letter to the editor Sir,", true, 0},
        {"long_comments.html", ARTICLE_READER_MARKED, "Is the four-day", false, 0},
        {"recipe_page.html", ARTICLE_READER_SCORED, "Lentil soup A thick,", false, 0},
        // a manual's page of sections: a long definition list wins, the
        // page around it is the article (an inset note of text included)
        {"manual_sections.html", ARTICLE_READER_SCORED, "4.2. Copying Data The copy", false, 0},
        // a chapter's contents leading to its sections are part of it
        {"chapter_contents.html", ARTICLE_READER_SCORED, "Chapter 6. Keeping", false, 0},
        // text straight in the body: a listing before the first paragraph,
        // a section after a heading, a closing paragraph of links and text
        {"flat_body.html", ARTICLE_READER_SCORED, "1. Changes int", false, 8},
        // an API page marking nothing: parameters and their types, grammar
        // rules, a rule's number, a highlighted listing, the implementors
        {"api_reference.html", ARTICLE_READER_SCORED, "Method setTTL [socket.ttl]", false, 0},
        {"index_links.html", ARTICLE_AS_IS, "", false, 0},
        {"contents_role_main.html", ARTICLE_MARKED_FIRST, "", false, 0},
        {"search_page.html", ARTICLE_MARKED_FIRST, "", false, 0},
        {"blog_index.html", ARTICLE_AS_IS, "", false, 0},
        {"book_contents.html", ARTICLE_AS_IS, "", false, 0},
        {"empty_body.html", ARTICLE_AS_IS, "", false, 0},
    };
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        std::string page = ReadFile(kFixtures + fixture.name);
        EXPECT_EQ(Outcome(page, ARTICLE_READER), fixture.reader);
        std::string reader = Body(fixture.name, page, {"--reader"});
        ASSERT_FALSE(reader.empty());
        if (fixture.reader == ARTICLE_AS_IS || fixture.reader == ARTICLE_MARKED_FIRST) {
            EXPECT_EQ(reader, Body(fixture.name, page, {}));
            continue;
        }
        std::vector<std::string> words = StreamWords(reader);
        std::vector<std::string> article;
        if (fixture.titleFirst) {
            size_t open = page.find("<title>") + 7;
            article = Words(page.substr(open, page.find("</title>") - open));
        }
        for (const std::string& word : StreamWords(Body("cut.html", MarkedArticle(page), {})))
            article.push_back(word);
        // every word of the article is kept, and little else
        std::vector<std::string> outside, missing;
        std::vector<std::string> have = Sorted(words), want = Sorted(article);
        std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
        std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(outside));
        EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
        EXPECT_LE(outside.size(), fixture.outside) << ::testing::PrintToString(outside);
        // the record begins with the heading (the title where the article has none)
        std::vector<std::string> lead = Words(fixture.lead);
        ASSERT_GE(words.size(), lead.size());
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(lead.size())), lead);
    }
}

// Content first: the marked main content leads (after a headline standing
// above it), then a rule, then the rest in page order; nothing is lost.
TEST(ArticleFixtures, ContentFirstLosesNothing) {
    struct Case {
        const char* name;
        const char* lead;
    };
    const Case cases[] = {
        {"news_landmarks.html", "Harbour bridge reopens after repairs Share Tweet The harbour"},
        {"magazine_headline.html", "The quiet return of the paper map On a wet"},
        {"blog_post.html", "Sourdough without the fuss"},
        {"docs_role_main.html", "shelve"},
        {"unclosed_main.html", "A page whose markup"},
        {"figures.html", "Restoring a 1950s radio"},
        {"search_page.html", "Search"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page = ReadFile(kFixtures + c.name);
        EXPECT_EQ(Outcome(page, ARTICLE_CONTENT_FIRST), ARTICLE_MARKED_FIRST);
        // the same page marking nothing is laid out in page order
        std::string unmarked = page;
        for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"<main", "<div"}, {"</main", "</div"}, {"<article", "<section"}, {"</article", "</section"},
                 {"role=\"main\"", "role=\"none\""}}) {
            for (size_t at = unmarked.find(from); at != std::string::npos; at = unmarked.find(from, at))
                unmarked.replace(at, from.size(), to);
        }
        // (as read, but for the headings' permalinks of a manual's page)
        bool permalinks = std::string(c.name) == "docs_role_main.html";
        EXPECT_EQ(Outcome(unmarked, ARTICLE_CONTENT_FIRST), permalinks ? ARTICLE_TRIMMED : ARTICLE_AS_IS);
        std::string first = Body(c.name, page, {});
        std::string plain = Body(c.name, unmarked, {});
        EXPECT_EQ(Sorted(StreamWords(first)), Sorted(StreamWords(plain)));
        EXPECT_EQ(Sorted(StreamItems(first, ITEM_ANCHOR)), Sorted(StreamItems(plain, ITEM_ANCHOR)));
        std::vector<std::string> lead = Words(c.lead);
        std::vector<std::string> words = StreamWords(first);
        ASSERT_GE(words.size(), lead.size());
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(lead.size())), lead);
        EXPECT_EQ(StreamItems(first, ITEM_HR).size(), StreamItems(plain, ITEM_HR).size() + 1);
    }
    // a main content with nothing around it: no rule after it
    std::string alone = "<!DOCTYPE html><title>t</title><main><p>Only this.</p></main>";
    EXPECT_TRUE(StreamItems(Body("a.html", alone, {}), ITEM_HR).empty());
}

// Reader mode follows only the links that stay; the named places of what
// it leaves out stay, so links into the page still lead somewhere.
TEST(Reader, KeepsLinksAndNamedPlacesOfTheArticleOnly) {
    const std::string page =
        "<!DOCTYPE html><html><head><title>T</title></head><body>\n"
        "<div class=\"menu\"><a href=\"menu.html\">Menu</a></div>\n"
        "<article><h1 id=\"top\">A story</h1>\n"
        "<p>The first paragraph of the story, long enough and with commas, full stops, and the rest, to read as "
        "running text. It links to <a href=\"kept.html\">a page it cites</a>, and to <a href=\"#comments\">its "
        "comments</a>, which reader mode leaves out. It goes on, and on, with more words and more commas, so "
        "that nobody could take it for a list of links.</p>\n"
        "<p>A second paragraph, again with commas, and more words, so that the story is clearly an article.</p>\n"
        "<div class=\"share\" id=\"share\"><a href=\"share.html\">Share</a></div></article>\n"
        "<section class=\"comments\" id=\"comments\"><a name=\"c1\"></a><p>A comment.</p></section>\n"
        "</body></html>\n";
    std::map<std::string, std::string> others = {{"kept.html", "<!DOCTYPE html><p>kept</p>"},
                                                 {"menu.html", "<!DOCTYPE html><p>menu</p>"},
                                                 {"share.html", "<!DOCTYPE html><p>share</p>"}};
    std::map<std::string, std::string> reader = Convert("page.html", page, {"--reader"}, others);
    EXPECT_EQ(reader.size(), 2u);
    EXPECT_TRUE(reader.count("kept.html"));
    std::vector<std::string> anchors = StreamItems(reader["page.html"], ITEM_ANCHOR);
    for (const char* name : {"top", "share", "comments", "c1"})
        EXPECT_NE(std::find_if(anchors.begin(), anchors.end(),
                               [&](const std::string& a) { return a.compare(0, a.find('\0'), name) == 0; }),
                  anchors.end())
            << name;
    EXPECT_EQ(Convert("page.html", page, {}, others).size(), 4u);
}

// A chapter's contents lead to its sections: reader mode keeps them and
// follows their links (and only theirs: the page links around the chapter
// are left out).
TEST(Reader, FollowsAChaptersContents) {
    std::string page = ReadFile(kFixtures + "chapter_contents.html");
    std::map<std::string, std::string> others;
    for (const char* name : {"ch5.html", "ch6-1.html", "ch6-2.html", "ch6-3.html", "index.html", "get.html"})
        others[name] = "<!DOCTYPE html><title>t</title><p>" + std::string(name) + "</p>";
    std::map<std::string, std::string> reader = Convert("chapter_contents.html", page, {"--reader"}, others);
    std::vector<std::string> names;
    for (const auto& [name, body] : reader) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"ch6-1.html", "ch6-2.html", "ch6-3.html", "chapter_contents.html"}));
}

// Inside the article, a block of links that begins with text of its own (a
// title above a table of contents) keeps that text and loses its links; a
// block that begins with a heading (related stories) is left out whole.
TEST(Reader, TitleAboveLinksStays) {
    std::string prose;
    for (int i = 0; i < 6; ++i)
        prose += "<p>A paragraph of the story, with commas, full stops, and words enough to read as running "
                 "text. It goes on, and on, a little longer.</p>\n";
    const std::string page =
        "<!DOCTYPE html><html><head><title>T</title></head><body>\n<div class=\"story\">\n"
        "<div><div class=\"title\">How to mend a bridge</div>\n<div class=\"contents\"><a href=\"#one\">One</a> "
        "<a href=\"#two\">Two</a> <a href=\"#three\">Three</a> <a href=\"#four\">Four</a></div></div>\n" +
        prose +
        "<div><h3>Elsewhere</h3><ul><li><a href=\"a.html\">Ferries run late</a></li>"
        "<li><a href=\"b.html\">Tolls stay frozen</a></li><li><a href=\"c.html\">A new quay</a></li></ul></div>\n" +
        prose + "</div></body></html>\n";
    std::vector<std::string> words = StreamWords(Body("p.html", page, {"--reader"}));
    auto has = [&](const char* word) { return std::find(words.begin(), words.end(), word) != words.end(); };
    EXPECT_TRUE(has("mend"));
    for (const char* word : {"Three", "Elsewhere", "Ferries"}) EXPECT_FALSE(has(word)) << word;
}

// When the whole body is the article (a manual whose body is named its
// content), the navigation header before the section's heading is left out
// and holds the heading back no longer: the heading leads, not the title.
TEST(Reader, HeadingAfterLeftOutHeaderLeads) {
    std::string page = ReadFile(kFixtures + "manual_sections.html");
    page.replace(page.find("<body>"), 6, "<body id=\"docContent\" class=\"container\">");
    std::vector<std::string> words = StreamWords(Body("p.html", page, {"--reader"}));
    std::vector<std::string> lead = Words("4.2. Copying Data The copy");
    ASSERT_GE(words.size(), lead.size());
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(lead.size())), lead);
    EXPECT_EQ(std::find(words.begin(), words.end(), "Sample"), words.end());  // the title's words
}

// --reader and --no-reader, and "reader on|off" in a list file, hold for the
// documents after them; a page of the classic profile is read as it is.
TEST(Reader, SwitchesFromLeftToRight) {
    std::string article = ReadFile(kFixtures + "news_article.html");
    std::string classic = "<html>\n<body><div class=\"menu\">Menu</div><p>" + std::string(400, 'x') + "</p></body></html>\n";
    TempDir dir;
    WriteFile(dir / "a.html", article);
    WriteFile(dir / "b.html", article);
    WriteFile(dir / "c.htm", classic);
    WriteFile(dir / "list.txt", "reader on\ndocument a.html\nreader off\ndocument b.html\n");
    auto records = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"-o", "out.pdb"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        RunProgram(LEAFCONV_EXE, all, dir.path());
        std::map<std::string, std::string> bodies;
        for (const StoredRecord& record : SplitRecords(ReadFile(dir / "out.pdb")))
            bodies[record.key.substr(record.key.rfind('[') + 1)] = record.body;
        return bodies;
    };
    std::string full = Body("a.html", article, {});
    std::string reader = Body("a.html", article, {"--reader"});
    ASSERT_NE(full, reader);
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--reader", "a.html", "--no-reader", "b.html"}, {"@list.txt"}}) {
        auto bodies = records(arguments);
        EXPECT_EQ(bodies["a.html]"], reader);
        EXPECT_EQ(bodies["b.html]"], full);
    }
    // with --classic, reader mode does not apply
    EXPECT_EQ(Body("c.htm", classic, {"--classic", "--reader"}), Body("c.htm", classic, {"--classic"}));
}

// Awkward pages: deep nesting (which must not cost time by the square of
// the depth; laid out by the renderer it would), nothing but links, every block named "content", unclosed
// elements, hidden content: no crash, and a record with the page's text.
TEST(Reader, AwkwardPages) {
    std::string deep = "<!DOCTYPE html><title>deep</title>";
    for (int i = 0; i < 200000; ++i) deep += "<div><span>";
    for (int i = 0; i < 5; ++i)
        deep += "<p>Deep down, a paragraph, with commas, and enough words to be read as running text by anyone.</p>";
    for (int i = 0; i < 100000; ++i) deep += "</div></b>";
    std::string links = "<!DOCTYPE html><title>links</title>";
    for (int i = 0; i < 2000; ++i) links += "<a href=\"p" + std::to_string(i) + ".html\">page " + std::to_string(i) + "</a> ";
    std::string named = "<!DOCTYPE html><title>named</title>";
    for (int i = 0; i < 300; ++i) named += "<div class=content><p class=content>Text, text.</p>";
    std::string hiddenMain = "<!DOCTYPE html><title>h</title><template><main>x</main></template><p>Shown.</p>";
    EXPECT_EQ(Outcome(deep, ARTICLE_READER), ARTICLE_READER_SCORED);
    for (const std::string& page : {links, named, hiddenMain}) {
        std::string body = Body("p.html", page, {"--reader"});
        EXPECT_FALSE(StreamWords(body).empty()) << page.substr(0, 60);
    }
    EXPECT_EQ(Outcome(hiddenMain, ARTICLE_CONTENT_FIRST), ARTICLE_AS_IS);
}

// What a moved element leaves open is closed after it, so that the rule and
// the rest are not laid out inside it: the page reads as if it had closed
// everything itself.
TEST(Reader, MovedElementsAreClosed) {
    const std::string text =
        "Main text, with commas, and full stops. It goes on for a while, so that it reads as an article, "
        "long enough for any reader. A second sentence, and a third one, to be sure of it.";
    struct Case {
        std::string open, closed;
    };
    const Case cases[] = {
        {"<div><main><p>" + text + "<ul><li>item</div><p>After.</p>",
         "<div><main><p>" + text + "</p><ul><li>item</li></ul></main></div><p>After.</p>"},
        {"<main><p>" + text + "<table><tr><td>cell<b>bold", "<main><p>" + text + "</p><table><tr><td>cell<b>bold</b></td></tr></table></main>"},
        {"<p>Before</p><article><p>" + text + "<a href=\"#x\">link", "<p>Before</p><article><p>" + text + "<a href=\"#x\">link</a></p></article>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--reader"}})
            EXPECT_EQ(Body("p.html", "<!DOCTYPE html>" + c.open, arguments),
                      Body("p.html", "<!DOCTYPE html>" + c.closed, arguments));
    }
}

}  // namespace

// The rules that find a news page's story among its furniture, each shown by
// a small page: the words reader mode keeps and those it leaves out.
TEST(Reader, StoryAmongTheFurniture) {
    std::string prose;
    for (int i = 0; i < 4; ++i)
        prose += "<p>A paragraph of the story, with commas, full stops, and words enough to read as running "
                 "text. It goes on, and on, a little longer.</p>\n";
    std::string comment;
    for (int i = 0; i < 8; ++i)
        comment += "<div class=\"comment\"><div class=\"content\"><p>A reader's long comment, with commas, "
                   "full stops, and words enough to read as running text. Lorem, ipsum, dolor.</p></div></div>\n";
    std::string loose, teaser;
    for (int i = 0; i < 4; ++i)
        loose += "Loose lines of the story, with commas, full stops, and words enough to read as running text.<br>\n";
    const std::string other = "<p>Other story of the page, with commas, full stops, and words enough. And more.</p>";
    const std::string item = "<li><a href=\"o.html\">Ferries</a> story opening, with commas, and words enough "
                             "to read as running text, a little longer.</li>";
    const std::string opening = "<div><span>NEWS</span> <a href=\"t.html\"><h4>Ferries late</h4></a><p>Teaser "
                                "opening, with commas, and words enough to read as running text, a little longer.</p></div>";
    teaser = "<article><p>Teaser of another story, with commas, full stops, and words enough to read as running "
             "text. It goes on, and on, a little longer.</p></article>";
    struct Case {
        const char* rule;
        std::string body;
        std::vector<const char*> kept, left;
    } cases[] = {
        {"the text a page names as its story's body, not the boxes around it",
         "<article><h1>Headline</h1><div class=\"box\"><p>Trending now: ferries, tolls, quays.</p></div>"
         "<div itemprop=\"articleBody\">" + prose + "</div><p>Popular, elsewhere: lorem.</p></article>",
         {"Headline", "paragraph"}, {"Trending", "Popular"}},
        {"a marked content without the story: the page is scored",
         "<main><p>Photo</p></main><div class=\"story\">" + prose + "</div>",
         {"paragraph"}, {"Photo"}},
        {"comments outweigh the story: they do not compete",
         "<div class=\"post\">" + prose + "</div><div id=\"comments\">" + comment + "</div>",
         {"paragraph"}, {"reader's"}},
        {"\"read-more\" with a name of content is the story",
         "<main><div class=\"sharebar\">Share</div><div class=\"entry-content read-more\">" + prose +
             "</div></main>",
         {"paragraph"}, {"Share"}},
        {"boilerplate lines and a box of most popular stories inside the story",
         "<div class=\"story\">" + prose + "<p>ADVERTISEMENT</p><h3>Related stories</h3><h3>Comments</h3>" +
             prose + "<div class=\"article-sidebar\"><div class=\"most-popular\"><p>Ferries run late, "
             "they say.</p></div></div></div>",
         {"paragraph", "Comments"}, {"ADVERTISEMENT", "Related", "Ferries"}},
        {"what a style hides: a copy kept for scripts",
         "<div class=\"story\">" + prose + "<div style=\"color: red; Display : None\"><p>Scripted copy.</p></div>"
             "<p style=\"visibility:hidden\">Invisible line.</p></div>",
         {"paragraph"}, {"Scripted", "Invisible"}},
        {"a story of loose lines between a headline and share buttons",
         "<ul class=\"list\"><li>Boxed one</li><li>Boxed two</li></ul>"
         "<div><p>Headline</p>" + loose + "<div><a href=\"f.html\">Facebook</a></div></div>",
         {"Loose", "Headline"}, {"Boxed"}},
        {"captions, photo credits and galleries named so",
         "<div class=\"story\">" + prose + "<div class=\"photo-caption\">Boat at the quay</div>"
             "<span class=\"credit\">Photo: Jo</span><div class=\"gallery\"><p>Slide one, of ten.</p></div></div>",
         {"paragraph"}, {"Boat", "Photo:", "Slide"}},
        {"labels of images that are a file's name, the headline or their caption again",
         "<div class=\"story\"><h1>Ferries late</h1>" + prose + "<img src=\"a.jpg\" alt=\"harbour-ferry_01.jpg\">"
             "<img src=\"b.jpg\" alt=\"Ferries late!\"><img src=\"c.jpg\" alt=\"A ferry at dawn\">" + prose +
             "<figure><img src=\"d.jpg\" alt=\"The quay, at night\"><figcaption>The quay at night.</figcaption>"
             "</figure></div>",
         {"[A", "dawn]", "quay"}, {"[harbour-ferry_01.jpg]", "late!]", "night]"}},
        {"labels that a gallery repeats or that nearly repeat the headline; a label on two images stays",
         "<div class=\"story\"><h1>Ferries run late all week</h1>" + prose +
             "<img src=\"a.jpg\" alt=\"Ferries run late all this week, photo\">"
             "<img src=\"b.jpg\" alt=\"The harbour in winter\"><img src=\"c.jpg\" alt=\"The harbour in winter\">"
             "<img src=\"d.jpg\" alt=\"The harbour in winter\"><img src=\"e.jpg\" alt=\"The quay at night\">"
             "<img src=\"f.jpg\" alt=\"The quay at night\">" + prose + "</div>",
         {"paragraph", "[The", "night]"}, {"photo]", "winter]"}},
        {"a paragraph in fine print (a company's boilerplate under a notice); one in larger type stays",
         "<div class=\"story\">" + prose + "<p style=\"font-size: 14px\">Harbour news, kept.</p><hr>"
             "<p style=\"font-size: 11.5px; color: grey\">Acme Ferries is a company of boats.</p>"
             "<div style=\"FONT-SIZE:8pt\">Acme Ferries, Quay Road.</div></div>",
         {"paragraph", "Harbour", "kept."}, {"Acme", "Road."}},
        {"a post the story quotes, in a box named as furniture; a share box stays out",
         "<div class=\"story\">" + prose + "<div class=\"social-embed\"><blockquote class=\"tweet\"><p>Ferries "
             "late again, says everyone.</p>&mdash; Jo (@jo) <a href=\"t.html\">May 1</a></blockquote></div>" + prose +
             "<div class=\"social-share\"><p>Share on Twitter</p><blockquote>Quay</blockquote></div></div>",
         {"paragraph", "everyone.", "(@jo)"}, {"Twitter", "Quay"}},
        {"a card of a person's stories inside a paragraph; links around a picture stay",
         "<div class=\"story\">" + prose + "<p>The minister, <span class=\"person\"><a href=\"p.html\">Jo Smith</a>"
             "<span class=\"card\"><img src=\"j.jpg\" alt=\"\"><a href=\"p.html\">Jo</a> <a href=\"s1.html\">Ferries "
             "late again</a> <a href=\"s2.html\">Quay shut</a> <a href=\"p.html\">MORE</a></span></span>, said so. See "
             "<span><a href=\"a.html\">one</a>, <a href=\"b.html\">two</a> and <a href=\"c.html\">three</a> "
             "<img src=\"x.png\" alt=\"icon\"></span>.</p></div>",
         {"paragraph", "Smith,", "three", "[icon]."}, {"Ferries", "MORE"}},
        {"a paragraph that is a link to another story, after a lead or in capitals",
         "<div class=\"story\">" + prose + "<p><strong>Read more:</strong> <a href=\"x.html\">Ferries late "
             "again</a></p><p>See <a href=\"y.html\">the timetable</a>.</p><p><b><a href=\"z.html\">QUAY "
             "CLOSED FOR REPAIRS</a></b></p><p><a href=\"w.html\">Ferry FAQ</a></p></div>",
         {"paragraph", "timetable.", "FAQ"}, {"Ferries", "QUAY"}},
        {"a list of teasers beside the story",
         "<div class=\"wrap\"><article class=\"post\">" + prose + "</article><article class=\"post\">"
             "<h3>You may like</h3>" + teaser + teaser + teaser + "</article></div>",
         {"paragraph"}, {"Teaser", "like"}},
        {"dates and authors named so",
         "<div class=\"story\"><p class=\"post-date\">20 November</p><span class=\"author\">Jo Smith</span>" +
             prose + "</div>",
         {"paragraph"}, {"November", "Smith"}},
        {"what follows a heading of other stories, up to the next heading",
         "<div class=\"story\">" + prose + "<h3>Most popular</h3><ul><li><a href=\"s.html\">Ferry</a> strikes, "
             "says union, today.</li></ul><p>Trailing teaser, of another story.</p><h3>Notes</h3>"
             "<p>Kept note.</p></div>",
         {"paragraph", "Notes", "Kept"}, {"popular", "strikes,", "Trailing"}},
        {"an <article> holds the story whole: the text around it is other stories",
         "<div class=\"page\"><article><div class=\"body\">" + prose + "</div></article><div>" + other + other +
             other + "</div></div><article><p>Elsewhere.</p></article>",
         {"paragraph"}, {"Other"}},
        {"the items of a list of other stories are no running text around the story",
         "<div class=\"page\"><div class=\"story\">" + prose + "</div><ul>" + item + item +
             "</ul></div>",
         {"paragraph"}, {"opening,"}},
        {"teasers led by a linked title are no running text around the story",
         "<div class=\"page\"><div class=\"story\">" + prose + "</div><section>" + opening + opening + "</section></div>",
         {"paragraph"}, {"Teaser", "Ferries"}},
        {"the lead's dateline, byline and photo with its caption; a date further on stays",
         "<div class=\"story\"><h1>Ferries late</h1><p>Published November 20th, 2019 - 07:50 GMT</p>"
             "<p>By Jo Smith</p><p>Filed under: Harbour news</p><figure><img src=\"a.jpg\" alt=\"A ferry at dawn\">"
             "<figcaption>The ferry, at "
             "dawn. Photo: Jo</figcaption></figure>" + prose + "<p>Timetable of 2019, kept.</p></div>",
         {"Ferries", "paragraph", "kept."}, {"Published", "Smith", "Harbour", "dawn]", "dawn."}},
        {"a line in small print with a date in the lead; small print further on stays",
         "<div class=\"story\"><h1>Ferries late</h1><small><b>05/10/2019</b> - Posted by: Jo Smith - Category: "
             "<a href=\"c.html\">Harbour</a></small><br>" + prose + "<p><small>Updated on 06/10/2019, kept.</small></p>"
             "</div>",
         {"Ferries", "paragraph", "kept."}, {"Posted", "Smith", "Harbour"}},
        {"the summary under the headline marked for others (itemprop=description); one further on stays",
         "<div class=\"story\"><h1>Ferries late</h1><h2 itemprop=\"description\">Why the boats run slow, and "
             "what the port says.</h2>" + prose + "<p itemprop=\"description\">Harbour facts, kept.</p></div>",
         {"Ferries", "paragraph", "kept."}, {"boats", "port"}},
        {"a call to follow the site or to sign up for its newsletter",
         "<div class=\"story\">" + prose + "<p>Follow us on Twitter, and sign up for our newsletter.</p>"
             "<p>Get the Harbour Monthly. <a href=\"m.html\">Click here</a> for more information.</p>"
             "<p>Tell us what YOU think.</p></div>",
         {"paragraph"}, {"Twitter,", "Monthly.", "YOU"}},
        {"a manual's lines stay: versions and dates in sentences of the lead, commands to see also, a note "
         "that mentions subscribing further on",
         "<div class=\"story\"><h1>What's new</h1><p>This article explains the new features in Python 2.4.1, "
             "released on March 30, 2005.</p><p>Three new interfaces were added to the library in 3.20.0 (2017-08-01):</p>" + prose + "<p><a href=\"a.html\">CREATE FUNCTION</a>, <a href=\"b.html\">"
             "CREATE TYPE</a>, <a href=\"c.html\">DROP CAST</a></p><p>Due to the amount of spam going around, "
             "the lists are moderated unless you are subscribed. That means some delay before a mail is "
             "delivered. If you wish to subscribe to the lists, please visit the site.</p></div>",
         {"explains", "interfaces", "TYPE,", "moderated"}, {}},
        {"a heading of other stories in words of its own",
         "<div class=\"story\">" + prose + "<div class=\"h3\">More Great Harbour Stories</div><ul><li>Ferry "
             "strikes, says union.</li></ul></div>",
         {"paragraph"}, {"Harbour", "strikes,"}},
        {"the author's box under the story",
         "<div class=\"story\">" + prose + "<h3>About the author</h3><p>Jo Smith writes on harbours.</p></div>",
         {"paragraph"}, {"author", "harbours."}},
        {"no element beside the story joins it after a heading of other stories",
         "<div class=\"page\"><div class=\"story\">" + prose + "</div><div class=\"title\"><strong>Top "
             "stories</strong></div><div><p>Ferries late.</p><p>Quay shut.</p></div></div>",
         {"paragraph"}, {"Ferries", "Quay", "Top"}},
        {"a heading of other stories alone in a box above theirs",
         "<div class=\"story\">" + prose + "<div class=\"box\"><h4>Recommended Stories</h4></div><div><p>Quay "
             "closed, says port.</p></div></div>",
         {"paragraph"}, {"Recommended", "Quay"}},
        {"the story's tags (links named tags), not a sentence that links one",
         "<div class=\"story\">" + prose + "<p><strong>Tags<br><a rel=\"tag\" href=\"t1.html\">ferries</a>, "
             "<a rel=\"tag\" href=\"t2.html\">harbour</a></strong></p><p>See the <a rel=\"tag\" "
             "href=\"t3.html\">quays</a> page, with its timetables, fares, and notes.</p></div>",
         {"paragraph", "quays"}, {"ferries", "harbour"}},
        {"a marked main content: its <article> of the most text, not the teasers beside it",
         "<main><article class=\"story\">" + prose + "</article><div class=\"side\">" + teaser + teaser +
             "</div></main>",
         {"paragraph"}, {"Teaser"}},
        {"a box of several stories inside the story, each in a wrapper of its own",
         "<article class=\"story\">" + prose + "<div class=\"region\"><div class=\"row\">" + teaser +
             "</div><div class=\"row\">" + teaser + "</div><div class=\"row\">" + teaser + "</div></div>"
             "</article>",
         {"paragraph"}, {"Teaser"}},
        {"a boxed note between the sections of a chapter",
         "<div class=\"chapter\"><div class=\"section\">" + prose + "</div><div class=\"sidebar\">"
             "<p>Boxed note, beside the text.</p></div><div class=\"section\">" + prose + "</div></div>",
         {"paragraph", "Boxed"}, {}},
    };
    for (const Case& c : cases) {
        std::string page = "<!DOCTYPE html><html><head><title>T</title></head><body>" + c.body + "</body></html>\n";
        std::vector<std::string> words = StreamWords(Body("p.html", page, {"--reader"}));
        auto has = [&](const char* word) { return std::find(words.begin(), words.end(), word) != words.end(); };
        for (const char* word : c.kept) EXPECT_TRUE(has(word)) << c.rule << ": " << word;
        for (const char* word : c.left) EXPECT_FALSE(has(word)) << c.rule << ": " << word;
    }
}

// A story shorter than an article's minimum (250 characters outside links,
// blanks not counted) is no article: the page is laid out whole, its menu
// with it; one just above the minimum is read alone.
TEST(Reader, ShortStoryIsNoArticle) {
    const std::string sentence = "A short note, with commas, and a full stop. ";  // 35 characters
    struct Case {
        int sentences;
        const char* end;  // the story's last word
        ArticleOutcome outcome;
        bool menuKept;
    } cases[] = {
        {3, "", ARTICLE_AS_IS, true},                 // 105 characters
        {7, "Four", ARTICLE_AS_IS, true},             // 249
        {7, "Sixsix", ARTICLE_READER_SCORED, false},  // 251
    };
    for (const Case& c : cases) {
        std::string story;
        for (int i = 0; i < c.sentences; ++i) story += sentence;
        story += c.end;
        std::string page = "<!DOCTYPE html><html><head><title>T</title></head><body>"
                           "<nav><a href=\"a.html\">Harbour</a> <a href=\"b.html\">Ferries</a></nav>"
                           "<div class=\"story\"><p>" + story + "</p></div></body></html>\n";
        SCOPED_TRACE(story);
        EXPECT_EQ(Outcome(page, ARTICLE_READER), c.outcome);
        std::vector<std::string> words = StreamWords(Body("p.html", page, {"--reader"}));
        EXPECT_NE(std::find(words.begin(), words.end(), "note,"), words.end());
        EXPECT_EQ(std::find(words.begin(), words.end(), "Harbour") != words.end(), c.menuKept);
    }
}

// A hidden copy of the story (a longer one, of more paragraphs) is no
// candidate: reader mode keeps the visible story, which is laid out alone.
// The visible story stands in an element of another kind and scores too
// little beside the hidden one to join it, so that only the hidden attribute
// keeps the hidden copy from winning alone.
TEST(Reader, HiddenCopyIsNotTheArticle) {
    auto story = [](const char* word, int paragraphs) {
        std::string text = "<div>";
        for (int i = 0; i < paragraphs; ++i)
            text += std::string("<p>") + word + " paragraph, with commas, full stops, and words enough to read as "
                    "running text. It goes on, and on, a little longer.</p>";
        return text + "</div>";
    };
    std::string page = "<!DOCTYPE html><html><head><title>T</title></head><body>"
                       "<div class=\"menu\"><a href=\"a.html\">Harbour</a> <a href=\"b.html\">Ferries</a></div>"
                       "<div hidden>" + story("Secret", 12) + "</div><section>" + story("Visible", 3) +
                       "</section></body></html>\n";
    EXPECT_EQ(Outcome(page, ARTICLE_READER), ARTICLE_READER_SCORED);
    std::vector<std::string> words = StreamWords(Body("p.html", page, {"--reader"}));
    EXPECT_EQ(std::count(words.begin(), words.end(), "Visible"), 3);
    EXPECT_EQ(std::count(words.begin(), words.end(), "Secret"), 0);
    EXPECT_EQ(std::count(words.begin(), words.end(), "Harbour"), 0);
}
