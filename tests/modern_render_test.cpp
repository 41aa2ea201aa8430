// The modern profile's renderer: small pages and the stream each becomes,
// a table of cases per group (white space, blocks, styles, lists, links and
// named places, images, preformatted text, tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/common.h"
#include "links/links.h"
#include "render/render.h"
#include "tests/stream_items.h"
#include "tests/test_util.h"
#include "tokenizer/tokenizer.h"

namespace {

const std::string BULLET = "\x95";

std::string Dump(const std::string& stream) {
    CaptureStdout capture;
    DumpStream(reinterpret_cast<const unsigned char*>(stream.data()),
               reinterpret_cast<const unsigned char*>(stream.data()) + stream.size());
    return capture.Finish();
}

// Renders a page in the modern profile, as the converter reads it (line ends
// as carriage returns), from a document "page.html" in the working directory.
// The registry the pages rendered here register their links in.
LinkRegistry testLinks;

std::string RenderModern(const std::string& page, bool images = true) {
    std::string text = page;
    for (char& c : text)
        if (c == '\n') c = '\r';
    RenderSettings settings(images, "page.html");
    settings.modern = true;
    settings.selfReference = "page.html";
    settings.links = &testLinks;
    static RenderWork work;
    const unsigned char* stream = RenderDocument(work, text.c_str(), settings);
    return std::string(stream, stream + work.stream.end);
}

struct Case {
    const char* page;
    std::string stream;
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        CaptureStdout quiet;
        std::string stream = RenderModern(c.page);
        quiet.Finish();
        EXPECT_EQ(Dump(c.stream + EOT), Dump(stream)) << c.page << "\n" << Hex(stream);
    }
}

}  // namespace

TEST(ModernRender, WhiteSpaceCollapsesAcrossTags) {
    ExpectCases({
        // the blank between two tags stays; the first line is read
        {"An <acronym>SQL</acronym> <code>SELECT</code> x", NL(0) + T("An SQL ") + F(1) + T("SELECT") + F(0) + T(" x")},
        // blanks at the start and end of a block are dropped, runs become one
        {"<p>  a \n\n b  </p>", NL(0) + T("a b")},
        // text that touches across a tag is one word: "ef" moves down with
        // "c" although " c" alone would fit (35 + 2 + 115 + 2 + 4 = 158 pixels)
        {"<p>aaaaaaa bbbbbbbbbbbbbbbbbbbbbbb c<b>d</b>ef</p>",
         NL(0) + T("aaaaaaa bbbbbbbbbbbbbbbbbbbbbbb") + NL(0) + T("c") + F(1) + T("d") + F(0) + T("ef")},
        // a word wider than a whole line is cut where the edge falls
        {"<p>ab xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</p>",
         NL(0) + T("ab") + NL(0) + T("xxxxxxxxxxxxxxxxxxxxxxxxxx") + NL(0) + T("xxxx")},
        // a hyphen is a place to break; a no-break space is not
        {"<p>wwwwwwwwwwwwwwwwwwwwwwwww-xx&nbsp;yy</p>", NL(0) + T("wwwwwwwwwwwwwwwwwwwwwwwww-") + NL(0) + T("xx yy")},
    });
}

TEST(ModernRender, BlocksAndMargins) {
    ExpectCases({
        {"<div>a</div><div>b</div>c", NL(0) + T("a") + NL(0) + T("b") + NL(0) + T("c")},
        {"x<p>a</p><p>b</p>y", NL(0) + T("x") + NL(0) + NL(0) + T("a") + NL(0) + NL(0) + T("b") + NL(0) + NL(0) + T("y")},
        {"<dl><dt>term<dd>definition</dl>z",
         NL(0) + F(1) + T("term") + NL(10) + F(0) + T("definition") + NL(0) + NL(0) + T("z")},
        // the page's first line begins at 0; its content moves to its indent
        {"<blockquote>q</blockquote>", NL(0) + POS(10) + T("q")},
        {"a<hr>b", NL(0) + T("a") + NL(0) + HR(160) + NL(0) + T("b")},
        {"a<br><br>b", NL(0) + T("a") + NL(0) + NL(0) + T("b")},
    });
}

TEST(ModernRender, HeadingsAndNestedStyles) {
    ExpectCases({
        // a bold word in a heading goes back to the heading's font
        {"<h1>Big <b>bold</b> big</h1>t", NL(0) + F(2) + T("Big ") + F(1) + T("bold") + F(2) + T(" big") + NL(0) + NL(0) + F(0) + T("t")},
        {"<h2>two</h2><h4>four</h4>", NL(0) + F(1) + T("two") + NL(0) + NL(0) + F(0) + U(1) + T("four")},
        {"<i>a<em>b</em>c</i>d<s>e</s><del>f</del>",
         NL(0) + U(1) + T("abc") + U(0) + T("d") + ST(1) + T("ef")},
        {"<q>x</q> <kbd>k</kbd>", NL(0) + T("\"x\" ") + F(1) + T("k")},
        // misnested: closing b ends the i opened inside it
        {"<b>a<i>b</b>c", NL(0) + F(1) + T("a") + U(1) + T("b") + F(0) + U(0) + T("c")},
    });
}

TEST(ModernRender, ContentNotShown) {
    ExpectCases({
        {"<head><title>T</title><style>p{}</style></head><body>x</body>", NL(0) + T("x")},
        {"a<script>if (a<b) x()</script><svg><text>no</text></svg><div hidden>no</div>b<template>t</template>",
         NL(0) + T("ab")},
        {"a<svg/>b<noscript>n</noscript><button>go</button>c", NL(0) + T("abc")},
    });
}

// A reader that cannot run an object or draw a canvas shows what stands
// inside it (its fallback); video and audio stay hidden.
TEST(ModernRender, FallbackOfObjectAndCanvasShown) {
    ExpectCases({
        {"a<object data=\"quiz.swf\"><param name=q value=1><p>Quiz: <b>why</b>?</p></object>b",
         NL(0) + T("a") + NL(0) + NL(0) + T("Quiz: ") + F(1) + T("why") + F(0) + T("?") + NL(0) + NL(0) + T("b")},
        {"<canvas>chart of sales</canvas><video><p>no video</p></video><audio>no audio</audio>",
         NL(0) + T("chart of sales")},
    });
}

// A heading's permalink ("¶", "#" or "§" alone, leading to the heading or
// to the section it opens) is left out; such a mark leading elsewhere, or
// outside a heading, stays.
TEST(ModernRender, HeadingPermalinksLeftOut) {
    ExpectCases({
        {"<section id=s><h2>Head<a class=headerlink href=\"#s\">\xB6</a></h2></section>",
         NL(0) + A("s", "") + F(1) + T("Head")},
        {"<h3 id=h><a href=\"#h\"> # </a>Title</h3><h2 id=t>T <a href='#t'><span>&sect;</span></a></h2>",
         NL(0) + A("h", "") + U(1) + T("Title") + NL(0) + NL(0) + A("t", "") + F(1) + U(0) + T("T")},
        {"<h2>Head <a href=\"#elsewhere\">&para;</a></h2><p id=p>x <a href=\"#p\">#</a></p>",
         NL(0) + F(1) + T("Head \xB6") + NL(0) + NL(0) + A("p", "") + F(0) + T("x #")},
    });
}

TEST(ModernRender, Lists) {
    ExpectCases({
        {"<ul><li>a<li>b</ul>", NL(0) + POS(10) + T(BULLET) + POS(17) + T("a") + NL(10) + T(BULLET) + POS(17) + T("b")},
        {"<ol start=3><li>c<li value=7>g<li>h</ol>",
         NL(0) + POS(10) + T("3") + POS(28) + T("c") + NL(10) + T("7") + POS(28) + T("g") + NL(10) + T("8") + POS(28) + T("h")},
        // a nested list starts on the line after its item's text, no empty line
        {"x<ul><li>a<ul><li>b</ul></ul>y",
         NL(0) + T("x") + NL(0) + NL(10) + T(BULLET) + POS(17) + T("a") + NL(27) + T(BULLET) + POS(34) + T("b") + NL(0) + NL(0) + T("y")},
    });
}

TEST(ModernRender, ListMarkersAndDeepIndents) {
    ExpectCases({
        // an item that shows nothing draws no marker; its named place stays
        {"<ul><li></li><li><span hidden>x</span></li><li id=n><input></li><li>a</ul>",
         NL(0) + POS(10) + A("n", "") + T(BULLET) + POS(17) + T("a")},
        // a block that opens an item starts on the marker's line, and so does
        // a list that opens one
        {"<ul><li><p>one</p><li><div>two</div></ul>",
         NL(0) + POS(10) + T(BULLET) + POS(17) + T("one") + NL(0) + NL(10) + T(BULLET) + POS(17) + T("two")},
        {"<ul><li><ul><li>in</ul></ul>",
         NL(0) + POS(10) + T(BULLET) + POS(17) + POS(27) + T(BULLET) + POS(34) + T("in")},
        // a table in an item begins below the marker
        {"<ul><li><table><tr><td>c</table></ul>", NL(0) + POS(10) + T(BULLET) + POS(17) + NL(17) + T("c")},
        // definitions and quotes indent no further than 60 pixels
        {"<dl><dd><dl><dd><dl><dd><dl><dd><dl><dd><dl><dd><blockquote>deep text here that wraps around the line",
         NL(0) + POS(60) + T("deep text here that") + NL(60) + T("wraps around the line")},
    });
}

TEST(ModernRender, LongWordsBreakAtTheirJoints) {
    ExpectCases({
        // after "_", ".", "/", "-", ":", "," or ")", at the last that fits
        {"<p>ERR_CRYPTO_HASH_DIGEST_NO_UTF16_ERR_CRYPTO_HASH",
         NL(0) + T("ERR_CRYPTO_HASH_DIGEST_NO_") + NL(0) + T("UTF16_ERR_CRYPTO_HASH")},
        {"<p>filehandle.appendFile(data[,options])filehandle.appendFile(data[,",
         NL(0) + T("filehandle.appendFile(data[,options])") + NL(0) + T("filehandle.appendFile(data[,")},
        // else before "(" or "[", else between a lower-case and an upper-case letter
        {"<p>wwwwwwwwwwwwwww[ab]wwwwwwwwwwwwwww", NL(0) + T("wwwwwwwwwwwwwww") + NL(0) + T("[ab]wwwwwwwwwwwwwww")},
        {"<p>x getElementsByTagNameNSgetElementsByTagNameNS",
         NL(0) + T("x") + NL(0) + T("getElementsByTagNameNSget") + NL(0) + T("ElementsByTagNameNS")},
        // a stand-in ("->" for an arrow) is never broken, in the flow or at the edge
        {"<p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaa &rarr; b", NL(0) + T("aaaaaaaaaaaaaaaaaaaaaaaaaaaaa ->") + NL(0) + T("b")},
        {"<p>wwwwwwwwwwwwwwwwwwwwwwwwww&rarr;www", NL(0) + T("wwwwwwwwwwwwwwwwwwwwwwwwww") + NL(0) + T("->www")},
    });
}

TEST(ModernRender, LinksAndNamedPlaces) {
    TempDir dir;
    WriteFile(dir / "page.html", "x");
    WriteFile(dir / "b.html", "x");
    CommonListings listings;
    ASSERT_TRUE(ChangeDirectory(listings, dir.path()));
    CrossLinkReset(testLinks);
    CrossLinkRegisterLink(testLinks, LinkContext(), "page.html");
    ExpectCases({
        // unquoted and single-quoted values are followed; "&amp;" is decoded
        {"<a href=b.html>u</a> <a href='B.HTML#k'>s</a>",
         NL(0) + A("", "b.html") + T("u") + A("", "") + T(" ") + A("", "B.HTML#k") + T("s") + A("", "")},
        // a place in the page itself: written as the page's own reference
        {"<a href=\"#top\">t</a>", NL(0) + A("", "page.html#top") + T("t") + A("", "")},
        // refused: queries, "&", other schemes, no page extension, missing
        {"<a href=\"b.html?x\">q</a><a href=\"b.html&amp;y\">r</a><a href=\"https://e.org/a.html\">e</a>"
         "<a href=\"b.txt\">t</a><a href=\"javascript:x.html\">j</a>",
         NL(0) + T("qretj")},
        // ids on any element and names on anchors, before the content
        {"<h2 id=\"s1\">Head</h2><span id=in>w</span><a name=\"n\" href=\"b.html\">l</a>",
         NL(0) + A("s1", "") + F(1) + T("Head") + NL(0) + NL(0) + A("in", "") + F(0) + T("w") + A("n", "b.html") + T("l") + A("", "")},
        // "./" and "dir/.." are resolved before the page is registered
        {"<a href=\"./sub/../b.html\">r</a>", NL(0) + A("", "b.html") + T("r") + A("", "")},
    });
    CrossLinkReset(testLinks);
    ASSERT_TRUE(ChangeDirectory(listings, SOURCE_DIR));
}

TEST(ModernRender, ImagesAreInlineText) {
    ExpectCases({
        {"a<img alt=\"one two\">b<img src=x>c<img alt=\"\">", NL(0) + T("a[one two]bc[]")},
        // "image" is a label like any other
        {"a<img alt=image>b", NL(0) + T("a[image]b")},
        // the label wraps like text
        {"<p>wwwwwwwwwwwwwwwwwwwwwww <img alt=\"label\"></p>", NL(0) + T("wwwwwwwwwwwwwwwwwwwwwww") + NL(0) + T("[label]")},
    });
    CaptureStdout quiet;
    std::string off = RenderModern("a<img alt=x>b", false);
    quiet.Finish();
    EXPECT_EQ(Dump(NL(0) + T("ab") + EOT), Dump(off));
}

TEST(ModernRender, PreformattedText) {
    ExpectCases({
        // the first line break is dropped; runs stand at 5 pixels a column;
        // a tab goes to the next eighth column; empty lines stay
        {"<pre>\na  b\n\tt\n\n\nx</pre>after",
         NL(0) + T("a") + POS(15) + T("b") + NL(0) + POS(40) + T("t") + NL(0) + T(" ") + NL(0) + T(" ") + NL(0) + T("x") + NL(0) + T("after")},
        // a run that would start left of the pen starts a space after it
        {"<pre>WWW x</pre>", NL(0) + T("WWW") + POS(26) + T("x")},
        // wrapped before the run that does not fit, continued 10 pixels right
        // with its columns counted from the wrap
        {"<pre>aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd e</pre>",
         NL(0) + T("aaaaaaaaaa") + POS(55) + T("bbbbbbbbbb") + POS(110) + T("cccccccccc") + NL(10) + T("dddddddddd") + POS(65) + T("e")},
        // a line's first run that starts too far right goes on where a
        // wrapped line would, on the same line
        {"<pre>                              array\n x</pre>", NL(0) + POS(10) + T("array") + NL(0) + POS(5) + T("x")},
        // a run wider than the room is cut after its last character that fits
        {"<pre>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</pre>",
         NL(0) + T("xxxxxxxxxxxxxxxxxxxxxxxxxx") + NL(10) + T("xxxxxxxxxxxxxxxxxxxxxxxxx") + NL(10) + T("xx")},
        // a block inside begins its lines at column 0 again
        {"<pre>0123456789<p>x</pre>", NL(0) + T("0123456789") + NL(0) + NL(0) + T("x")},
        {"<pre>a<li>x</pre>", NL(0) + T("a") + NL(0) + T(BULLET) + POS(7) + T("x")},
        // code changes nothing inside; b does; links work
        {"<pre><code>c</code> <b>b</b></pre>", NL(0) + T("c") + POS(10) + F(1) + T("b")},
    });
}

TEST(ModernRender, TablesAsGrid) {
    ExpectCases({
        // header cells bold; columns 4 pixels apart; right and centred cells
        {"<table><tr><th>Name<th>Value<tr><td>a<td align=right>1<tr><td>bb<td align=center>2</table>",
         NL(0) + F(1) + T("Name") + POS(32) + T("Value") + NL(0) + F(0) + T("a") + POS(56) + T("1") + NL(0) + T("bb") + POS(44) + T("2")},
        // a spanning cell widens the last column it spans; a caption above
        {"<table><caption>Cap</caption><tr><td>a<td colspan=2>wide<tr><td>1<td>2<td>3</table>",
         NL(0) + POS(71) + F(1) + T("Cap") + NL(0) + F(0) + T("a") + POS(9) + T("wide") + NL(0) + T("1") + POS(9) + T("2") + POS(18) + T("3")},
        // a cell of two lines makes its row two lines high
        {"<table><tr><td>a<br>b<td>c</table>", NL(0) + T("a") + POS(9) + T("c") + NL(0) + T("b")},
        // in a list item, at the item's indent
        {"<ul><li>i<table><tr><td>a<td>b</table></ul>",
         NL(0) + POS(10) + T(BULLET) + POS(17) + T("i") + NL(17) + T("a") + POS(26) + T("b")},
    });
}

TEST(ModernRender, GridFitsExactlyAtTheRoomLeft) {
    // two cells of 78 pixels and the gap of 4 fill the 160 pixels exactly;
    // two pixels more ("i") and the table is stacked
    std::string cell = "WWWWWWWWWlll";  // 9 * 8 + 3 * 2 = 78
    std::string fits = "<table><tr><td>" + cell + "<td>" + cell + "</table>";
    std::string over = "<table><tr><td>" + cell + "<td>" + cell + "i</table>";
    CaptureStdout quiet;
    std::string grid = RenderModern(fits);
    std::string stacked = RenderModern(over);
    quiet.Finish();
    EXPECT_EQ(Dump(NL(0) + T(cell) + POS(82) + T(cell) + EOT), Dump(grid));
    EXPECT_EQ(Dump(NL(0) + F(1) + T(cell) + NL(10) + F(0) + T(cell + "i") + EOT), Dump(stacked));
}

TEST(ModernRender, TablesStacked) {
    ExpectCases({
        // with a header row: each cell a paragraph led by its column's header;
        // the places the header row names stand before the first row
        {"<table><thead><tr><th id=h>Alpha beta<th>Gamma delta</thead>"
         "<tr><td>one two three four five six<td>seven eight nine ten eleven<tr><td><td>last</table>",
         NL(0) + A("h", "") + F(1) + T("Alpha beta:") + F(0) + T(" one two three four five") + NL(0) + T("six") +
             NL(0) + F(1) + T("Gamma delta:") + F(0) + T(" seven eight nine ten") + NL(0) + T("eleven") +
             NL(0) + NL(0) + F(1) + T("Gamma delta:") + F(0) + T(" last")},
        // hidden content of a header cell (by element or by attribute) is no
        // part of its column's name
        {"<table><tr><th>Name<span hidden> SECRET</span><th>Size<script>s</script>"
         "<tr><td>one two three four five six seven eight nine ten<td>8</table>",
         NL(0) + F(1) + T("Name:") + F(0) + T(" one two three four five six") + NL(0) + T("seven eight nine ten") + NL(0) +
             F(1) + T("Size:") + F(0) + T(" 8")},
        // without: the first cell is the row's title, the others indented
        {"<table><tr><td>Title cell<td>second cell text that is long enough to not fit at all in grid<td>third</table>",
         NL(0) + F(1) + T("Title cell") + NL(10) + F(0) + T("second cell text that is long enough") + NL(10) +
             T("to not fit at all in grid") + NL(10) + T("third")},
        // one column: read down its rows, the header cell drawn once
        {"<table><thead><tr><th>Op</thead><tr><td>one two three four five six seven eight nine ten<tr><td>y</table>",
         NL(0) + F(1) + T("Op") + NL(0) + NL(0) + F(0) + T("one two three four five six seven eight") + NL(0) +
             T("nine ten") + NL(0) + NL(0) + T("y")},
        // a table inside a cell is stacked within the cell, and so is its table
        {"<table><tr><td>outer<table><tr><td>in1<td>in2</table><td>x</table>",
         NL(0) + F(1) + T("outer") + NL(0) + T("in1") + NL(10) + T("in2") + NL(10) + F(0) + T("x")},
    });
}

TEST(ModernRender, EveryLineOfPreAndEveryRowStartsALine) {
    // a page of several of each: the stream holds a line per pre line and per row
    std::string page = "<pre>one\ntwo\n\nfour</pre><table><tr><td>r1<tr><td>r2<tr><td>r3</table>";
    CaptureStdout quiet;
    std::string stream = RenderModern(page);
    quiet.Finish();
    int lines = 0;
    for (const unsigned char* item = reinterpret_cast<const unsigned char*>(stream.data()); item != nullptr;
         item = NextItem(item, reinterpret_cast<const unsigned char*>(stream.data()) + stream.size()))
        if (*item == ITEM_NEWLINE) ++lines;
    EXPECT_EQ(7, lines);
}

TEST(ModernRender, DeepNestingStaysOnTheScreenAndCostsLittle) {
    // forty nested lists: the text stops at 60 pixels, 100 pixels of room,
    // and the bullets of the deeper levels stand beside it
    std::string lists;
    for (int i = 0; i < 40; ++i) lists += "<ul><li>";
    CaptureStdout quiet;
    std::string stream = RenderModern(lists + "deep");
    quiet.Finish();
    EXPECT_NE(std::string::npos, stream.find(T(BULLET) + POS(60) + T("deep"))) << Hex(stream);
    for (size_t at = stream.find(ITEM_POSITION); at != std::string::npos; at = stream.find(ITEM_POSITION, at + 2))
        EXPECT_LE(static_cast<unsigned char>(stream[at + 1]), 60) << at;

    // three thousand nested tables: each is laid out from its range of the
    // one gathered table, and past sixteen levels they are read as text
    std::string tables;
    for (int i = 0; i < 3000; ++i) tables += "<table><tr><td>";
    CaptureStdout quiet2;
    stream = RenderModern(tables + "deep");
    quiet2.Finish();
    EXPECT_NE(std::string::npos, stream.find(T("deep"))) << Hex(stream.substr(0, 200));

    // a run of 300,000 characters, preformatted or not, is cut into lines in
    // one pass, every character kept
    for (const char* element : {"pre", "p"}) {
        std::string run(300000, 'x');
        CaptureStdout quiet3;
        stream = RenderModern(std::string("<") + element + ">" + run);
        quiet3.Finish();
        EXPECT_EQ(300000, std::count(stream.begin(), stream.end(), 'x')) << element;
        EXPECT_GT(std::count(stream.begin(), stream.end(), static_cast<char>(ITEM_NEWLINE)), 11000) << element;
    }

    // fifty thousand levels of blocks, lists, styles or tables cost time in
    // proportion to the levels (no tag looks through the open elements), and
    // every level's text is kept
    for (const char* level : {"<div>x", "<ul><li>x", "<b>x", "<table><tr><td>x"}) {
        std::string page;
        for (int i = 0; i < 50000; ++i) page += level;
        auto start = std::chrono::steady_clock::now();
        CaptureStdout quiet4;
        stream = RenderModern(page);
        quiet4.Finish();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(50000, std::count(stream.begin(), stream.end(), 'x')) << level;
        EXPECT_LT(seconds, 8.0) << level;
    }
}
