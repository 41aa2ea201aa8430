// Modern tokenizer tests: whole token sequences for tags, attributes in the
// three quotings, character references, raw text, dropped markup, pages in
// UTF-8 and in single bytes; the doctype test and the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_util.h"
#include "tokenizer/tokenizer.h"

namespace {

// One token as text: the text itself, <name a="v" b=""> (with "/" before
// ">" when self-closing) or </name>. Tokens are joined by "|".
std::string Describe(const ModernToken& token) {
    if (token.kind == MODERN_TEXT) return token.text;
    if (token.kind == MODERN_END) return "</" + token.name + ">";
    std::string text = "<" + token.name;
    for (size_t i = 0; i < token.attributeCount; ++i)
        text += " " + token.attributes[i].name + "=\"" + token.attributes[i].value + "\"";
    return text + (token.selfClosing ? "/>" : ">");
}

// Every token of the text, read from a copy that is not zero-terminated
// (the bytes after it are not the page's), printing nothing.
std::string Tokenize(const std::string& text, bool utf8 = true) {
    std::string buffer = text + "<b>&amp;";  // beyond the length: must never be read
    CaptureStdout capture;
    ModernReader reader;
    ModernInit(reader, buffer.data(), text.size(), utf8);
    ModernToken token;
    std::string result;
    for (int guard = 0; guard < 10000 && ModernNextToken(reader, token); ++guard) {
        if (!result.empty()) result += "|";
        result += Describe(token);
    }
    EXPECT_EQ("", capture.Finish()) << text;
    return result;
}

struct Case {
    std::string input;
    std::string tokens;
};

void RunCases(const std::vector<Case>& cases, bool utf8 = true) {
    for (const Case& c : cases) EXPECT_EQ(c.tokens, Tokenize(c.input, utf8)) << "input: " << Hex(c.input);
}

TEST(ModernTokenizer, TagsAndNames) {
    RunCases({
        {"<B>x</B>", "<b>|x|</b>"},
        {"first line\r<p>second", "first line\r|<p>|second"},
        {"<H1 >a</h1\r>", "<h1>|a|</h1>"},
        {"<my-widget2>", "<my-widget2>"},
        {"<o:p>a</o:P>", "<o-p>|a|</o-p>"},
        {"<b\xC3\xA9>", "<b-->"},
        {"<br/><div/>x", "<br/>|<div/>|x"},
        {"<br / >", "<br>"},
        {"</b x=\"1\"/>", "</b>"},
        // A "<" that begins no tag is text, as browsers show it.
        {"a < b <= c <1> <\tb>", "a < b <= c <1> <\tb>"},
        {"a<>b", "a<>b"},
        {"x</", "x</"},
        {"<", "<"},
        {"a</>b", "ab"},
        {"a</ b>c", "ac"},
        {"a</1>c", "ac"},
        // A tag the text ends in is dropped.
        {"text<a href=\"x.html", "text"},
        {"text<a", "text"},
        {"<a x='1'", ""},
        {"", ""},
    });
}

TEST(ModernTokenizer, DroppedMarkup) {
    RunCases({
        {"a<!-- note -->b", "ab"},
        {"a<!-- <b>tag</b> -- and > -->b", "ab"},
        {"a<!-->b", "ab"},
        {"a<!--->b", "ab"},
        {"a<!---->b", "ab"},
        {"a<!-- x --!>b", "ab"},
        {"a<!-- x ---->b", "ab"},
        {"a<!-- x --!-- y -->b", "ab"},
        {"a<!-- never closed <b>x</b>", "a"},
        {"<!DOCTYPE html><html>x", "<html>|x"},
        {"<?xml version=\"1.0\"?>x", "x"},
        {"a<?php if ($a > 1) ?>b", "a 1) ?>b"},
        {"a<![CDATA[ x > y <b> ]]>b", "ab"},
        {"a<![CDATA[ open", "a"},
        {"a<!ELEMENT x>b", "ab"},
        {"a<!", "a"},
    });
}

TEST(ModernTokenizer, Attributes) {
    RunCases({
        {"<a href=\"x.html\" title='it&apos;s' id=top>",
         "<a href=\"x.html\" title=\"it's\" id=\"top\">"},
        {"<A HREF = \"X.html\"\rCLASS\t=\tbig >", "<a href=\"X.html\" class=\"big\">"},
        {"<input disabled checked=checked>", "<input disabled=\"\" checked=\"checked\">"},
        {"<img alt=>", "<img alt=\"\">"},
        {"<img alt= src=x>", "<img alt=\"src=x\">"},
        {"<a x=\"a>b\" y='\"' z=\"'\">", "<a x=\"a>b\" y=\"\"\" z=\"'\">"},
        {"<a x=\"1\"y='2'z=3>", "<a x=\"1\" y=\"2\" z=\"3\">"},
        {"<a x=a=b`<c>", "<a x=\"a=b`<c\">"},
        {"<a href=x/>", "<a href=\"x/\">"},
        {"<a href=\"x\"/>", "<a href=\"x\"/>"},
        {"<a / x>", "<a x=\"\">"},
        {"<a =x>", "<a =x=\"\">"},
        {"<a x=\"a\rb\">", "<a x=\"a\rb\">"},
        // The first of two attributes of one name wins.
        {"<a id=1 ID=2 Id='3' b>", "<a id=\"1\" b=\"\">"},
        // References in values; a legacy name before "=" or a letter stays.
        {"<a href=\"?a=1&amp;b=2&copy=3&copyx&copy;&copy\">",
         "<a href=\"?a=1&b=2&copy=3&copyx\xA9\xA9\">"},
        {"<a href=?x=1&amp;y=2&lt>", "<a href=\"?x=1&y=2<\">"},
        {"<a title=\"&#65;&#x42;&unknown;&\">", "<a title=\"AB&unknown;&\">"},
        {"<img alt=\"a&nbsp;b\xC2\xA0" "c\">", "<img alt=\"a b c\">"},
    });
}

TEST(ModernTokenizer, AttributesAreReusedFromTagToTag) {
    std::string page = "<a href=one.html id=x class=c><b>t</b><img alt='y'>";
    ModernReader reader;
    ModernInit(reader, page.data(), page.size(), true);
    ModernToken token;
    ASSERT_TRUE(ModernNextToken(reader, token));
    EXPECT_EQ(3u, token.attributeCount);
    ASSERT_TRUE(ModernNextToken(reader, token));
    EXPECT_EQ("<b>", Describe(token));
    ASSERT_TRUE(ModernNextToken(reader, token));
    ASSERT_TRUE(ModernNextToken(reader, token));
    EXPECT_EQ("</b>", Describe(token));
    ASSERT_TRUE(ModernNextToken(reader, token));
    EXPECT_EQ("<img alt=\"y\">", Describe(token));
    EXPECT_EQ(3u, token.attributes.size());
    EXPECT_FALSE(ModernNextToken(reader, token));
}

TEST(ModernTokenizer, References) {
    RunCases({
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&lsqb;x&rsqb; &lpar;y&rpar;", "[x] (y)"},
        {"&eacute;&Eacute;&euro;&mdash;&hellip;", "\xE9\xC9\x80\x97\x85"},
        {"&fjlig;", "fj"},  // two characters
        {"&nbsp;a\xC2\xA0", "\xA0" "a\xA0"},
        {"&Tab;a&NewLine;b&#10;", "\ta\rb\r"},
        // Legacy names without ";", the longest that begins the name.
        {"&amp &copy2023 &eacutex", "& \xA9" "2023 \xE9x"},
        {"&notit; &notin &ampx", "\xACit; \xACin &x"},
        {"&AMP &lt &LT;", "& < <"},
        // Unknown or incomplete: as written.
        {"&xyz; &Amp; &amp-x & &; &#; &#x; &#xZ", "&xyz; &Amp; &-x & &; &#; &#x; &#xZ"},
        {"&" + std::string(40, 'a') + ";", "&" + std::string(40, 'a') + ";"},
        {"AT&T", "AT&T"},
        // Numbers.
        {"&#65;&#x42;&#X43&#0068;&#x000045;", "ABCDE"},
        {"&#233;&#xe9;&#8212;", "\xE9\xE9\x97"},
        {"&#128;&#150;&#x9f;", "\x80\x96\x9F"},  // Windows-1252
        {"&#0;&#xD800;&#x110000;&#99999999999999999999;", "????"},
        {"&#x81;", "?"},
        {"&#60;b>", "<b>"},
    });
    // the longest name of the table, and two characters of which the
    // second, a combining mark, leaves nothing
    EXPECT_EQ("?", Tokenize("&CounterClockwiseContourIntegral;"));
    EXPECT_EQ("?", Tokenize("&NotSucceedsEqual;"));
}

// The table itself against code points known from the HTML standard, across
// its range: Latin, Greek, arrows, mathematical symbols, names that stand for
// two characters, legacy names without ";", and names it lacks.
TEST(ModernTokenizer, NamedReferencesAgainstKnownCodePoints) {
    const struct {
        const char* name;
        uint32_t first, second;
    } known[] = {
        {"eacute;", 0xE9, 0},   {"eacute", 0xE9, 0},    {"Lstrok;", 0x141, 0},   {"AElig;", 0xC6, 0},
        {"nbsp", 0xA0, 0},      {"AMP", 0x26, 0},       {"Omega;", 0x3A9, 0},    {"alpha;", 0x3B1, 0},
        {"rarr;", 0x2192, 0},   {"hArr;", 0x21D4, 0},   {"sum;", 0x2211, 0},     {"le;", 0x2264, 0},
        {"infin;", 0x221E, 0},  {"CounterClockwiseContourIntegral;", 0x2233, 0},
        {"NotSucceedsEqual;", 0x2AB0, 0x338},           {"fjlig;", 0x66, 0x6A},
        {"bne;", 0x3D, 0x20E5}, {"ThickSpace;", 0x205F, 0x200A},
    };
    for (const auto& k : known) {
        ModernReference reference;
        ASSERT_TRUE(ModernNamedReference(k.name, reference)) << k.name;
        EXPECT_EQ(k.first, reference.first) << k.name;
        EXPECT_EQ(k.second, reference.second) << k.name;
    }
    for (const char* unknown : {"eacute;x", "Lstrok", "rarr", "Amp;", "", "xyz;"}) {
        ModernReference reference;
        EXPECT_FALSE(ModernNamedReference(unknown, reference)) << unknown;
    }
}

TEST(ModernTokenizer, RawTextAndRCData) {
    RunCases({
        {"<script>if (a<b && c) x='</b>';</script>y", "<script>|if (a<b && c) x='</b>';|</script>|y"},
        {"<SCRIPT type=x>a</Script >b", "<script type=\"x\">|a|</script>|b"},
        {"<style>p>b{}</STYLE/>x", "<style>|p>b{}|</style>|x"},
        {"<script></script>", "<script>|</script>"},
        {"<script>a</scripty>b</script>", "<script>|a</scripty>b|</script>"},
        {"<script>a<!-- b -->&amp;</script>", "<script>|a<!-- b -->&amp;|</script>"},
        {"<script>never closed <b>", "<script>|never closed <b>"},
        {"<script>a</script", "<script>|a</script"},
        {"<script/>x</script>", "<script/>|x|</script>"},
        {"<xmp><b></xmp>", "<xmp>|<b>|</xmp>"},
        {"<iframe><p>x</iframe>", "<iframe>|<p>x|</iframe>"},
        {"<noscript><p>x</noscript>", "<noscript>|<p>x|</noscript>"},
        {"<noembed><p></noembed><noframes><p></noframes>", "<noembed>|<p>|</noembed>|<noframes>|<p>|</noframes>"},
        {"<title>A &amp; <b>B</b></title>", "<title>|A & <b>B</b>|</title>"},
        {"<textarea>&lt;x&gt;\r</textarea>", "<textarea>|<x>\r|</textarea>"},
        {"<plaintext>a</plaintext><b>&amp;", "<plaintext>|a</plaintext><b>&amp;"},
        {std::string("<script>a\xC3\xA9\0</script>", 21), "<script>|a\xE9?|</script>"},
        // An end tag's name stops at the end of the name, not at a prefix.
        {"<style>a</style2>b</style>", "<style>|a</style2>b|</style>"},
    });
}

TEST(ModernTokenizer, Encodings) {
    // A page in UTF-8: characters mapped, malformed bytes as "?", a
    // character cut by the end of the text too.
    RunCases({
        {"caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D", "caf\xE9 \x97 \x93q\x94"},
        {"a\xC2\xA0" "b", "a\xA0" "b"},
        {"\xEF\xBB\xBFx", "x"},
        {"a\xFF" "b\xC3", "a?b?"},
        {"a\xE2\x82", "a?"},
        {std::string("a\0b", 3), "ab"},
        {std::string("<a x=\"\0\">", 9), "<a x=\"?\">"},
        {"<a title=\"\xC3\xA9t\xC3\xA9\">", "<a title=\"\xE9t\xE9\">"},
    });
    // A page in single bytes: bytes above 127 stay as they are, the no-break
    // space too, but it becomes a space in a value; references still give
    // the handheld's characters.
    RunCases({
        {"caf\xE9\xA0\x96 &eacute;&mdash;", "caf\xE9\xA0\x96 \xE9\x97"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"<img alt=\"a\xA0" "b\xE9\">", "<img alt=\"a b\xE9\">"},
    }, false);
}

TEST(ModernTokenizer, Doctype) {
    const std::string xhtml =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";
    struct Row {
        std::string text;
        bool modern;
    };
    const Row rows[] = {
        {"<!DOCTYPE html>\r<html>", true},
        {"<!doctype HTML>", true},
        {"<!DocType   html  >", true},
        {"\xEF\xBB\xBF<!DOCTYPE html>", true},
        {" \r\n\t\f<!DOCTYPE html>", true},
        {"<!-- generated --><!-- again -->\r<!DOCTYPE html>", true},
        {"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", true},
        {"<!DOCTYPE html SYSTEM 'about:legacy-compat'>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r" + xhtml, true},
        {xhtml, true},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">", true},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">", true},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">", true},
        {"<!doctype html public '-//w3c//dtd html 4.01 transitional//en'>", true},
        {"", false},
        {"<html><body>no doctype</body></html>", false},
        {"text first <!DOCTYPE html>", false},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", false},
        {"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">", false},
        {"<!DOCTYPE html SYSTEM \"http://example.org/x.dtd\">", false},
        {"<!DOCTYPE html foo>", false},
        {"<!DOCTYPE htmlx>", false},
        {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">", false},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0", false},
        {"<!DOCTYPE html", false},
        {"<!-- unclosed <!DOCTYPE html>", false},
        {"\xEF\xBB\xBF", false},
    };
    for (const Row& row : rows) EXPECT_EQ(row.modern, ModernHasDoctype(row.text.data(), row.text.size())) << row.text;
    // Only the given length counts.
    std::string cut = "<!DOCTYPE html>";
    EXPECT_FALSE(ModernHasDoctype(cut.data(), cut.size() - 1));
}

TEST(ModernTokenizer, Title) {
    struct Row {
        std::string page;
        std::string title;
        bool utf8;
    };
    const Row rows[] = {
        {"<!DOCTYPE html><html><head><title>2.5. Querying a Table</title></head>", "2.5. Querying a Table", true},
        {"<title>\r  A\t &amp;&nbsp; B  \r</title>", "A & B", true},
        {"<TITLE>caf\xC3\xA9 &mdash; x</TITLE><title>second</title>", "caf\xE9 \x97 x", true},
        {"<title>caf\xE9</title>", "caf\xE9", false},
        {"<title></title>", "", true},
        {"<title> \r </title>", "", true},
        {"<html><head></head><body>no title</body>", "", true},
        {"<body><title>late</title>", "", true},
        {"<svg><title>figure</title></svg><title>page</title>", "page", true},
        {"<!-- <title>no</title> --><title>yes</title>", "yes", true},
        {"<title>never closed <b>x", "never closed <b>x", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.title, ModernTitle(row.page.data(), row.page.size(), row.utf8)) << row.page;
}

TEST(ModernTokenizer, TitleLeavesTheDocumentBeingReadAlone) {
    std::string page = "<p>one<title>t</title>two";
    ModernReader reader;
    ModernInit(reader, page.data(), page.size(), true);
    ModernToken token;
    ASSERT_TRUE(ModernNextToken(reader, token));
    EXPECT_EQ("t", ModernTitle(page.data(), page.size(), true));
    ASSERT_TRUE(ModernNextToken(reader, token));
    EXPECT_EQ("one", token.text);
}

}  // namespace
