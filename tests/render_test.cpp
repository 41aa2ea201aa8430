// Layout and rendering: metrics, line breaking, the driver, the tag
// renderers and anchors, checked byte for byte on the rendered stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "links/links.h"
#include "render/classic.h"
#include "tests/stream_items.h"
#include "tests/test_util.h"
#include "tokenizer/tokenizer.h"

namespace {


std::string Repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// The renderer's storage, kept from test to test as a run keeps it.
RenderWork& Work() {
    static RenderWork work;
    return work;
}
RenderStream& Out() { return Work().stream; }
ClassicLayout& Layout() { return *Work().layout; }

std::string Stream() {
    return std::string(Out().bytes.begin(), Out().bytes.begin() + static_cast<long>(Out().end));
}

// Renders the body lines of a document; the first line, which the driver
// never renders, is supplied here. Line ends become carriage returns as the
// converter reads them.
std::string Render(const std::string& body, const RenderSettings& settings = RenderSettings()) {
    std::string text = "<html>\n" + body;
    for (char& c : text)
        if (c == '\n') c = '\r';
    RenderDocument(Work(), text.c_str(), settings);
    return Stream();
}

std::string Dump(const std::string& stream) {
    CaptureStdout capture;
    DumpStream(reinterpret_cast<const unsigned char*>(stream.data()),
               reinterpret_cast<const unsigned char*>(stream.data()) + stream.size());
    return capture.Finish();
}

#define EXPECT_STREAM(expected, actual) EXPECT_EQ(Dump(expected), Dump(actual)) << Hex(actual)

// ---- Hand-made tokens, for values the tokenizer never hands over ----
struct ManualTag {
    std::vector<std::string> names, values;
    std::vector<HTMLParameter> params;
    HTMLTag tag{};
    ManualTag(int id, bool opening, std::vector<std::pair<std::string, std::string>> list) {
        for (auto& [n, v] : list) {
            names.push_back(n);
            values.push_back(v);
        }
        params.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            params[i] = HTMLParameter{names[i].data(), values[i].data(),
                                      i + 1 < list.size() ? &params[i + 1] : nullptr};
        tag = HTMLTag{id, static_cast<uint8_t>(opening), params.empty() ? nullptr : params.data()};
    }
};

// Starts a stream as the driver does, without a tokenizer.
void BeginManual() {
    StreamReset(Out());
    LayoutReset(Layout());
    RenderSettings settings;
    ClassicState state(settings, Work());
    Out().end = InsertNewLine(state, 0);
}

// Hands one tag to a tag renderer, as the driver does.
void ManualRender(Renderer renderer, HTMLTag* tag) {
    RenderSettings settings;
    ClassicState state(settings, Work());
    Out().end = renderer(state, Out().end, tag);
}

std::string EndManual() {
    RenderSettings settings;
    ClassicState state(settings, Work());
    Out().end = FlushText(state, Out().end);
    Out().end = EmitEndOfText(Out(), Out().end);
    return Stream();
}

}  // namespace

// ---- Metrics ----

TEST(RenderMetrics, TextWidthPerFont) {
    struct Case { int font; const char* text; int width; } cases[] = {
        {stdFont, "Hello", 20}, {boldFont, "Hello", 26}, {largeFont, "Hello", 25},
        {stdFont, "W", 8}, {boldFont, "W", 11}, {largeFont, "W", 11},
        {stdFont, " ~\x7f", 2 + 7 + 5}, {largeFont, " ", 4},
        // codes outside 32..127 are measured as "W"
        {stdFont, "\t\r\xe9\xff", 32}, {boldFont, "\x95", 11},
    };
    for (const Case& c : cases) {
        Layout().currentFont = c.font;
        EXPECT_EQ(c.width, TextWidth(Layout(), c.text, std::strlen(c.text))) << c.font << " " << c.text;
    }
    Layout().currentFont = stdFont;
    EXPECT_EQ(5, TextWidth(Layout(), "aaaa", 1));
    EXPECT_EQ(11, FontLineHeight(stdFont));
    EXPECT_EQ(11, FontLineHeight(boldFont));
    EXPECT_EQ(14, FontLineHeight(largeFont));
}

TEST(RenderMetrics, UnknownFontIdIsReported) {
    CaptureStdout capture;
    Layout().currentFont = 3;
    TextWidth(Layout(), "ab", 2);
    Layout().currentFont = stdFont;
    EXPECT_EQ("Unknown font ID 3\n", capture.Finish());
}

TEST(RenderMetrics, NextTextPieceSplitsWordsAndSeparators) {
    struct Case { std::string text; std::vector<std::string> pieces; } cases[] = {
        {"Hello, world.", {"Hello,", " ", "world."}},
        {"a (b) c", {"a", " (", "b)", " ", "c"}},
        {"x-y: z?", {"x", "-", "y", ": ", "z", "?"}},
        {"\"Quote\" 'it'!", {"\"Quote\"", " '", "it'!"}},
        {"[a]{b}<c>;", {"[a]{b}<c>;"}},
        {"caf\xe9s", {"caf", "\xe9", "s"}},
        {"\t \r", {"\t \r"}},
        // a run longer than 199 characters comes in pieces of 199
        {std::string(250, 'a') + " b", {std::string(199, 'a'), std::string(51, 'a'), " ", "b"}},
        {std::string(205, '-') + "b", {std::string(199, '-'), std::string(6, '-'), "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> pieces;
        char word[kWordBufferSize];
        for (const char* p = c.text.c_str(); *p != '\0';) {
            p = NextTextPiece(p, word);
            pieces.push_back(word);
        }
        EXPECT_EQ(c.pieces, pieces) << c.text;
    }
}

// ---- Line breaking ----

TEST(RenderLayout, LineTakesPieceEndingExactlyAtColumn160) {
    std::string a32(32, 'a');  // 160 pixels
    EXPECT_STREAM(NL(0) + T(a32) + NL(0) + T(" b") + EOT, Render(a32 + " b"));
}

TEST(RenderLayout, WordWiderThanLineStandsAloneOnNewLine) {
    std::string a33(33, 'a');  // 165 pixels
    // the blank that forces the wrap starts the next line
    EXPECT_STREAM(NL(0) + NL(0) + T(a33) + NL(0) + T(" x") + EOT, Render(a33 + " x"));
    std::string a250(250, 'a');
    EXPECT_STREAM(NL(0) + NL(0) + T(std::string(199, 'a')) + NL(0) + T(std::string(51, 'a')) + EOT,
                  Render(a250));
}

TEST(RenderLayout, BlanksAtBareLineStartAreDropped) {
    // the text after the tag starts with a blank; the line is bare there
    EXPECT_STREAM(NL(0) + F(1) + T("a b") + EOT, Render("<b> a b"));
}

TEST(RenderLayout, CenteredLinesAreShiftedByLastFlushedRun) {
    std::string a10(10, 'a'), a20(20, 'a'), a40(40, 'a');
    // 100 pixels of text: (160 - 100) / 2 = 30
    EXPECT_STREAM(NL(0) + NL(30) + T(a20) + NL(0) + EOT, Render("<center>" + a20 + "</center>"));
    // a line wider than the screen gets -20, stored as 236; the empty line
    // that the wide word leaves is shifted by the width flushed before it
    EXPECT_STREAM(NL(0) + NL(55) + T(a10) + NL(55) + NL(236) + T(a40) + NL(0) + EOT,
                  Render("<center>" + a10 + "<br>" + a40 + "</center>"));
}

TEST(RenderLayout, CenteringReportsLineNotStartingWithPosition) {
    BeginManual();
    Layout().frames[0].center = true;
    Out().bytes[1] = ITEM_FONT;  // damage the line: NEWLINE, FONT instead of POSITION
    CaptureStdout capture;
    RenderSettings settings;
    ClassicState state(settings, Work());
    Out().end = InsertNewLine(state, Out().end);
    EXPECT_EQ("\r\nInsertNewLine() -- Whoops ... that's not an ITEM_POSITION!\n\r\nIt's a 'ITEM_FONT'\n",
              capture.Finish());
    EXPECT_EQ(Bytes({ITEM_NEWLINE, ITEM_FONT, 0}) + NL(0), Stream());
}

TEST(RenderLayout, PastFiveHundredLinesRenderingGoesOn) {
    // This document used to stop at its 501st line with a two-line message;
    // it is now rendered whole and silently, the limit only noted (the
    // converter stores such a document as parts).
    std::string a33(33, 'a');
    std::string body = Repeat("<br>", 498) + a33 + " " + a33 + " " + a33 + "<br>after";
    CaptureStdout capture;
    std::string stream = Render(body);
    EXPECT_EQ("", capture.Finish());
    EXPECT_TRUE(Out().lineLimitReached);
    EXPECT_FALSE(Out().displayLimitReached);
    // lines 0..498 are empty and collapse into one; the wide words and the
    // blanks between them each wrap to a line, and the text after them is there
    EXPECT_STREAM(Bytes({ITEM_NEWLINE}) + Repeat(POS(0), 499) + NL(0) + T(a33) + NL(0) + T(" ") + NL(0) + T(a33) +
                      NL(0) + T(" ") + NL(0) + T(a33) + NL(0) + T("after") + EOT,
                  stream);
}

TEST(RenderLayout, PendingTextFlushedBeforePassing999) {
    EXPECT_STREAM(NL(0) + T(std::string(999, '"')) + T(std::string(201, '"')) + EOT,
                  Render(Repeat("<q>", 1200)));
}

// ---- Driver ----

TEST(RenderDriver, FirstLineIsPassedOver) {
    EXPECT_STREAM(NL(0) + EOT, Render(""));
    RenderDocument(Work(), "<b>Title text</b>");
    EXPECT_EQ(NL(0) + EOT, Stream());
    RenderDocument(Work(), "<b>x\r");
    EXPECT_EQ(NL(0) + EOT, Stream());
}

TEST(RenderDriver, IgnoredUnknownAndSkippedTags) {
    EXPECT_STREAM(NL(0) + T("a b c") + EOT,
                  Render("<body><html>a <foo x=1>b <script>var x;</script>c</html></body>"));
    CaptureStdout capture;
    Render("<!-- note -->");
    EXPECT_EQ("", capture.Finish());
}

TEST(RenderDriver, EmptyLinesCollapseAroundRulesAndParagraphs) {
    EXPECT_STREAM(NL(0) + T("text") + NL(0) + HR(128) + POS(0) + F(0) + POS(0) + NL(0) + T("more") + EOT,
                  Render("text<hr><p>more"));
    EXPECT_STREAM(NL(0) + T("a") + NL(0) + Repeat(POS(0), 4) + NL(0) + T("b") + EOT, Render("a<p><p><p>b"));
}

// After the collapse the line table still describes the stream: every entry
// is an ITEM_NEWLINE, in order, every line break of the stream has its entry,
// and no two empty lines follow each other.
TEST(RenderDriver, CollapsedStreamKeepsItsLineTable) {
    for (const char* body : {"<p><p>a<p><br><hr><p>b<p><p>", "<br><br><br>", "a<br><br><br>b<br><br>",
                             "<hr><hr><p><a name=x></a><p>c<center><p><p>d</center><p>",
                             "<ul><li><li><p><li>e</ul><p><p><p>"}) {
        std::string stream = Render(body);
        const RenderStream& out = Out();
        ASSERT_GT(out.lineCount, 0) << body;
        std::vector<size_t> breaks;
        const unsigned char* start = out.bytes.data();
        for (const unsigned char* item = start; item != nullptr; item = NextItem(item, start + out.end))
            if (*item == ITEM_NEWLINE) breaks.push_back(static_cast<size_t>(item - start));
        EXPECT_EQ(std::vector<size_t>(out.lineStarts.begin(), out.lineStarts.begin() + out.lineCount), breaks) << body;
        for (int line = 1; line < out.lineCount; ++line)
            EXPECT_FALSE(LineIsEmpty(out, line) && LineIsEmpty(out, line - 1)) << body << " line " << line;
    }
}

TEST(RenderDriver, FullBufferIsNotedAndRenderingGoesOn) {
    // This document used to stop at 40000 bytes with three messages; it is
    // now rendered whole and silently, the limit only noted.
    CaptureStdout capture;
    std::string stream = Render(Repeat("<b></b>", 10001) + "tail");
    EXPECT_EQ("", capture.Finish());
    EXPECT_TRUE(Out().displayLimitReached);
    EXPECT_FALSE(Out().lineLimitReached);
    EXPECT_EQ(NL(0) + Repeat(F(1) + F(0), 10001) + T("tail") + EOT, stream);
}

TEST(RenderDriver, TokenWritingPastTheMarkKeepsEverything) {
    // 19997 font switches leave the stream at 39997 bytes; the text after
    // them still goes in whole, and the stream ends in ITEM_EOT
    std::string words = Repeat("abcdefghij ", 600);
    std::string stream = Render(Repeat("<b></b>", 9998) + "<b>" + words);
    ASSERT_GT(stream.size(), 40000u);
    EXPECT_EQ(ITEM_EOT, stream.back());
    std::string text;
    for (size_t i = 39997; i < stream.size(); ++i)
        if (stream[i] >= 'a' && stream[i] <= 'j') text += stream[i];
    EXPECT_EQ(Repeat("abcdefghij", 600), text);
}

// ---- Tag renderers ----

TEST(RenderTags, StyleSwitches) {
    // blanks between two tags are no text at all
    EXPECT_STREAM(NL(0) + T("a ") + F(1) + T("b") + F(0) + T(" x ") + U(1) + T("c") + U(0) + ST(1) + T("d") + ST(0) +
                      EOT,
                  Render("a <cite>b</cite> x <em>c</em> <s>d</s>"));
}

TEST(RenderTags, BoldInsideHeadingSwitchesToStandard) {
    EXPECT_STREAM(NL(0) + POS(0) + NL(0) + F(2) + T("Big ") + F(1) + T("bold") + F(0) + T(" more") + NL(0) + F(0) +
                      EOT,
                  Render("<h1>Big <b>bold</b> more</h1>"));
}

TEST(RenderTags, Headings) {
    EXPECT_STREAM(NL(0) + T("x") + NL(0) + NL(0) + F(1) + T("Two") + NL(0) + F(0) + T("y") + EOT,
                  Render("x<h2>Two</h2>y"));
    EXPECT_STREAM(NL(0) + T("x") + NL(0) + NL(0) + F(0) + U(1) + T("Three") + NL(0) + NL(0) + F(0) + U(0) + T("y") + EOT,
                  Render("x<h3>Three</h3>y"));
}

TEST(RenderTags, FontSizesThroughTheTokenizer) {
    CaptureStdout capture;
    std::string stream = Render("<font size=3>a<font size=+1>b<font size=\"2\">c<font size=7>d<font size>e</font>f");
    EXPECT_EQ("\r\nUnknown font size7\n\r\nRenderFont() -- missing value for FONT parameter\n", capture.Finish());
    EXPECT_STREAM(NL(0) + F(2) + T("a") + T("b") + T("c") + T("d") + T("e") + F(0) + T("f") + EOT, stream);
}

TEST(RenderTags, FontSizeSignsCycle) {
    struct Case { int from; const char* size; int to; } cases[] = {
        {largeFont, "+1", stdFont}, {stdFont, "+9", boldFont}, {boldFont, "+0", largeFont},
        {stdFont, "-3", largeFont}, {largeFont, "-1", boldFont}, {boldFont, "-2", stdFont},
        {stdFont, "5", boldFont}, {largeFont, "4", stdFont}, {stdFont, "6x", largeFont},
    };
    for (const Case& c : cases) {
        BeginManual();
        Layout().currentFont = c.from;
        ManualTag font(TAG_FONT, true, {{"SIZE", c.size}});
        ManualRender(RenderFont, &font.tag);
        EXPECT_EQ(NL(0) + F(c.to) + EOT, EndManual()) << c.size;
        EXPECT_EQ(c.to, Layout().currentFont);
        EXPECT_EQ(c.to, Layout().frames[0].font);
    }
    // huge numbers saturate instead of overflowing
    BeginManual();
    ManualTag huge(TAG_FONT, true, {{"SIZE", "99999999999999999999"}, {"SIZE", "+"}});
    CaptureStdout capture;
    ManualRender(RenderFont, &huge.tag);
    EXPECT_EQ("\r\nUnknown font size2147483647\n", capture.Finish());
    EXPECT_EQ(NL(0) + EOT, EndManual());
}

TEST(RenderTags, RuleWidths) {
    struct Case { const char* width; int pixels; } cases[] = {
        {"50%", 80}, {"200", 160}, {"200%", 160}, {"abc", 0}, {"100%", 160}, {"99%", 158},
        {"99999999999999999999%", 160}, {"", 0},
    };
    for (const Case& c : cases) {
        BeginManual();
        ManualTag rule(TAG_HR, true, {{"WIDTH", c.width}});
        ManualRender(RenderRule, &rule.tag);
        EXPECT_EQ(NL(0) + NL(0) + HR(c.pixels) + NL(0) + F(0) + EOT, EndManual()) << c.width;
    }
    // through the tokenizer: 50% arrives as 50, a quoted width as 0; the
    // last WIDTH wins; a closing HR does nothing
    EXPECT_STREAM(NL(0) + POS(0) + HR(50) + POS(0) + F(0) + POS(0) + HR(0) + POS(0) + F(0) + POS(0) + HR(128) +
                      POS(0) + F(0) + EOT,
                  Render("<hr width=50%><hr width=\"50%\"></hr><hr noshade>"));
}

TEST(RenderTags, Images) {
    EXPECT_STREAM(NL(0) + T("x") + T("[two") + T(" ") + T("words]") + NL(0) + T("y") + EOT,
                  Render("x<img alt=\"two  words\">y"));
    // no label: not even the text before the image is flushed
    EXPECT_STREAM(NL(0) + T("xy") + EOT, Render("x<img src=a.gif>y<img alt=image></img>"));
    EXPECT_STREAM(NL(0) + T("[]") + NL(0) + EOT, Render("<img alt=\"\">"));
    // the label is cut to 99 characters before its quotes go
    std::string stream = Render("<img alt=\"" + std::string(120, 'x') + "\">");
    EXPECT_STREAM(NL(0) + T("[" + std::string(97, 'x')) + NL(0) + EOT, stream);
    EXPECT_STREAM(NL(0) + T("xy") + EOT, Render("x<img alt=\"two words\">y", RenderSettings(false, "a.htm")));
}

TEST(RenderTags, NumberedItems) {
    EXPECT_STREAM(NL(0) + NL(10) + T("1") + POS(28) + T("one") + NL(10) + T("2") + POS(28) + T("two") + NL(0) + EOT,
                  Render("<ol><li>one<li>two</ol>"));
}

TEST(RenderTags, NestedListMarkers) {
    std::string bullet = "\x95";
    EXPECT_STREAM(NL(0) + NL(10) + T(bullet) + POS(17) + T("a") + NL(27) + NL(20) + T(bullet) + POS(27) + T("b") +
                      NL(17) + POS(0) + EOT,
                  Render("<ul><li>a<ul><li>b</ul></ul>"));
    // a nested numbered list restarts at 1
    std::string stream = Render("<ol><li>a<li>b<ol><li>c</ol></ol>");
    EXPECT_NE(std::string::npos, stream.find(T("2") + POS(28) + T("b") + NL(38) + NL(20) + T("1") + POS(38) + T("c")))
        << Hex(stream);
}

TEST(RenderTags, ListCloseWithoutOpenList) {
    CaptureStdout capture;
    std::string stream = Render("a</ol>b</menu>c");
    EXPECT_EQ("\r\nRenderNumberedList() -- close for unopened list!\n"
              "\r\nRenderUnnumberedList() -- close for unopened list!\n",
              capture.Finish());
    EXPECT_STREAM(NL(0) + T("abc") + EOT, stream);
}

TEST(RenderTags, ListsDeeperThanTheFrameStackStayPaired) {
    std::string body = Repeat("<ul>", 25) + Repeat("</ul>", 25) + "x</ul>";
    CaptureStdout capture;
    std::string stream = Render(body);
    // only the last close finds no list open
    EXPECT_EQ("\r\nRenderUnnumberedList() -- close for unopened list!\n", capture.Finish());
    EXPECT_EQ(0, Layout().frameDepth);
    // the deepest indent is 19 levels of 10 pixels
    EXPECT_NE(std::string::npos, stream.find(POS(190)));
    EXPECT_EQ(std::string::npos, stream.find(POS(200)));
}

TEST(RenderTags, QuotesAndBreaksAndParagraphClose) {
    EXPECT_STREAM(NL(0) + T("say \"hi\" now") + NL(0) + T("x") + EOT, Render("say <q>hi</q> now<br>x</br></p>"));
}

// ---- Anchors ----

TEST(RenderAnchors, NamedAndClosingAnchors) {
    EXPECT_STREAM(NL(0) + A("top", "") + T("x") + A("", "") + EOT, Render("<a name=top>x</a name=other>"));
    EXPECT_STREAM(NL(0) + A("\"q\"", "") + EOT, Render("<a name=\"q\">"));
}

TEST(RenderAnchors, RefusedReferencesAreWrittenEmpty) {
    CaptureStdout capture;
    EXPECT_STREAM(NL(0) + A("", "") + A("", "") + A("", "") + A("", "") + A("", "") + A("", "") + EOT,
                  Render("<a href=\"a.htm?x=1\"><a href=\"a.htm&b\"><a href=\"http://host/a.htm\">"
                         "<a href=\"#frag\"><a href=\"notes.txt\"><a href=page.htm>"));
    EXPECT_EQ("", capture.Finish());
}

TEST(RenderAnchors, RuleInsideLinkRestoresBold) {
    EXPECT_STREAM(NL(0) + A("", "") + T("a") + NL(0) + HR(128) + NL(0) + F(1) + T("b") + A("", "") + NL(0) + HR(128) +
                      POS(0) + F(0) + EOT,
                  Render("<a href=x>a<hr>b</a><hr>"));
}

TEST(RenderAnchors, NamedAnchorsBeyond200AreWarned) {
    CaptureStdout capture;
    std::string stream = Render(Repeat("<a name=n>", 202), RenderSettings(true, "many.htm"));
    EXPECT_EQ(Repeat("\r\nInsertAnchor() -- too many named anchors in 'many.htm'\n", 2), capture.Finish());
    EXPECT_EQ(NL(0) + Repeat(A("n", ""), 202) + EOT, stream);
    CaptureStdout again;
    Render(Repeat("<a name=n>", 200));
    EXPECT_EQ("", again.Finish());
}

// ---- State between documents ----

TEST(RenderState, EachDocumentStartsFromAFreshLayout) {
    // A document left with lists open past the frame stack, centring on and
    // a large font: the next one pairs no close with them and starts at the
    // left edge in the standard font.
    CaptureStdout capture;
    Render(Repeat("<ul>", 25) + "<center><h1>x");
    std::string stream = Render("</ol>y<hr>");
    EXPECT_EQ("\r\nRenderNumberedList() -- close for unopened list!\n", capture.Finish());
    EXPECT_STREAM(NL(0) + T("y") + NL(0) + HR(128) + POS(0) + F(0) + EOT, stream);
}

TEST(RenderState, CentringUsesTheWidthFlushedLastEvenInAnEarlierDocument) {
    Render("aaaaaaaaaa");  // 50 pixels flushed when the stream is closed
    // (160 - 50) / 2 = 55 for a centred line without text of its own
    EXPECT_STREAM(Bytes({ITEM_NEWLINE}) + POS(0) + POS(55) + POS(0) + EOT, Render("<center></center>"));
}

// ---- Any input gives a well-formed stream ----

TEST(RenderRobustness, RandomDocumentsGiveWellFormedStreams) {
    const char* pieces[] = {
        "<b>", "</b>", "<h1>", "</h1>", "<h2>", "</h3>", "<center>", "</center>", "<ul>", "</ul>", "<ol>",
        "</ol>", "<li>", "</li>", "<p>", "<br>", "<hr width=", "<hr>", "<img alt=\"a b\">", "<q>", "<s>", "</s>",
        "<em>", "</em>", "<font size=", "</font>", "<a name=n>", "<a href=\"x.htm?\">", "</a>", "<script>",
        "</script>", "<foo>", "&amp;", "&#200;", " ", "\r", "\t", "word", "wider-words, here. ", "\"", "<",
        "99%>", "3>", "+1>", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
    unsigned state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    CaptureStdout quiet;
    for (int round = 0; round < 300; ++round) {
        std::string body;
        int count = static_cast<int>(next() % 400);
        for (int i = 0; i < count; ++i) body += pieces[next() % (sizeof pieces / sizeof pieces[0])];
        std::string stream = Render(body);
        ASSERT_GE(stream.size(), 4u);
        ASSERT_EQ(NL(0).substr(0, 2), stream.substr(0, 2));
        const unsigned char* start = reinterpret_cast<const unsigned char*>(stream.data());
        const unsigned char* end = start + stream.size();
        const unsigned char* item = start;
        const unsigned char* last = start;
        for (; item != nullptr; item = NextItem(item, end)) {
            last = item;
            if (*item == ITEM_TEXT) {
                ASSERT_NE(0, item[1]) << "empty text item in round " << round;
            }
            ASSERT_TRUE(*item >= ITEM_ANCHOR && *item <= ITEM_STRIKETHROUGH) << round;
        }
        ASSERT_EQ(end - 1, last) << round;
        ASSERT_EQ(ITEM_EOT, *last) << round;
    }
}
