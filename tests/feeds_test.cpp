// feeds_test.cpp -- wirefeed's feeds: the reader over fixture feeds of each
// format and their quirks, bad feeds, fetching from a web server on the
// loopback interface, and whole runs from wfd.ini to pages and database.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "feed/feed.h"
#include "fetch/fetch.h"
#include "newstool/newstool.h"
#include "tests/news_rig.h"
#include "tests/record_reader.h"
#include "tests/test_util.h"

namespace fs = std::filesystem;

namespace {

// The trailing slash lets a fixture's name, or a subdirectory such as "variants/", be appended
// directly.
const std::string kFeeds = std::string(TEST_DATA_DIR) + "/feeds/";

// The feed is read with an empty address, as if from a file. Any fault the reader reports fails
// the calling test, but the feed is still returned so later checks can run. The caller gets the
// whole result only when it passes a pointer.
Feed ReadFixture(const std::string& name, FeedReadResult* result = nullptr) {
    Feed feed;
    FeedReadResult read = FeedRead(ReadFile(kFeeds + name), "", feed);
    if (result != nullptr) *result = read;
    EXPECT_TRUE(read.usable) << name << ": " << read.error;
    EXPECT_EQ("", read.error) << name;
    return feed;
}

// The loopback web server of tests/feed_server.py on a free port, serving
// the files of a directory; stopped when the object goes away.
class FeedServer : public LoopbackServer {
public:
    // The base class is given the server script and the directory to serve; tests form addresses
    // on the server with Url(path).
    explicit FeedServer(const std::string& directory)
        : LoopbackServer(std::string(SOURCE_DIR) + "/tests/feed_server.py", directory) {}
};

// ---- The reader ----

struct ExpectedItem {
    std::string title, link, author;
    time_t date;  // 0: none
    // Whether the reader should mark the content as HTML (contentIsHtml), not whether the text
    // contains markup.
    bool html;
    std::string contentPart;  // a piece the content holds
};

// Items are compared by position, so the reader must keep the order they have in the feed. The
// last rss2.xml item has no title, link or date and must still be kept.
TEST(FeedRead, FixtureOfEachFormat) {
    struct Case {
        std::string file, title;
        std::vector<ExpectedItem> items;
    } cases[] = {
        {"rss2.xml", "Harbour Town Weekly",
         {{"Ferry timetable changes", "http://news.example.org/2003/06/ferry.html",
           "harbourmaster@example.org (Ada Pier)", 1054633161, true, "at <b>seven</b> from"},
          {"Lighthouse open day", "http://news.example.org/2003/05/lighthouse.html", "Bo Keel", 1054285602, true,
           "Climb all 120 steps"},
          {"Quay repairs finished", "http://news.example.org/2003/06/quay.html", "", 1054818000, false,
           "no markup at all.\n\nA second"},
          {"", "", "", 0, false, "neither title nor link"}}},
        {"rss091.xml", "Caf\u00e9 Radio",
         {{"Cr\u00e8me br\u00fbl\u00e9e hour", "http://radio.example.net/show/creme.html", "", 0, false,
           "na\u00efve and slow"},
          {"Night jazz", "http://radio.example.net/show/jazz.html", "", 0, false, "Saxophones"}}},
        {"rss1.rdf", "Allotment Society",
         {{"Runner beans climbing", "http://garden.example.com/beans.html", "Marrow Committee", 1026292500, false,
           "plot seven"},
          {"Frost warning", "http://garden.example.com/frost.html", "", 1026432000, false, "seedlings"}}},
        {"atom.xml", "Stargazer's log",
         {{"Comet over the bay", "http://blog.example.com/2005/07/comet", "Vera Lens", 1122772202, true,
           "<strong>two degrees</strong>"},
          {"Clouds & more clouds", "http://blog.example.com/2005/07/clouds", "", 1122537600, false,
           "Nothing to see <again> tonight."},
          {"Meteor shower notes", "http://blog.example.com/2005/07/meteors", "", 0, true,
           "<em>forty</em>"}}},
        {"windows1252.xml", "Market \u201cPrices\u201d",
         {{"Apples at 2\u20ac a kilo \u2013 cheaper", "http://market.example.com/apples.html", "", 0, false,
           "Growers\u2019 prices fell\u2026 again."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Feed feed = ReadFixture(c.file);
        EXPECT_EQ(c.title, feed.title);
        // ASSERT rather than EXPECT so that the indexed loop below never runs past the end of
        // either list.
        ASSERT_EQ(c.items.size(), feed.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            const ExpectedItem& want = c.items[i];
            const FeedItem& got = feed.items[i];
            EXPECT_EQ(want.title, got.title) << i;
            EXPECT_EQ(want.link, got.link) << i;
            EXPECT_EQ(want.author, got.author) << i;
            // A date of 0 in the table means hasDate must be false, and the value is compared only
            // when a date is expected; dateText is printed to show what text failed to parse.
            EXPECT_EQ(want.date != 0, got.hasDate) << i;
            if (want.date != 0) { EXPECT_EQ(want.date, got.date) << i << " " << got.dateText; }
            EXPECT_EQ(want.html, got.contentIsHtml) << i;
            // Content is checked only for a piece it must hold, so the rest of the markup and
            // whitespace may vary.
            EXPECT_NE(std::string::npos, got.content.find(want.contentPart)) << i << ": " << got.content;
        }
    }
}

TEST(FeedRead, ContentPrefersTheFullTextAndKeepsItsBase) {
    Feed rss = ReadFixture("rss2.xml");
    // content:encoded wins over the description it follows
    EXPECT_EQ(std::string::npos, rss.items[1].content.find("see the"));
    Feed atom = ReadFixture("atom.xml");
    // The two entries of one Atom feed have different bases, so the base is kept for each item and
    // not once for the whole feed.
    EXPECT_EQ("http://blog.example.com/2005/07/", atom.items[0].contentBase);
    EXPECT_EQ("http://blog.example.com/", atom.items[2].contentBase);
}

// One feed in the byte orders and character sets a feed may come in.
TEST(FeedRead, Encodings) {
    // Non-ASCII letters and a euro sign, so each encoding below has characters outside ASCII to
    // get right.
    std::string title = "Gr\u00fc\u00dfe \u20ac";
    std::string body = "<rss version=\"2.0\"><channel><title>" + title +
                       "</title><item><title>x</title></item></channel></rss>";
    auto utf16 = [](const std::string& utf8, bool big, bool bom) {
        std::u16string wide = std::filesystem::path(utf8).u16string();
        std::string out = bom ? (big ? "\xfe\xff" : "\xff\xfe") : "";
        for (char16_t c : wide) {
            char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xff);
            out += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    // The last two cases carry their own single-byte title: the windows-1252 byte 0x80 must read
    // as the euro sign of the shared title, while ISO-8859-1's 0xA4 is a different character,
    // handled at the comparison below.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body},
        {"UTF-8 with BOM", "\xef\xbb\xbf" + body},
        {"UTF-16LE with BOM", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, false, true)},
        {"UTF-16BE with BOM", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, true, true)},
        {"UTF-16LE without BOM", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, false, false)},
        {"UTF-16BE without BOM", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, true, false)},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"Windows-1252\"?><rss version=\"2.0\"><channel><title>"
                         "Gr\xfc\xdf" "e \x80</title></channel></rss>"},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><rss version=\"2.0\"><channel><title>"
                       "Gr\xfc\xdf" "e \xa4</title></channel></rss>"},
    };
    for (const Case& c : cases) {
        Feed feed;
        FeedReadResult read = FeedRead(c.bytes, "", feed);
        EXPECT_TRUE(read.usable) << c.name << ": " << read.error;
        // Only the ISO-8859-1 case expects a different last character; every other case must give
        // the same title.
        EXPECT_EQ(std::string(c.name) == "ISO-8859-1" ? "Gr\u00fc\u00dfe \u00a4" : title, feed.title) << c.name;
    }
}

// Feeds in sets expat does not know are converted by ICU: declared by the
// XML declaration or by the HTTP answer, under any label browsers accept.
TEST(FeedRead, SetsReadThroughIcu) {
    const std::string russian = ReadFile(kFeeds + "windows1251.xml");
    const std::string japanese = ReadFile(kFeeds + "shift_jis.xml");
    // The declaration is cut off, so for this copy only the HTTP label can tell the reader the
    // character set.
    const std::string bareRussian = russian.substr(russian.find("<rss"));
    struct Case {
        const char* name;
        std::string bytes, contentType, title, itemTitle;
    } cases[] = {
        {"windows-1251", russian, "", "\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0433\u0430\u0432\u0430\u043d\u0438",
         "\u041f\u0430\u0440\u043e\u043c \u0443\u0445\u043e\u0434\u0438\u0442 \u0432 \u0441\u0435\u043c\u044c"},
        {"Shift_JIS", japanese, "", "\u6e2f\u306e\u4fbf\u308a", "\u6771\u4eac\u306e\u5929\u6c17"},
        {"HTTP label cp1251", bareRussian, "text/xml; charset=cp1251",
         "\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0433\u0430\u0432\u0430\u043d\u0438",
         "\u041f\u0430\u0440\u043e\u043c \u0443\u0445\u043e\u0434\u0438\u0442 \u0432 \u0441\u0435\u043c\u044c"},
        {"HTTP label over the declaration", japanese, "application/rss+xml; charset=sjis", "\u6e2f\u306e\u4fbf\u308a",
         "\u6771\u4eac\u306e\u5929\u6c17"},
    };
    for (const Case& c : cases) {
        Feed feed;
        // The content type is the fourth argument; the empty ones leave the XML declaration to
        // decide.
        FeedReadResult read = FeedRead(c.bytes, "http://a.example/", feed, c.contentType);
        EXPECT_TRUE(read.usable) << c.name << ": " << read.error;
        EXPECT_EQ("", read.error) << c.name;
        EXPECT_EQ(c.title, feed.title) << c.name;
        ASSERT_EQ(1u, feed.items.size()) << c.name;
        EXPECT_EQ(c.itemTitle, feed.items[0].title) << c.name;
    }
    // A label nobody knows is still refused by the reader.
    Feed unknown;
    // The declared label is unknown, so the reader reports an error instead of guessing the set.
    EXPECT_NE("", FeedRead("<?xml version=\"1.0\" encoding=\"x-no-such-set\"?><rss/>", "", unknown).error);
    // FeedUtf8ToHandheld turns the Cyrillic title into the Latin letters "Novosti gavani".
    EXPECT_EQ("Novosti gavani", FeedUtf8ToHandheld(ReadFixture("windows1251.xml").title));
}

// What a feed that is not all it should be gives: the items before the
// fault, and a reason.
TEST(FeedRead, BadFeeds) {
    // One complete item and an unclosed channel; each case appends its own ending to it.
    std::string head = "<rss version=\"2.0\"><channel><title>T</title><item><title>one</title></item>";
    struct Case {
        const char* name;
        std::string bytes;
        bool usable;
        size_t items;
        const char* error;  // a piece of the reason; "" for none
    } cases[] = {
        {"cut short", head + "<item><title>two</title><link>http://a.example/2", true, 2, "XML error at line 1"},
        {"unclosed tag", head + "<item><title>three<b></title></item></channel></rss>", true, 1, "mismatched tag"},
        {"undefined entity", head + "<item><title>&nbsp;</title></item></channel></rss>", true, 1,
         "undefined entity"},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><rss><channel><title>&c;&c;&c;</title></channel></rss>",
         false, 0, "declares entities"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<rss><channel><title>&x;</title></channel></rss>",
         false, 0, "declares entities"},
        {"an HTML page", "<html><head><title>Hi</title></head></html>", false, 0, "not a feed"},
        {"nothing", "", false, 0, "XML error"},
        {"binary", std::string("\x00\x01\x02garbage", 10), false, 0, "XML error"},
        {"item without title or link", head + "<item><description>d</description></item></channel></rss>", true,
         2, ""},
    };
    for (const Case& c : cases) {
        Feed feed;
        FeedReadResult read = FeedRead(c.bytes, "", feed);
        EXPECT_EQ(c.usable, read.usable) << c.name << ": " << read.error;
        EXPECT_EQ(c.items, feed.items.size()) << c.name;
        // find("") matches at position 0, so an empty expected piece passes here; the next line
        // then requires that no error was reported at all.
        EXPECT_NE(std::string::npos, read.error.find(c.error)) << c.name << ": " << read.error;
        if (std::string(c.error).empty()) { EXPECT_EQ("", read.error) << c.name; }
    }
}

TEST(FeedRead, HundredThousandItems) {
    std::string bytes = "<rss version=\"2.0\"><channel><title>Big</title>";
    // 100000 items, each with a title and a date to parse, so both item building and date parsing
    // are timed.
    for (int i = 0; i < 100000; ++i)
        bytes += "<item><title>Item " + std::to_string(i) + "</title><pubDate>Tue, 03 Jun 2003 09:39:21 GMT</pubDate></item>";
    bytes += "</channel></rss>";
    // processor time, so that a busy machine does not fail the test; a reader
    // that is quadratic in the items takes minutes, even without sanitizers
    std::clock_t start = std::clock();
    Feed feed;
    FeedReadResult read = FeedRead(bytes, "", feed);
    // clock() counts processor time; dividing the difference by CLOCKS_PER_SEC gives seconds.
    double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_TRUE(read.usable);
    ASSERT_EQ(100000u, feed.items.size());
    // The last title shows that every item arrived, and in order.
    EXPECT_EQ("Item 99999", feed.items.back().title);
#if defined(__SANITIZE_ADDRESS__)
    const double limit = 40.0;  // the sanitizers make every allocation several times dearer
#else
    // The limit is deliberately loose: the test is meant to catch a reader whose cost grows with
    // the square of the item count, not to measure speed.
    const double limit = 10.0;
#endif
    EXPECT_LT(seconds, limit);
}

// Worked from the first row: "+0200" is 7200 s earlier, 1054625961; EDT's 09:39 is 13:39 UTC,
// 14379 s after 09:39:21 UTC; "-05:00" is 18000 s later, 1054651161; and the bare date is
// midnight, 1054633161 - 34761 = 1054598400. The two-digit year "03" reads as 2003, and month 13
// is refused.
TEST(FeedHelpers, Dates) {
    struct Case {
        const char* text;
        time_t when;  // -1: not a date
    } cases[] = {
        {"Tue, 03 Jun 2003 09:39:21 GMT", 1054633161},
        {"3 Jun 2003 09:39:21 +0200", 1054625961},
        {"Tue, 03 Jun 03 09:39 EDT", 1054647540},
        {"Thu, 05 Jun 2003 08:00:00 EST", 1054818000},
        {"2003-06-03T09:39:21Z", 1054633161},
        {"2003-06-03T09:39:21.123-05:00", 1054651161},
        {"2003-06-03", 1054598400},
        {"  2003-06-03T09:39:21+00:00\n", 1054633161},
        {"yesterday", -1},
        {"", -1},
        {"2003-13-40", -1},
    };
    for (const auto& c : cases) {
        // The value is compared only when the parse succeeds, so what a failed parse leaves in
        // "when" is not checked.
        time_t when = 0;
        bool parsed = FeedParseDate(c.text, when);
        EXPECT_EQ(c.when != -1, parsed) << c.text;
        if (parsed) { EXPECT_EQ(c.when, when) << c.text; }
    }
}

TEST(FeedHelpers, UrlsResolveLikeABrowser) {
    struct Case {
        const char *base, *reference, *resolved;
    } cases[] = {
        {"http://a.example/b/c/d", "e", "http://a.example/b/c/e"},
        {"http://a.example/b/c/d", "../e", "http://a.example/b/e"},
        {"http://a.example/b/c/d", "/e", "http://a.example/e"},
        {"http://a.example/b/c/d", "//other.example/x", "http://other.example/x"},
        {"http://a.example/b/c/d?q", "?r", "http://a.example/b/c/d?r"},
        {"http://a.example", "x.html", "http://a.example/x.html"},
        {"http://a.example/b/", "HTTPS://z.example/./y/../w", "https://z.example/w"},
        {"", "relative.html", ""},
        {"http://a.example/", "file:///etc/passwd", "file:///etc/passwd"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.resolved, FeedResolveUrl(c.base, c.reference)) << c.reference;
    EXPECT_TRUE(FeedIsWebUrl("https://a.example/x"));
    EXPECT_TRUE(FeedIsWebUrl("HTTP://a.example"));
    // Schemes other than http and https are refused, and so are "http:" without "//" and a
    // relative name.
    for (const char* url : {"file:///etc/passwd", "ftp://a.example/f", "javascript:alert(1)", "http:x", "a.html", ""})
        EXPECT_FALSE(FeedIsWebUrl(url)) << url;
}

TEST(FeedHelpers, HtmlFromAFeedIsMadeSafe) {
    struct Case {
        const char *html, *safe;
    } cases[] = {
        {"<p>See <a href=\"x.html\">x</a></p>", "<p>See <a href=\"http://a.example/d/x.html\">x</a></p>"},
        {"<A HREF=../up.htm onclick='steal()'>up</A>", "<a href=\"http://a.example/up.htm\">up</a>"},
        {"<a href=\"file:///etc/passwd.htm\">f</a><img src='javascript:x'>", "<a>f</a><img>"},
        {"a<script>document.write('<b>')</script>b<style>p{}</style>c", "abc"},
        {"kept<script>never closed", "kept"},
        {"<p>cut <a href=\"x", "<p>cut &lt;a href=&quot;x"},
        {"1 < 2 <!-- note -->and 3", "1 &lt; 2 and 3"},
        {"<div hidden>shown</div><meta charset=koi8-r><title>t</title>", "<div>shown</div>"},
        {"a<iframe!x src=x.html>b</iframe>c<!doctype html>", "ac"},
        {"<a \"href=\"file:x\" x<y=1 href=ok.html>k</a>", "<a href=\"http://a.example/d/ok.html\">k</a>"},
        {"safe<script>x()</script> description", "safe description"},
        {"a<embed src=x.swf>b<frame src=f.html>c<applet>d</applet>e", "abce"},
        {"a<script src=\"x.js\"/>b", "ab"},
        {"<blink>a</blink><font color=red>b</font><o:p>c</o:p><custom-tag>d</custom-tag>", "abcd"},
        {"<img src=x.png lowsrc=\"javascript:x\" background=y.png title=\"data: 2003\">",
         "<img src=\"http://a.example/d/x.png\" title=\"data: 2003\">"},
        {"<td abbr=\" JavaScript:run()\">t</td>", "<td>t</td>"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.safe, FeedSafeHtml(c.html, "http://a.example/d/e.html")) << c.html;
    // Text becomes HTML with "&" escaped, a single newline becoming "<br>", a run of blank lines
    // becoming one paragraph break, and the final newline dropped.
    EXPECT_EQ("<p>a &amp; b<br>\nc</p>\n<p>d</p>", FeedTextAsHtml("a & b\nc\n\n\nd\n"));
    // Tags are dropped, entities decoded, and a newline with the space after it shrinks to one
    // space.
    EXPECT_EQ("Stargazer's log & more", FeedHtmlToText("Stargazer&apos;s <i>log</i>\n &amp; more"));
    // the handheld's letters kept, others transliterated, what has no place "?"
    EXPECT_EQ("Caf\xe9 \x80 \x96 yi L ?", FeedUtf8ToHandheld("Caf\u00e9 \u20ac \u2013 \u4e00 \u0141 \U0001F600"));
}

// ---- Feeds as they are written ----

// One small feed per way of writing an item's title and text, with what a
// reader must show of its first item: the title, phrases of its text (as
// the page would show them, tags dropped) and words that must not show.
struct VariantCase {
    const char* file;
    const char* title;
    // Matched against the text after tags are dropped, so each phrase must appear with exactly the
    // spacing the page would show.
    std::vector<std::string> shown;
    // Each word must be absent everywhere in the shown text, markup included.
    std::vector<std::string> hidden;
};

// A function-local static list shared by the reader test and the database test below, so a new
// fixture added here is checked both ways.
const std::vector<VariantCase>& Variants() {
    static const std::vector<VariantCase> cases = {
        {"dc_title.xml", "Example title", {"Example description"}, {}},
        {"title_over_dc_title.xml", "Example title", {"Example description"}, {"Second choice"}},
        {"dc_description.xml", "Example title", {"Example description"}, {}},
        {"content_encoded.xml", "Example title", {"Example full text"}, {"Short summary"}},
        {"xhtml_body.xml", "Example title", {"Example body text"}, {"Short summary"}},
        {"bare_body.xml", "Example title", {"Example bare body Second paragraph"}, {"Short summary"}},
        {"fullitem.xml", "Example title", {"Example full item"}, {"Short summary"}},
        {"description_markup.xml", "Example title", {"Example description Second paragraph"}, {}},
        {"title_markup.xml", "Example bold title", {"Example description"}, {}},
        {"escaped_blink.xml", "Example title", {"safe description"}, {"blink"}},
        {"double_escaped.xml", "Example title", {"Write <b> for bold & more"}, {}},
        {"script.xml", "Example title", {"safe description"}, {"never", "alert"}},
        {"dangerous.xml", "Example title", {"safe words kept here in plain sight end after"},
         {"objtext", "apptext", "ifrtext", "color", "steal", "evil", "stylesheet"}},
        {"rss1_modules.rdf", "Example title", {"Example module text"}, {"Short summary"}},
        {"atom03_escaped.xml", "Example escaped title", {"Example escaped content"}, {"Short summary"}},
        {"atom03_base64.xml", "Example title", {"Example base64 content"}, {"PHA"}},
        {"atom03_xml.xml", "Example title", {"Example inline content"}, {}},
        {"atom03_summary.xml", "Example title", {"Example plain <summary>"}, {}},
        {"atom_text.xml", "Example title", {"Example <b> text content"}, {}},
        {"atom_html.xml", "Example html title", {"Example & html content"}, {}},
        {"atom_xhtml.xml", "Example xhtml title", {"Example xhtml content"}, {"Short summary"}},
        {"atom_title_markup.xml", "Example Atom", {"Example inline summary"}, {}},
        {"xml_base.xml", "Example title", {"Example nested base", "Example outer"}, {}},
    };
    return cases;
}

// What the page of an item shows of its text.
std::string ShownText(const FeedItem& item) {
    // An empty contentBase falls back to the item's link, which is what
    // RelativeLinksResolveAgainstXmlBaseThenTheFeed expects for feeds read from files.
    std::string base = item.contentBase.empty() ? item.link : item.contentBase;
    // HTML content goes through FeedSafeHtml first and then FeedHtmlToText; plain text is shown as
    // it is.
    return item.contentIsHtml ? FeedHtmlToText(FeedSafeHtml(item.content, base)) : item.content;
}

TEST(FeedVariants, TitleAndTextOfTheFirstItem) {
    for (const VariantCase& c : Variants()) {
        SCOPED_TRACE(c.file);
        Feed feed = ReadFixture(std::string("variants/") + c.file);
        // ASSERT so that items[0] below is never read from an empty list.
        ASSERT_FALSE(feed.items.empty());
        const FeedItem& item = feed.items[0];
        EXPECT_EQ(c.title, item.title);
        std::string shown = ShownText(item);
        for (const std::string& phrase : c.shown) EXPECT_NE(std::string::npos, shown.find(phrase)) << shown;
        for (const std::string& word : c.hidden) EXPECT_EQ(std::string::npos, shown.find(word)) << shown;
    }
}

TEST(FeedVariants, WhatTheOtherFieldsSay) {
    Feed dc = ReadFixture("variants/dc_description.xml");
    EXPECT_EQ("Ann Author", dc.items[0].author);
    // The same instant as "Tue, 03 Jun 2003 09:39:21 GMT" in the Dates test.
    EXPECT_EQ(1054633161, dc.items[0].date);
    Feed atom03 = ReadFixture("variants/atom03_escaped.xml");
    EXPECT_EQ("Variant", atom03.title);
    EXPECT_EQ("http://variant.example/1", atom03.items[0].link);
    EXPECT_EQ(1073037600, atom03.items[0].date);
    EXPECT_EQ("Ann Author", ReadFixture("variants/atom03_xml.xml").items[0].author);
    // the div that wraps Atom's xhtml is no part of the content
    EXPECT_EQ("<p>Example xhtml content</p>", ReadFixture("variants/atom_xhtml.xml").items[0].content);
    // markup written into a description is HTML, its links resolved later
    Feed markup = ReadFixture("variants/description_markup.xml");
    EXPECT_TRUE(markup.items[0].contentIsHtml);
    // The description's relative link is resolved against the item's link when it passes through
    // FeedSafeHtml.
    EXPECT_NE(std::string::npos, FeedSafeHtml(markup.items[0].content, markup.items[0].link)
                                     .find("href=\"http://variant.example/2003/more.html\""));
}

// xml:base on any ancestor, nested and relative, and the feed's own address
// after it.
TEST(FeedVariants, RelativeLinksResolveAgainstXmlBaseThenTheFeed) {
    Feed feed = ReadFixture("variants/xml_base.xml");
    std::string html = FeedSafeHtml(feed.items[0].content, feed.items[0].contentBase);
    EXPECT_NE(std::string::npos, html.find("<a href=\"http://variant.example/a/b/c/d.html\">nested</a>")) << html;
    EXPECT_NE(std::string::npos, html.find("<img src=\"http://variant.example/a/b/c/pic.png\" alt=\"pic\">")) << html;
    EXPECT_NE(std::string::npos, html.find("<a href=\"http://variant.example/a/b/e.html\">outer</a>")) << html;
    // without xml:base, a fetched feed's links lead where the feed came from
    std::string bytes = "<rss><channel><item><title>t</title><link>http://other.example/item</link>"
                        "<description>&lt;a href=\"x.html\"&gt;x&lt;/a&gt;</description></item></channel></rss>";
    Feed fetched;
    // The feed's address is an http address, so it becomes the content base even though the item
    // has a link of its own.
    FeedRead(bytes, "http://feeds.example/news/rss.xml", fetched);
    EXPECT_EQ("http://feeds.example/news/rss.xml", fetched.items[0].contentBase);
    // a feed read from a file has no address for them: the item's link stands in
    Feed local;
    // "news/rss.xml" is not a web address, so no base is recorded and ShownText falls back to the
    // item's link.
    FeedRead(bytes, "news/rss.xml", local);
    EXPECT_EQ("", local.items[0].contentBase);
}

// The charset of an HTTP Content-Type wins over the XML declaration; a byte
// order mark wins over both; one the reader does not know is passed over.
TEST(FeedVariants, HttpCharset) {
    // The declaration says utf-8 but the title holds the single byte 0xE9, so only a label naming
    // another set reads it correctly.
    std::string latin = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><title>Caf\xe9</title></channel></rss>";
    struct Case {
        const char* name;
        std::string bytes, contentType, title;
    } cases[] = {
        {"charset wins", latin, "text/xml; charset=ISO-8859-1", "Caf\u00e9"},
        {"quoted", latin, "application/rss+xml;charset=\"windows-1252\"", "Caf\u00e9"},
        {"byte order mark wins", "\xef\xbb\xbf<rss><channel><title>Caf\u00e9</title></channel></rss>",
         "text/xml; charset=iso-8859-1", "Caf\u00e9"},
        {"declaration without charset", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><rss><channel><title>Caf\xe9"
                                        "</title></channel></rss>", "text/xml", "Caf\u00e9"},
        {"unknown charset", "<rss><channel><title>Caf\u00e9</title></channel></rss>", "text/xml; charset=x-unknown",
         "Caf\u00e9"},
    };
    for (const Case& c : cases) {
        Feed feed;
        FeedReadResult read = FeedRead(c.bytes, "http://a.example/", feed, c.contentType);
        EXPECT_TRUE(read.usable) << c.name << ": " << read.error;
        EXPECT_EQ(c.title, feed.title) << c.name;
    }
    Feed wrong;
    EXPECT_NE("", FeedRead(latin, "http://a.example/", wrong).error);  // as UTF-8 it is broken
    // The parameter name is matched without case, spaces around "=" are trimmed, the value is
    // lowercased, and it stops at the next ";".
    EXPECT_EQ("iso-8859-1", FetchContentTypeCharset("text/xml; Charset = ISO-8859-1 ; x=y"));
    EXPECT_EQ("", FetchContentTypeCharset("text/xml"));
    // The newline inside the Base64 text is skipped: "aGVs" and "bG8=" decode to "hel" and "lo".
    EXPECT_EQ("hello", FeedDecodeBase64("aGVs\nbG8="));
}

// ---- Fetching ----

class FetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file is copied after the server has started, which is enough because the server
        // reads files only when they are asked for.
        fs::copy_file(kFeeds + "rss2.xml", files / "rss2.xml");
        ASSERT_TRUE(server.Running()) << "python3 could not start the test server";
        // Settings are reset to the defaults for each test, with the cache kept inside this test's
        // own temporary directory.
        settings = FetchDefaultSettings();
        settings.cacheDirectory = cache / "fetch";
    }
    // Members are built in the order declared, so files exists before server is given its path;
    // they are destroyed in reverse, so the server stops before the directories are removed.
    TempDir files;
    TempDir cache;
    FeedServer server{files.path()};
    FetchSettings settings;
};

TEST_F(FetchTest, FailuresNameTheirReason) {
    // Together with the 4-second check below, this makes the slow answer fail through the total
    // time limit rather than by waiting for the answer to finish.
    settings.totalMilliseconds = 1500;  // the slow answer takes 4 s
    struct Case {
        const char *path, *error;
    } cases[] = {
        {"/loop", "redirects"},
        {"/to-file", "Unsupported protocol"},
        {"/missing", "HTTP status 404"},
        {"/broken", "HTTP status 500"},
        {"/slow", "Timeout"},
        {"/huge", "larger than 10 MB"},
    };
    // Each path must fail with its own reason; only a piece of the error text is matched.
    for (const auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        FetchResult result = FetchGet(settings, server.Url(c.path));
        EXPECT_FALSE(result.ok) << c.path;
        EXPECT_NE(std::string::npos, result.error.find(c.error)) << c.path << ": " << result.error;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.path;
    }
    // A file URL is refused outright, with no body read.
    FetchResult refused = FetchGet(settings, "file:///etc/passwd");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ("", refused.body);
    // Nothing listens on port 1, so the connection itself fails.
    EXPECT_FALSE(FetchGet(settings, "http://127.0.0.1:1/").ok);
}

TEST_F(FetchTest, RedirectsCompressionAndUserAgent) {
    // /to-feed redirects to the fixture; finalUrl is the address the body actually came from.
    FetchResult moved = FetchGet(settings, server.Url("/to-feed"));
    ASSERT_TRUE(moved.ok) << moved.error;
    EXPECT_EQ(ReadFile(kFeeds + "rss2.xml"), moved.body);
    EXPECT_EQ(server.Url("/files/rss2.xml"), moved.finalUrl);

    // The body is checked after decompression, as plain text.
    FetchResult packed = FetchGet(settings, server.Url("/gzip"));
    ASSERT_TRUE(packed.ok) << packed.error;
    EXPECT_NE(std::string::npos, packed.body.find("<title>Packed feed</title>"));

    FetchResult agent = FetchGet(settings, server.Url("/agent"));
    // The server answers /agent with the request's user agent in a feed title, so this checks the
    // version sent in the header.
    EXPECT_NE(std::string::npos, agent.body.find("<title>wirefeed/" WIREFEED_TEST_VERSION "</title>")) << agent.body;
}

// At most five redirects are followed: a chain of exactly five reaches the
// feed, a sixth is refused.
TEST_F(FetchTest, RedirectChainOfFiveIsFollowedAndSixIsRefused) {
    FetchResult five = FetchGet(settings, server.Url("/chain/5"));
    ASSERT_TRUE(five.ok) << five.error;
    EXPECT_EQ(ReadFile(kFeeds + "rss2.xml"), five.body);
    FetchResult six = FetchGet(settings, server.Url("/chain/6"));
    EXPECT_FALSE(six.ok);
    EXPECT_NE(std::string::npos, six.error.find("redirects")) << six.error;
}

TEST_F(FetchTest, UnchangedFeedComesFromTheCache) {
    std::string url = server.Url("/files/rss2.xml");
    FetchResult first = FetchGet(settings, url);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.fromCache);
    // The second fetch of an unchanged file is answered from the cache with the same body.
    FetchResult second = FetchGet(settings, url);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(first.body, second.body);

    // Once the served file changes, the next fetch is no longer from the cache and carries the new
    // body.
    WriteFile(files / "rss2.xml", "<rss version=\"2.0\"><channel><title>New</title></channel></rss>");
    FetchResult changed = FetchGet(settings, url);
    ASSERT_TRUE(changed.ok);
    EXPECT_FALSE(changed.fromCache);
    EXPECT_NE(std::string::npos, changed.body.find("New"));
    // only the cache directory was written to
    for (const auto& entry : fs::recursive_directory_iterator(cache.path()))
        EXPECT_TRUE(entry.path().string().starts_with(cache / "fetch")) << entry.path();
}

// Many at once go through the cache as one does: each answer once, in its
// own slot; unchanged ones come back from the cache the next time.
TEST_F(FetchTest, ManyAtOnceThroughTheCache) {
    WriteFile(files / "a.html", "<p>A</p>");
    const std::vector<std::string> urls = {server.Url("/files/a.html"), server.Url("/missing"),
                                           server.Url("/files/rss2.xml")};
    for (int round = 0; round < 2; ++round) {
        std::vector<FetchResult> results(urls.size());
        std::vector<int> calls(urls.size(), 0);
        // The callback gets each URL's index and result; the result is moved into its slot, and
        // calls counts every delivery. The last callback returns false on every call.
        FetchGetMany(
            settings, FetchMany(), urls,
            [&](size_t i, FetchResult& result) {
                ++calls[i];
                results[i] = std::move(result);
            },
            [] { return false; });
        // Exactly one answer per URL in each round, even for the one that fails.
        EXPECT_EQ(std::vector<int>({1, 1, 1}), calls);
        ASSERT_TRUE(results[0].ok) << results[0].error;
        EXPECT_EQ("<p>A</p>", results[0].body);
        // The first round fills the cache and the second reads from it; the 404 answer has only
        // its error checked.
        EXPECT_EQ(round == 1, results[0].fromCache);
        EXPECT_EQ("HTTP status 404", results[1].error);
        EXPECT_EQ(ReadFile(kFeeds + "rss2.xml"), results[2].body);
        EXPECT_EQ(round == 1, results[2].fromCache);
    }
}

// The answer's Content-Type and Content-Location come back with the body,
// also when the body comes from the cache.
TEST_F(FetchTest, TypeAndLocationOfTheAnswer) {
    // The file declares utf-8 but holds a Latin-1 byte; the /latin1/ path serves it with an
    // ISO-8859-1 content type.
    WriteFile(files / "latin.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><title>Caf\xe9</title>"
                                   "</channel></rss>");
    for (int round = 0; round < 2; ++round) {
        FetchResult latin = FetchGet(settings, server.Url("/latin1/latin.xml"));
        ASSERT_TRUE(latin.ok) << latin.error;
        // The second round comes from the cache and must still bring back the content type, since
        // the reader needs it to decode the title.
        EXPECT_EQ(round == 1, latin.fromCache);
        EXPECT_EQ("text/xml; charset=iso-8859-1", latin.contentType);
        Feed feed;
        EXPECT_EQ("", FeedRead(latin.body, latin.finalUrl, feed, latin.contentType).error);
        EXPECT_EQ("Caf\u00e9", feed.title);
    }
    FetchResult located = FetchGet(settings, server.Url("/located/latin.xml"));
    // Content-Location comes back exactly as the server sent it, a path not yet resolved against
    // the request's address.
    EXPECT_EQ("/elsewhere/deep/feed.xml", located.contentLocation);
}

TEST(FetchFile, LocalFilesHaveTheSameLimit) {
    TempDir dir;
    WriteFile(dir / "big.xml", std::string(2000, 'x'));
    FetchSettings settings = FetchDefaultSettings();
    // A 2000-byte file against a limit of 1000 bytes; the error names the limit itself, not the
    // file's size.
    settings.maxBytes = 1000;
    CommonListings listings;
    FetchResult big = FetchReadFile(listings, settings, dir / "big.xml");
    EXPECT_FALSE(big.ok);
    EXPECT_EQ("the file is larger than 1000 bytes", big.error);
    // A missing file is a failure too, not an empty body.
    EXPECT_FALSE(FetchReadFile(listings, settings, dir / "none.xml").ok);
}

// ---- Whole runs ----

const std::string kIndexOpening = "<html>\n<center>\n<h1>PointCast News</h1>\n<p>\n<br>\n<center>\n";
const std::string kIndexClosing = "</center>\n</html>\n";
// Every page the run writes begins with this prefix, followed by its title.
const std::string kPageStart = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";

// The same five fixtures that the format test reads, copied by name into a directory.
void CopyFixtures(const std::string& directory) {
    for (const char* name : {"rss2.xml", "rss091.xml", "rss1.rdf", "atom.xml", "windows1252.xml"})
        fs::copy_file(kFeeds + name, directory + "/" + name);
}

TEST(WirefeedFeeds, PagesOfThreeFeedsByteForByte) {
    NewsRig rig;
    CopyFixtures(rig.work);
    // Only the first feed has a name given in quotes, and the index uses it; the other two use the
    // feed's own title.
    RunResult result = rig.Run("cache fcache\noutput news\nfeed rss2.xml \"Harbour\"\nfeed atom.xml\n"
                               "feed \"rss1.rdf\"\n");
    EXPECT_EQ(0, result.status);
    // The banner, a line and an item count for each feed, then the converter run on the command
    // file the program wrote.
    EXPECT_EQ("\nNewsloom version 1.17 (beta) 32-bit by Arno Quist\n\n"
              "Feed 'rss2.xml' ...\n4 of 4 items\n"
              "Feed 'atom.xml' ...\n3 of 3 items\n"
              "Feed 'rss1.rdf' ...\n2 of 2 items\n"
              "Executing 'leafconv @\"" + rig.work + "/parser.wfd\"' ...\n",
              result.output);
    EXPECT_EQ("output " + rig.work + "/news\ndocument \"wfdindex.htm\" \"PointCast News\"\n\n", rig.Snap("parser.wfd"));
    EXPECT_EQ(kIndexOpening +
                  "<a href=\"wfdfeed1.htm\">Harbour</a><p>\n"
                  "<a href=\"wfdfeed2.htm\">Stargazer's log</a><p>\n"
                  "<a href=\"wfdfeed3.htm\">Allotment Society</a><p>\n" + kIndexClosing,
              rig.Snap("wfdindex.htm"));
    // Items are listed newest first with their dates in UTC, the undated one last, and the item
    // pages are numbered in that order, so wfdfeed1_1 is the newest item.
    EXPECT_EQ(kPageStart + "Harbour</title></head>\n<body>\n<h1>Harbour</h1>\n<ul>\n"
              "<li><a href=\"wfdfeed1_1.htm\">Quay repairs finished</a> (2003-06-05 13:00 UTC)</li>\n"
              "<li><a href=\"wfdfeed1_2.htm\">Ferry timetable changes</a> (2003-06-03 09:39 UTC)</li>\n"
              "<li><a href=\"wfdfeed1_3.htm\">Lighthouse open day</a> (2003-05-30 09:06 UTC)</li>\n"
              "<li><a href=\"wfdfeed1_4.htm\">(untitled)</a></li>\n"
              "</ul>\n</body></html>\n",
              rig.Snap("wfdfeed1.htm"));
    // Relative links in the item are resolved against its base, a link to a non-web address keeps
    // only "<a>", and the page ends with the article's address as text.
    EXPECT_EQ(kPageStart + "Lighthouse open day</title></head>\n<body>\n<h1>Lighthouse open day</h1>\n"
              "<p>2003-05-30 09:06 UTC, Bo Keel</p>\n"
              "<p>Climb all 120 steps of the <a href=\"http://news.example.org/2003/tower.html\">tower</a>; "
              "the lantern room opens at noon.</p><img src=\"http://news.example.org/2003/05/pics/lamp.png\" "
              "alt=\"lamp\"><a>local</a>\n"
              "<p>Read the article: http://news.example.org/2003/05/lighthouse.html</p>\n</body></html>\n",
              rig.Snap("wfdfeed1_3.htm"));
    EXPECT_EQ(kPageStart + "Quay repairs finished</title></head>\n<body>\n<h1>Quay repairs finished</h1>\n"
              "<p>2003-06-05 13:00 UTC</p>\n<p>Plain words only, no markup at all.</p>\n"
              "<p>A second paragraph follows.</p>\n"
              "<p>Read the article: http://news.example.org/2003/06/quay.html</p>\n</body></html>\n",
              rig.Snap("wfdfeed1_1.htm"));
    // An item with no link gets no "Read the article" line, and one with no date gets no date
    // line.
    EXPECT_EQ(kPageStart + "(untitled)</title></head>\n<body>\n<h1>(untitled)</h1>\n"
              "<p>An item with neither title nor link nor date.</p>\n</body></html>\n",
              rig.Snap("wfdfeed1_4.htm"));
    EXPECT_NE(std::string::npos, rig.Snap("wfdfeed2_1.htm").find(
        "<p>The tail stretched <strong>two degrees</strong>; see the "
        "<a href=\"http://blog.example.com/2005/07/comet-photo.html\">photo page</a>.</p>"));
    // everything written was removed again; the fixtures stay
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(rig.work)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"atom.xml", "rss091.xml", "rss1.rdf", "rss2.xml", "wfd.ini",
                                        "windows1252.xml"}),
              left);
}

// Every feed that fails is reported with its reason, and the run still exits with status 0. The
// cut feed keeps its one item and is the only damaged feed to reach the index.
TEST(WirefeedFeeds, FailedFeedsAreReportedAndTheRunGoesOn) {
    NewsRig rig;
    CopyFixtures(rig.work);
    TempDir served;
    fs::copy_file(kFeeds + "rss1.rdf", served / "garden.rdf");
    FeedServer server(served.path());
    ASSERT_TRUE(server.Running()) << "python3 could not start the test server";
    WriteFile(rig.work + "/page.html", "<html><body>not a feed</body></html>");
    WriteFile(rig.work + "/cut.xml", "<rss><channel><title>Cut</title><item><title>kept</title></item><item>");
    RunResult result = rig.Run("cache fcache\n"
                               "feed " + server.Url("/files/garden.rdf") + " \"Served\"\n"
                               "feed " + server.Url("/missing") + "\n"
                               "feed " + server.Url("/loop") + "\n"
                               "feed ftp://127.0.0.1/feed.xml\n"
                               "feed none.xml\n"
                               "feed page.html\n"
                               "feed cut.xml\n");
    EXPECT_EQ(0, result.status);
    // Each expected line is looked for anywhere in the output, so the order of the reports is not
    // checked.
    for (const std::string& line : {
             "Feed '" + server.Url("/missing") + "' skipped: HTTP status 404\n",
             "Feed '" + server.Url("/loop") + "' skipped: Number of redirects hit maximum amount\n",
             std::string("Feed 'ftp://127.0.0.1/feed.xml' skipped: only http and https URLs are fetched\n"),
             std::string("Feed 'none.xml' skipped: No such file or directory\n"),
             std::string("Feed 'page.html' skipped: not a feed (its first element is <html>)\n"),
             std::string("Feed 'cut.xml': XML error at line 1: no element found; the 1 item before it is kept\n1 of 1 item\n"),
         })
        EXPECT_NE(std::string::npos, result.output.find(line)) << line << result.output;
    EXPECT_EQ(kIndexOpening + "<a href=\"wfdfeed1.htm\">Served</a><p>\n<a href=\"wfdfeed2.htm\">Cut</a><p>\n" +
                  kIndexClosing,
              rig.Snap("wfdindex.htm"));
    // the fetched feed went to the cache named in wfd.ini, and nowhere else
    EXPECT_TRUE(fs::is_directory(rig.work + "/fcache"));
    EXPECT_FALSE(fs::exists(rig.root / "home"));
}

TEST(WirefeedFeeds, DaysAdmitsRecentAndUndatedItems) {
    NewsRig rig;
    // Formats a time as an ISO 8601 UTC timestamp, which is what the Atom updated element holds.
    auto stamp = [](time_t when) {
        char text[32];
        struct tm parts;
        gmtime_r(&when, &parts);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return std::string(text);
    };
    time_t now = std::time(nullptr);
    // One item ten days old, one with no date, and one a minute old.
    WriteFile(rig.work + "/dated.xml",
              "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>D</title>"
              "<entry><title>old</title><updated>" + stamp(now - 10 * 86400) + "</updated></entry>"
              "<entry><title>undated</title></entry>"
              "<entry><title>new</title><updated>" + stamp(now - 60) + "</updated></entry></feed>");
    // "days 2" stands between the two lines for the same feed, so only the second reading is
    // limited to the last two days.
    rig.Run("feed dated.xml\ndays 2\nfeed dated.xml\n");
    EXPECT_NE(std::string::npos, rig.Snap("wfdfeed1.htm").find("old"));
    std::string recent = rig.Snap("wfdfeed2.htm");
    EXPECT_EQ(std::string::npos, recent.find("old"));
    // The undated item is kept, but it comes after the dated new one.
    EXPECT_LT(recent.find(">new<"), recent.find(">undated<"));
}

// "-q" asks about each item of a feed, newest first, as about a cache's.
TEST(WirefeedFeeds, QueryAsksAboutEachItem) {
    NewsRig rig;
    WriteFile(rig.work + "/f.xml", "<rss><channel><title>F</title><item><title>First</title></item>"
                                   "<item><title>Second</title></item><item><title>Third</title></item>"
                                   "</channel></rss>");
    // The answers are "y" for First and "no" for Second; the input then ends, and Third, which
    // gets no answer, is left out too.
    RunResult result = rig.Run("feed f.xml\n", {"-q"}, "y\nno\n");
    EXPECT_EQ(0, result.status);
    EXPECT_NE(std::string::npos, result.output.find("First ? Second ? Third ? 1 of 3 items\n")) << result.output;
    std::string page = rig.Snap("wfdfeed1.htm");
    EXPECT_NE(std::string::npos, page.find(">First<"));
    EXPECT_EQ(std::string::npos, page.find(">Second<"));
    EXPECT_EQ(std::string::npos, page.find(">Third<"));
}

TEST(WirefeedFeeds, FeedWordsStayCategoryLines) {
    NewsRig rig;
    RunResult result = rig.Run("feeds \"Feeds\"\ncached \"Cached\"\n");
    // As the output shows, these words are not feed lines: each is taken as a directory to change
    // into.
    EXPECT_NE(std::string::npos, result.output.find("Failed to change directory to 'feeds'"));
    EXPECT_NE(std::string::npos, result.output.find("Failed to change directory to 'cached'"));
}

// A fetched feed's relative links lead where its Content-Location says it is.
TEST(WirefeedFeeds, ContentLocationIsTheFeedsAddress) {
    NewsRig rig;
    TempDir served;
    WriteFile(served / "rel.xml", "<rss><channel><title>R</title><item><title>T</title>"
                                  "<description>&lt;a href=\"x.html\"&gt;x&lt;/a&gt;</description></item></channel></rss>");
    FeedServer server(served.path());
    ASSERT_TRUE(server.Running()) << "python3 could not start the test server";
    // The /located/ path answers with the Content-Location "/elsewhere/deep/feed.xml", so x.html
    // resolves there; the same feed fetched from /files/ resolves to the files directory.
    rig.Run("cache fcache\nfeed " + server.Url("/located/rel.xml") + "\nfeed " + server.Url("/files/rel.xml") + "\n");
    EXPECT_NE(std::string::npos, rig.Snap("wfdfeed1_1.htm").find("<a href=\"" + server.Url("/elsewhere/deep/x.html") + "\">"));
    EXPECT_NE(std::string::npos, rig.Snap("wfdfeed2_1.htm").find("<a href=\"" + server.Url("/files/x.html") + "\">"));
}

// Every kind of feed through the real converter: the title and the text of
// its first item reach the database, and what the cleaner leaves out does not.
TEST(WirefeedFeeds, EveryVariantReachesTheDatabase) {
    TempDir dir;
    // The command file is built up from the shared variant list, with one feed line per fixture.
    std::string ini = "cache fcache\noutput variants\n";
    for (const VariantCase& c : Variants()) {
        fs::copy_file(kFeeds + "variants/" + c.file, dir / c.file);
        ini += std::string("feed ") + c.file + "\n";
    }
    WriteFile(dir / "wfd.ini", ini);
    RunResult result = RunProgram(WIREFEED_EXE, {}, dir.path());
    ASSERT_EQ(0, result.status) << result.output;
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "variants.pdb"));
    std::string bodies;
    for (const StoredRecord& record : records) bodies += record.body;
    // Splits text into runs of letters and digits, so "Write <b> for bold & more" is looked for as
    // Write, b, for, bold and more, without the punctuation the conversion may change.
    auto words = [](const std::string& text) {
        std::vector<std::string> out;
        std::string word;
        for (char c : text + " ") {
            if (std::isalnum(static_cast<unsigned char>(c))) word.push_back(c);
            else if (!word.empty()) out.push_back(word), word.clear();
        }
        return out;
    };
    for (const VariantCase& c : Variants()) {
        SCOPED_TRACE(c.file);
        std::string expected = c.title;
        for (const std::string& phrase : c.shown) expected += " " + phrase;
        for (const std::string& word : words(expected)) EXPECT_NE(std::string::npos, bodies.find(word)) << word;
        // Hidden words are looked for whole, across the bodies of every record.
        for (const std::string& word : c.hidden) EXPECT_EQ(std::string::npos, bodies.find(word)) << word;
    }
    // The two words must also arrive next to each other, with the script between them gone.
    EXPECT_NE(std::string::npos, bodies.find("safe description"));
}

// Feeds in other sets reach the database transliterated: the index's
// titles, the feed pages and the item pages.
TEST(WirefeedFeeds, FeedsInOtherSetsReachTheDatabaseTransliterated) {
    TempDir dir;
    for (const char* name : {"windows1251.xml", "shift_jis.xml"}) fs::copy_file(kFeeds + name, dir / name);
    WriteFile(dir / "wfd.ini", "cache fcache\noutput sets\nfeed windows1251.xml\nfeed shift_jis.xml\n");
    RunResult result = RunProgram(WIREFEED_EXE, {}, dir.path());
    ASSERT_EQ(0, result.status) << result.output;
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "sets.pdb"));
    // The index, one page for each of the two feeds, and one item page for each, since every
    // fixture here has a single item.
    ASSERT_EQ(5u, records.size()) << result.output;
    EXPECT_NE(std::string::npos, records[0].body.find("Novosti gavani")) << Hex(records[0].body);
    EXPECT_NE(std::string::npos, records[0].body.find("gangno bianri")) << Hex(records[0].body);
    std::string bodies;
    for (const StoredRecord& record : records) bodies += record.body;
    for (const char* words : {"Parom uhodit v sem'", "Novoe raspisanie paroma", "dong jingno tian qi", "ming riha qingre"})
        EXPECT_NE(std::string::npos, bodies.find(words)) << words;
    // No "?" anywhere shows that every character of both sets found a transliteration.
    EXPECT_EQ(std::string::npos, bodies.find('?')) << Hex(bodies);
}

// The words of every item of every fixture, in the handheld's set, found in
// the bodies of the database the real converter wrote.
TEST(WirefeedFeeds, EveryItemReachesTheDatabase) {
    TempDir dir;
    CopyFixtures(dir.path());
    TempDir served;
    fs::copy_file(kFeeds + "windows1252.xml", served / "market.xml");
    FeedServer server(served.path());
    ASSERT_TRUE(server.Running()) << "python3 could not start the test server";
    WriteFile(dir / "wfd.ini", "cache fcache\noutput feeds\nfeed rss2.xml\nfeed rss091.xml\nfeed rss1.rdf\n"
                               "feed atom.xml\nfeed " + server.Url("/files/market.xml") + "\n");
    RunResult result = RunProgram(WIREFEED_EXE, {}, dir.path());
    ASSERT_EQ(0, result.status) << result.output;
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "feeds.pdb"));
    std::string bodies;
    for (const StoredRecord& record : records) bodies += record.body;
    // The index, five feed pages, then the items of each feed in the order listed: 4, 2, 2, 3 and
    // 1.
    EXPECT_EQ(1u + 5u + 4u + 2u + 2u + 3u + 1u, records.size()) << result.output;
    for (const char* name : {"rss2.xml", "rss091.xml", "rss1.rdf", "atom.xml", "windows1252.xml"}) {
        Feed feed;
        FeedRead(ReadFile(kFeeds + name), "", feed);
        for (const FeedItem& item : feed.items) {
            std::string text = item.title + " " + (item.contentIsHtml ? FeedHtmlToText(item.content) : item.content);
            std::string word;
            for (char c : FeedUtf8ToHandheld(text) + " ") {
                // Bytes at 0x80 and above count as letters, so words with the handheld's accented
                // letters are looked for whole.
                if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
                    word.push_back(c);
                    continue;
                }
                if (!word.empty()) { EXPECT_NE(std::string::npos, bodies.find(word)) << name << ": " << word; }
                word.clear();
            }
        }
    }
    // The intermediate pages are not left in the run's directory.
    EXPECT_FALSE(fs::exists(dir / "wfdindex.htm"));
    EXPECT_FALSE(fs::exists(dir / "wfdfeed1.htm"));
}

}  // namespace

// ---- Articles ----

namespace {

// A feed on the test server whose items lead to an article, a missing page,
// a local file and a redirect to one.
void WriteArticleFeed(const std::string& directory, const FeedServer& server) {
    // The article has a script in its head, navigation, a relative link and a link to a local
    // file, so the pages below can show what is removed, what is resolved and what loses its
    // address.
    WriteFile(directory + "/article.html",
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tide tables</title>"
              "<script>track()</script></head><body><nav><a href=\"/\">Home</a></nav>"
              "<article><h1>Tide tables</h1><p>High water at <b>six</b>; see <a href=\"more.html\">more</a>"
              " and <a href=\"file:///etc/passwd.htm\">this</a>.</p>"
              "<p>The tide comes in twice a day along this coast, and the harbour master posts the times on the board by the slipway each morning, with the heights in metres, the wind, and a note on the swell for the small boats that go out past the breakwater.</p>"
              "<p>Spring tides, the largest, come with the new and the full moon; neap tides, the smallest, with the quarters, when the sun and the moon pull across each other and the water barely rises.</p></article></body></html>");
    // Four items: one whose article is fetched, one whose link gives 404, one with a file link,
    // and one that redirects to a file address.
    WriteFile(directory + "/news.xml",
              "<rss version=\"2.0\"><channel><title>Tides</title>"
              "<item><title>Fetched</title><link>" + server.Url("/files/article.html") + "</link>"
              "<description>What the feed says.</description></item>"
              "<item><title>Missing</title><link>" + server.Url("/missing") + "</link>"
              "<description>Feed text of the missing one.</description></item>"
              "<item><title>Local</title><link>file:///etc/passwd</link><description>Local one.</description></item>"
              "<item><title>Redirected</title><link>" + server.Url("/to-file") + "</link>"
              "<description>Redirected one.</description></item>"
              "</channel></rss>");
}

}  // namespace

TEST(WirefeedArticles, FetchedArticlesArePagesReadInReaderMode) {
    NewsRig rig;
    TempDir served;
    FeedServer server(served.path());
    ASSERT_TRUE(server.Running()) << "python3 could not start the test server";
    WriteArticleFeed(served.path(), server);
    // The feed is read twice: once before "articles on" and once after, under the name "Again".
    RunResult result = rig.Run("cache fcache\nfeed " + server.Url("/files/news.xml") +
                               "\narticles on\nfeed " + server.Url("/files/news.xml") + " \"Again\"\n");
    EXPECT_EQ(0, result.status);
    for (const std::string& line : {
             "Article '" + server.Url("/missing") + "' not fetched: HTTP status 404\n",
             std::string("Article 'file:///etc/passwd' not fetched: only http and https URLs are fetched\n"),
             "Article '" + server.Url("/to-file") + "' not fetched: Unsupported protocol\n",
         })
        EXPECT_NE(std::string::npos, result.output.find(line)) << line << result.output;
    // the first feed came before "articles on": its pages are the feed's own
    EXPECT_EQ("document \"wfdindex.htm\" \"PointCast News\"\n\n"
              "reader on\ndocument \"wfdfeed2_1.htm\"\nreader off\n",
              rig.Snap("parser.wfd"));
    EXPECT_NE(std::string::npos, rig.Snap("wfdfeed1_1.htm").find("What the feed says."));
    // The fetched article replaces the feed's text: the script is gone, links are resolved against
    // the article's address, and the file link keeps only "<a>".
    EXPECT_EQ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tide tables</title></head><body>"
              "<nav><a href=\"" + server.Url("/") + "\">Home</a></nav><article><h1>Tide tables</h1>"
              "<p>High water at <b>six</b>; see <a href=\"" + server.Url("/files/more.html") + "\">more</a>"
              " and <a>this</a>.</p>"
              "<p>The tide comes in twice a day along this coast, and the harbour master posts the times on the board by the slipway each morning, with the heights in metres, the wind, and a note on the swell for the small boats that go out past the breakwater.</p>"
              "<p>Spring tides, the largest, come with the new and the full moon; neap tides, the smallest, with the quarters, when the sun and the moon pull across each other and the water barely rises.</p></article></body></html>",
              rig.Snap("wfdfeed2_1.htm"));
    // an article that cannot be had leaves the item's page with what the feed gave
    EXPECT_NE(std::string::npos, rig.Snap("wfdfeed2_2.htm").find("Feed text of the missing one."));
    // A link that is not fetched stays on the page as plain text.
    EXPECT_NE(std::string::npos, rig.Snap("wfdfeed2_3.htm").find("<p>Read the article: file:///etc/passwd</p>"));
    EXPECT_NE(std::string::npos, rig.Snap("wfdfeed2_4.htm").find("Redirected one."));
}

// Articles are fetched together and kept in the cache: two items that lead
// to one page both have it, the next run gives the same pages from the
// cache, and what could not be had is said again.
TEST(WirefeedArticles, SharedArticleAndTheCache) {
    NewsRig rig;
    TempDir served;
    FeedServer server(served.path());
    ASSERT_TRUE(server.Running()) << "python3 could not start the test server";
    WriteArticleFeed(served.path(), server);
    std::string feed = ReadFile(served / "news.xml");
    // A fifth item leads to the same article as the first.
    std::string item = "<item><title>Again</title><link>" + server.Url("/files/article.html") + "</link></item>";
    WriteFile(served / "news.xml", feed.insert(feed.find("</channel>"), item));
    std::string first;
    for (int round = 0; round < 2; ++round) {
        RunResult result = rig.Run("cache fcache\narticles on\nfeed " + server.Url("/files/news.xml") + "\n");
        EXPECT_EQ(0, result.status);
        EXPECT_NE(std::string::npos, result.output.find("Article '" + server.Url("/missing") +
                                                        "' not fetched: HTTP status 404\n")) << result.output;
        std::string article = rig.Snap("wfdfeed1_1.htm");
        EXPECT_NE(std::string::npos, article.find("<h1>Tide tables</h1>"));
        // Both items that lead to the article get the same page.
        EXPECT_EQ(article, rig.Snap("wfdfeed1_5.htm"));
        if (round == 0) first = article;
        // The second round, served from the cache, must give the page the first round wrote.
        EXPECT_EQ(first, article);
        EXPECT_EQ("document \"wfdindex.htm\" \"PointCast News\"\n\n"
                  "reader on\ndocument \"wfdfeed1_1.htm\"\ndocument \"wfdfeed1_5.htm\"\nreader off\n",
                  rig.Snap("parser.wfd"));
    }
    // the feed and the one article are kept; nothing of the missing page
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(rig.work + "/fcache"))
        kept += entry.path().extension() == ".meta";
    EXPECT_EQ(2u, kept);
}

// The fetched articles are read in the converter's reader mode ("reader on"
// in the indirect command file): the page's navigation stays out.
TEST(WirefeedArticles, ArticlesReachTheDatabaseInReaderMode) {
    TempDir dir;
    TempDir served;
    FeedServer server(served.path());
    ASSERT_TRUE(server.Running()) << "python3 could not start the test server";
    WriteArticleFeed(served.path(), server);
    WriteFile(dir / "wfd.ini", "cache fcache\noutput tides\narticles on\nfeed " + server.Url("/files/news.xml") + "\n");
    RunResult result = RunProgram(WIREFEED_EXE, {}, dir.path());
    ASSERT_EQ(0, result.status) << result.output;
    // "Unknown command" missing from the output shows the converter accepted "reader on" in the
    // command file.
    EXPECT_EQ(std::string::npos, result.output.find("Unknown command")) << result.output;
    std::string bodies;
    for (const StoredRecord& record : SplitRecords(ReadFile(dir / "tides.pdb"))) bodies += record.body;
    // The last phrase comes from the feed's own text, since the article for that item was never
    // fetched.
    for (const char* word : {"High", "water", "six", "Feed text of the missing one."})
        EXPECT_NE(std::string::npos, bodies.find(word)) << word;
    // reader mode leaves out the page's navigation
    EXPECT_EQ(std::string::npos, bodies.find("Home"));
}
