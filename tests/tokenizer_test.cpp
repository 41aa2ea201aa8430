// Tokenizer tests: whole token sequences and the messages printed while
// reading them, for tags, parameters, text runs, skipped elements and the
// cut of long runs; plus random and truncated input that must neither crash
// nor hang.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/test_util.h"
#include "tokenizer/tokenizer.h"

namespace {

// The tokenizer's storage, kept from one reading to the next as a run keeps
// it (the after-break flag carries over).
HTMLParserState& Parser() {
    // A function-local static gives every test the same state object, so whatever one reading
    // leaves in it, such as the after-break flag, reaches the next reading.
    static HTMLParserState parser;
    return parser;
}

// The after-break flag survives between documents; reading one tag sets it
// to a known state.
void SetAfterBreak(bool set) {
    // "<BR>" sets the flag and "<B>" clears it, as TextRunsAndAfterBreak shows: after BR a run's
    // leading blank is dropped, and after B it is kept. Reading and freeing this one tag is enough
    // to set the flag.
    HTMLParserInit(Parser(), set ? "<BR>" : "<B>");
    HTMLParserFreeTag(Parser(), HTMLParserNextTag(Parser()));
}

// One token as text: T[run], S<id>{params} / E<id>{params} for known tags,
// N+[name] / N-[name] for unknown ones. Parameters are NAME or NAME=value,
// separated by commas.
std::string Describe(HTMLTag* tag) {
    // Text tokens carry their zero-terminated run in data; for example, "  Hello" read with the
    // flag set gives "T[Hello]".
    if (tag->id == TAG_TEXT) return "T[" + std::string(static_cast<char*>(tag->data)) + "]";
    // Unknown tags keep their upper-cased name in data. The null check only keeps the description
    // printable, and the random test separately asserts that the name is never null.
    if (tag->id == TAG_NULL) {
        return std::string("N") + (tag->opening ? "+" : "-") + "[" +
               (tag->data ? static_cast<char*>(tag->data) : "(null)") + "]";
    }
    // Known tags keep a linked parameter list in data. "<A X=1 Y>" gives "S2{X=1,Y}", where a
    // parameter without a value prints its name alone.
    std::string text = (tag->opening ? "S" : "E") + std::to_string(tag->id) + "{";
    bool first = true;
    for (HTMLParameter* p = static_cast<HTMLParameter*>(tag->data); p; p = p->next) {
        if (!first) text += ",";
        first = false;
        text += p->name ? p->name : "(null)";
        if (p->value) text += std::string("=") + p->value;
    }
    return text + "}";
}

struct Tokens {
    std::string tokens;  // descriptions joined by "|"
    std::string output;  // everything printed meanwhile
    // Each text run is kept as its own string, so tests can see where a long run was cut.
    std::vector<std::string> runs;
};

// Pulls every token of text the way the render driver does: skipped elements
// are passed to SkipElement, every token is released.
Tokens Tokenize(const std::string& text, bool afterBreak = false) {
    // The flag is fixed first, because whether a document's leading blank survives depends on it.
    SetAfterBreak(afterBreak);
    Tokens result;
    CaptureStdout capture;
    HTMLParserInit(Parser(), text.c_str());
    // The guard caps a reading at 100000 tokens, so a tokenizer that never returns null ends the
    // test instead of hanging it.
    for (int guard = 0; guard < 100000; ++guard) {
        HTMLTag* tag = HTMLParserNextTag(Parser());
        if (tag == nullptr) break;
        if (!result.tokens.empty()) result.tokens += "|";
        result.tokens += Describe(tag);
        if (tag->id == TAG_TEXT) result.runs.push_back(static_cast<char*>(tag->data));
        // As in the driver, an unknown tag whose name is on the skip list has its content consumed
        // by SkipElement before the next read. "<HEAD><TITLE>x</TITLE></HEAD>after" therefore
        // yields only N+[HEAD] and T[after].
        if (tag->id == TAG_NULL && IsSkippedTag(static_cast<char*>(tag->data))) SkipElement(Parser(), tag);
        // The token is released right after it is described, so its run and description are copied
        // into result first.
        HTMLParserFreeTag(Parser(), tag);
    }
    result.output = capture.Finish();
    return result;
}

// The pair of messages expected when a tag's parameters reach a '<' before any '>': first from the
// parameter reader, then from the tag reader naming the tag.
std::string MissingBoth(const std::string& name) {
    return "\r\nReadParameters() -- missing '>' for tag\n\r\nReadTag() -- missing '>' for tag '" + name +
           "'\n";
}

// One table row: the input, the expected tokens joined by "|", the expected printed text, and the
// after-break state to start from.
struct Case {
    std::string input;
    std::string tokens;
    std::string output;
    bool afterBreak = false;
};

// Each row is read on its own. Failures show the input in hex because rows hold control and high
// bytes.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Tokens got = Tokenize(c.input, c.afterBreak);
        EXPECT_EQ(c.tokens, got.tokens) << "input: " << Hex(c.input);
        EXPECT_EQ(c.output, got.output) << "input: " << Hex(c.input);
    }
}

// Names are upper-cased, and blanks, carriage returns and tabs around them are ignored. Several
// names share an id: EM and U both give 7. H4 and STRONG have no id and come out as N tokens. A
// lone "<" at the end gives no token at all.
TEST(Tokenizer, TagsAndNames) {
    RunCases({
        {"<b>", "S4{}", ""},
        {"<B>", "S4{}", ""},
        {"< B >", "S4{}", ""},
        {"</b >", "E4{}", ""},
        {"<\r/\tb>", "E4{}", ""},
        {"<EM>", "S7{}", ""},
        {"<U>", "S7{}", ""},
        {"<DT>", "S17{}", ""},
        {"<H4>", "N+[H4]", ""},
        {"<strong>", "N+[STRONG]", ""},
        {"</FOO x=1>", "N-[FOO]", ""},
        {"<!-- note -->", "N+[!-- ]", ""},
        {"<!-- a > b -->x", "N+[!-- ]|T[ b -->x]", ""},
        {"<>abc def<B>", "N+[>]|S4{}", MissingBoth(">")},
        {"a < b c>d", "T[a ]|S4{C}|T[d]", ""},
        {"<B", "S4{}", "\r\nReadTag() -- missing '>' for tag 'B'\n"},
        {"</", "N-[]", "\r\nReadTag() -- missing '>' for tag ''\n"},
        {"<", "", ""},
        {"abc< \r\t", "T[abc]", ""},
        {"<\x80x>", "N+[\x80]", ""},
    });
}

// Unquoted values stop at punctuation, so "X.htm" becomes the value X followed by bare parameters
// "." and "HTM", and "+1" splits into "+" and "1". An empty value drops its parameter: "<A X=1
// NAME=>" keeps only X=1. Quoted values keep their quotes, and carriage returns inside them become
// spaces.
TEST(Tokenizer, Parameters) {
    RunCases({
        {"</A NAME=x>", "E2{NAME=x}", ""},
        {"<A HREF=\"x.htm\">", "S2{HREF=\"x.htm\"}", ""},
        {"<a href=X.htm>", "S2{HREF=X,.,HTM}", ""},
        {"<FONT SIZE=+1>", "S8{SIZE=+,1}", ""},
        {"<FONT SIZE=3>", "S8{SIZE=3}", ""},
        {"<A HREF=/dir/x.htm>", "S2{HREF=/,DIR,/,X,.,HTM}", ""},
        {"<HR NOSHADE>", "S13{NOSHADE}", ""},
        {"<A NAME=>", "S2{}", ""},
        {"<A X=1 NAME=>", "S2{X=1}", ""},
        {"<A NAME=<B>", "S2{}|S4{}", "\r\nReadTag() -- missing '>' for tag 'A'\n"},
        {"<A HREF= >more text<B>", "S2{HREF=>,MORE,TEXT}|S4{}", MissingBoth("A")},
        {"<A X = \"q r\" Y>", "S2{X=\"q r\",Y}", ""},
        {"<A X=\"a\rb\tc\r\rd\">", "S2{X=\"a b\tc  d\"}", ""},
        {"<A X=\"a&amp;<b>\">", "S2{X=\"a&amp;<b>\"}", ""},
        {"<A X=&amp;>", "S2{X=&,AMP,;}", ""},
        {"<A #x=1>", "S2{#X=1}", ""},
        {"<A X=\"abc", "S2{X=\"abc\"}", "\r\nReadTag() -- missing '>' for tag 'A'\n"},
        {"<A X=", "S2{X=}", "\r\nReadTag() -- missing '>' for tag 'A'\n"},
        {"<IMG ALT=\"Logo>Text<P>", "S14{ALT=\"Logo>Text\"}|S17{}", MissingBoth("IMG")},
        {"<A X=\"a<p>b\">", "S2{X=\"a\"}|S17{}|T[b\">]", MissingBoth("A")},
        {"<A X=\"a<P >b\">", "S2{X=\"a<P >b\"}", ""},
        {"<A X=\"\">", "S2{X=\"\"}", ""},
    });
}

// After BR, P, DT and the closing H1 and H2, the next run loses its leading blanks; after other
// tags, including an unknown one following BR, one blank remains. Blanks collapse to one space,
// and text made only of blanks gives no token.
TEST(Tokenizer, TextRunsAndAfterBreak) {
    RunCases({
        {"  Hello,\r   world  ", "T[Hello, world ]", "", true},
        {"  Hello,\r   world  ", "T[ Hello, world ]", "", false},
        {"<BR>  next", "S5{}|T[next]", ""},
        {"<P>  next", "S17{}|T[next]", ""},
        {"<DT>  next", "S17{}|T[next]", ""},
        {"</H2> next", "E10{}|T[next]", ""},
        {"</H1> next", "E9{}|T[next]", ""},
        {"<B> next", "S4{}|T[ next]", ""},
        {"</P> next", "E17{}|T[ next]", ""},
        {"</BR> next", "E5{}|T[ next]", ""},
        {"<H2> next", "S10{}|T[ next]", ""},
        {"<BR><XYZ> next", "S5{}|N+[XYZ]|T[ next]", ""},
        {"<BR>next", "S5{}|T[next]", ""},
        {"", "", ""},
        {" \r\t ", "", ""},
        {"a\t\tb <I>c", "T[a b ]|S7{}|T[c]", ""},
    });
}

TEST(Tokenizer, AfterBreakSurvivesDocumentsAndFailedTags) {
    // A document that ends right after "<" leaves the flag as the last real
    // tag set it; the next document starts with it.
    Tokenize("<BR><");
    CaptureStdout capture;
    HTMLParserInit(Parser(), " x");
    HTMLTag* tag = HTMLParserNextTag(Parser());
    ASSERT_NE(nullptr, tag);
    // The leading blank is dropped, which happens only with the flag set, and nothing is printed.
    EXPECT_STREQ("x", static_cast<char*>(tag->data));
    HTMLParserFreeTag(Parser(), tag);
    EXPECT_EQ("", capture.Finish());
}

// The skip ends at the first closing tag of the same name in any case, so a nested FORM leaves "b"
// and a stray closing tag behind. An unclosed SCRIPT consumes the rest of the document, and
// entities inside it are still decoded, hence the message about "AMP".
TEST(Tokenizer, SkippedElements) {
    RunCases({
        {"<HEAD><TITLE>x</TITLE></HEAD>after", "N+[HEAD]|T[after]", ""},
        {"<SCRIPT>a<b>c &AMP; d", "N+[SCRIPT]",
         "\nSpecialCharacter() -- unknown special character \"AMP\"\n"},
        {"</SCRIPT>x", "N-[SCRIPT]|T[x]", ""},
        {"<script>a</Script>b", "N+[SCRIPT]|T[b]", ""},
        {"<FORM><FORM>a</FORM>b</FORM>c", "N+[FORM]|T[b]|N-[FORM]|T[c]", ""},
        {"<TITLE>a</B>b</TITLE >", "N+[TITLE]", ""},
    });
    for (const char* name : {"AU", "COMMENT", "FIGURE", "FORM", "HEAD", "MAP", "MARQUEE", "PERSON",
                             "SCRIPT", "TITLE", "VAR"}) {
        InitSkipList();
        EXPECT_TRUE(IsSkippedTag(name)) << name;
    }
    // Matching is exact: a longer name or lower case does not count, and the tokenizer upper-cases
    // names before asking.
    EXPECT_FALSE(IsSkippedTag("SCRIPTS"));
    EXPECT_FALSE(IsSkippedTag("script"));
    EXPECT_FALSE(IsSkippedTag("B"));
}

TEST(Tokenizer, TagTable) {
    struct Row {
        const char* name;
        int id;
    };
    // Each name is tried in lower case, so the table also checks case folding; ids repeat where
    // tags share a meaning.
    const Row rows[] = {
        {"A", 2},      {"B", 4},       {"BLINK", 7},   {"BLOCKQUOTE", 4}, {"BODY", 3},  {"BQ", 4},
        {"BR", 5},     {"CENTER", 6},  {"CITE", 4},    {"CODE", 4},       {"CREDIT", 4}, {"DIR", 20},
        {"DT", 17},    {"EM", 7},      {"FONT", 8},    {"H1", 9},         {"H2", 10},   {"H3", 11},
        {"HTML", 12},  {"HR", 13},     {"I", 7},       {"IMG", 14},       {"KBD", 7},   {"LI", 15},
        {"LISTING", 4}, {"MENU", 20},  {"NL", 16},     {"NOTE", 4},       {"OL", 16},   {"P", 17},
        {"Q", 18},     {"S", 19},      {"SAMP", 4},    {"ST", 4},         {"TT", 7},    {"U", 7},
        {"UL", 20},
    };
    for (const Row& row : rows) {
        std::string lower = row.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ("S" + std::to_string(row.id) + "{}", Tokenize("<" + lower + ">").tokens) << row.name;
    }
}

// HTMLParserTagName reports the name of the id rather than the text written. CITE reads as B, EM
// as BLINK, OL as NL and MENU as DIR, a closing tag gains "/", and text or unknown tags give
// UNKNOWN.
TEST(Tokenizer, TagNames) {
    struct Row {
        const char* input;
        const char* name;
    };
    const Row rows[] = {
        {"<CITE>", "B"}, {"</CITE>", "/B"}, {"<EM>", "BLINK"}, {"</OL>", "/NL"}, {"<DT>", "DT"},
        {"<MENU>", "DIR"}, {"x", "UNKNOWN"}, {"<H4>", "UNKNOWN"}, {"</H4>", "UNKNOWN"}, {"<HR>", "HR"},
    };
    for (const Row& row : rows) {
        // Each row starts from a known flag.
        SetAfterBreak(false);
        HTMLParserInit(Parser(), row.input);
        HTMLTag* tag = HTMLParserNextTag(Parser());
        ASSERT_NE(nullptr, tag) << row.input;
        EXPECT_STREQ(row.name, HTMLParserTagName(Parser(), tag)) << row.input;
        HTMLParserFreeTag(Parser(), tag);
    }
    // The name survives reading the next token.
    HTMLParserInit(Parser(), "<CITE><VERYLONGNAME>");
    HTMLTag* first = HTMLParserNextTag(Parser());
    const char* name = HTMLParserTagName(Parser(), first);
    // The longer second tag is read before the comparison, so a name kept in storage that the next
    // read reuses would show up here.
    HTMLTag* second = HTMLParserNextTag(Parser());
    EXPECT_STREQ("B", name);
    HTMLParserFreeTag(Parser(), first);
    HTMLParserFreeTag(Parser(), second);
}

// The parameter walk is a cursor held in the parser state: HTMLParserFirstParameter starts it on a
// tag, and HTMLParserNextParameter advances it until it returns null.
TEST(Tokenizer, ParameterCursor) {
    CaptureStdout capture;
    const std::string mustCall = "\r\nHTMLParserNextParameter() -- You must call HTMLParserFirstParameter()\n";

    HTMLParserInit(Parser(), "<A HREF=x NAME=y><B>text<H9>");
    HTMLTag* anchor = HTMLParserNextTag(Parser());
    HTMLTag* bold = HTMLParserNextTag(Parser());
    HTMLTag* text = HTMLParserNextTag(Parser());
    HTMLTag* unknown = HTMLParserNextTag(Parser());

    HTMLParameter* p = HTMLParserFirstParameter(Parser(), anchor);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("HREF", p->name);
    p = HTMLParserNextParameter(Parser());
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("NAME", p->name);
    EXPECT_STREQ("y", p->value);
    EXPECT_EQ(nullptr, HTMLParserNextParameter(Parser()));
    EXPECT_EQ("", capture.Finish());

    CaptureStdout misuse;
    EXPECT_EQ(nullptr, HTMLParserNextParameter(Parser()));             // after the last one
    EXPECT_EQ(nullptr, HTMLParserFirstParameter(Parser(), bold));        // no parameters
    // A known tag without parameters returns null silently yet leaves no walk open, so this step
    // prints the must-call message. Text and unknown tokens below print the parameterless message
    // instead.
    EXPECT_EQ(nullptr, HTMLParserNextParameter(Parser()));
    EXPECT_EQ(nullptr, HTMLParserFirstParameter(Parser(), text));
    EXPECT_EQ(nullptr, HTMLParserFirstParameter(Parser(), unknown));
    EXPECT_EQ(nullptr, HTMLParserFirstParameter(Parser(), nullptr));
    HTMLParserFreeTag(Parser(), nullptr);
    // A walk left open on a released token must not reach freed memory.
    EXPECT_NE(nullptr, HTMLParserFirstParameter(Parser(), anchor));
    HTMLParserFreeTag(Parser(), anchor);
    // Releasing the tag ends its walk, so this step prints the must-call message and returns null.
    EXPECT_EQ(nullptr, HTMLParserNextParameter(Parser()));
    EXPECT_EQ(mustCall + mustCall + "\r\nHTMLParser() -- parameterless tag passed\n" +
                  "\r\nHTMLParser() -- parameterless tag passed\n" +
                  "\r\nHTMLParserFirstParameter() -- NULL tag passed\n" +
                  "\r\nHTMLParserFreeTag() -- failed to lock tag\n" + mustCall,
              misuse.Finish());
    HTMLParserFreeTag(Parser(), bold);
    HTMLParserFreeTag(Parser(), text);
    HTMLParserFreeTag(Parser(), unknown);
}

// Names are cut to 999 characters and values to 9999. The excess is dropped rather than read as
// more parameters, while a later parameter such as Y is still read.
TEST(Tokenizer, LongNamesAndValuesAreCut) {
    const std::string x1500(1500, 'x');
    RunCases({
        {"<" + x1500 + " y>z", "N+[" + std::string(999, 'X') + "]|T[z]", ""},
        {"<A " + x1500 + "=1>", "S2{" + std::string(999, 'X') + "=1}", ""},
        {"<A " + std::string(1200, '+') + ">", "S2{" + std::string(999, '+') + "}", ""},
        {"<A X=" + std::string(12000, 'b') + " Y>", "S2{X=" + std::string(9999, 'b') + ",Y}", ""},
        {"<A X=" + std::string(12000, '-') + ">", "S2{X=" + std::string(9999, '-') + "}", ""},
    });
}

// A quoted value holds at most 9999 characters between its quotes. Exactly 9999 fit silently.
// Longer ones print the buffer message, close the value at the limit and read the remainder,
// closing quote included, as bare parameters.
TEST(Tokenizer, OverlongQuotedValueIsClosedAndRestReadAsParameters) {
    const std::string a9999(9999, 'a');
    RunCases({
        {"<A X=\"" + a9999 + "\">", "S2{X=\"" + a9999 + "\"}", ""},
        {"<A X=\"" + a9999 + "bc d\">", "S2{X=\"" + a9999 + "\",BC,D,\"}",
         "\r\nLength of quoted string exceeds buffer size of 10000\n"},
        // One character over the limit: it and the closing quote are read as parameters.
        {"<A X=\"" + a9999 + "b\">", "S2{X=\"" + a9999 + "\",B,\"}",
         "\r\nLength of quoted string exceeds buffer size of 10000\n"},
    });
}

// Joins the runs of a document as the reader sees them.
std::string Joined(const std::vector<std::string>& runs) {
    std::string all;
    for (const std::string& run : runs) all += run;
    return all;
}

// The words "w0 w1 w2 ..." are added until the text reaches 12000 characters, more than one run
// can hold.
TEST(Tokenizer, LongRunIsCutAtItsLastSpace) {
    std::string text;
    for (int word = 0; text.size() < 12000; ++word) {
        if (!text.empty()) text += ' ';
        text += "w" + std::to_string(word);
    }
    Tokens got = Tokenize(text);
    // Exactly two runs: the first ends on a word at most 9999 characters long, and the space at
    // the cut opens the second.
    ASSERT_EQ(2u, got.runs.size());
    EXPECT_LE(got.runs[0].size(), 9999u);
    EXPECT_NE(' ', got.runs[0].back());
    EXPECT_EQ(' ', got.runs[1][0]);
    EXPECT_EQ(text, Joined(got.runs));  // no word lost or repeated

    // The cut resumes at the first blank of a collapsed run of blanks, and at
    // the "&" of an entity that gave the space.
    const std::string a9990(9990, 'a'), b20(20, 'b');
    // In the last row the two numeric spaces do not collapse: the first stays at the end of the
    // first run, and the cut falls at the second entity.
    RunCases({
        {std::string(9998, 'a') + " bbbb", "T[" + std::string(9998, 'a') + "]|T[ bbbb]", ""},
        {a9990 + " \r\t  " + b20, "T[" + a9990 + "]|T[ " + b20 + "]", ""},
        {a9990 + "&nbsp;" + b20, "T[" + a9990 + "]|T[ " + b20 + "]", ""},
        {a9990 + "&#32;&#32;" + b20, "T[" + a9990 + " ]|T[ " + b20 + "]", ""},
    });
}

// 26 letters repeat to 30000 characters with no space anywhere.
TEST(Tokenizer, LongRunWithoutSpacesComesOutWhole) {
    std::string text;
    for (int i = 0; i < 30000; ++i) text += static_cast<char>('a' + i % 26);
    Tokens got = Tokenize(text);
    // Pieces of at most 9999 characters: 9999 * 3 = 29997, so a fourth run holds the last 3.
    ASSERT_EQ(4u, got.runs.size());
    EXPECT_EQ(9999u, got.runs[0].size());
    EXPECT_EQ(text, Joined(got.runs));

    // A written-out reference can pass the mark; the run then ends as it stands.
    const std::string a9998(9998, 'a');
    // The entity pushes the first run to 9998 + 6 = 10004 characters, past the 9999 mark, and the
    // run is ended there rather than cut back.
    RunCases({
        {a9998 + "&xxxxx y", "T[" + a9998 + "&xxxxx]|T[ y]", ""},
        // The only space is the entity right after the leading one: the cut
        // gives a lone space, and the re-read "&" makes progress.
        {"<B> &nbsp;" + std::string(10000, 'c'),
         "S4{}|T[ ]|T[ " + std::string(9998, 'c') + "]|T[cc]", ""},
    });
}

// The fixed seed makes every failure repeatable. Doubled markup characters in the alphabet make
// tags, quotes and entities frequent.
TEST(Tokenizer, RandomBytesNeitherCrashNorHang) {
    std::mt19937 random(12345);
    const std::string alphabet = "<<>>\"\"==&&;;##//  \r\tabPpBR!-xyz09";
    CaptureStdout capture;  // unknown entities print; keep the log quiet
    for (int round = 0; round < 3000; ++round) {
        size_t length = random() % 300;
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            // One character in four is any byte from 1 to 255, never zero, which would end the C
            // string early.
            text += random() % 4 == 0 ? static_cast<char>(1 + random() % 255)
                                      : alphabet[random() % alphabet.size()];
        }
        // Rounds alternate the flag so both starting states are covered.
        SetAfterBreak(round % 2 == 0);
        HTMLParserInit(Parser(), text.c_str());
        size_t tokens = 0;
        while (HTMLTag* tag = HTMLParserNextTag(Parser())) {
            ++tokens;
            // More than 2 * length + 2 tokens means the tokenizer is producing tokens without
            // consuming input.
            ASSERT_LE(tokens, 2 * length + 2) << Hex(text);
            if (tag->id == TAG_NULL) {
                ASSERT_NE(nullptr, tag->data);
                if (IsSkippedTag(static_cast<char*>(tag->data))) SkipElement(Parser(), tag);
            } else if (tag->id != TAG_TEXT) {
                // Every parameter of a known tag must have a non-empty name, however broken the
                // markup.
                for (HTMLParameter* p = HTMLParserFirstParameter(Parser(), tag); p; p = HTMLParserNextParameter(Parser())) {
                    ASSERT_NE(nullptr, p->name);
                    ASSERT_NE('\0', p->name[0]);
                }
            }
            HTMLParserFreeTag(Parser(), tag);
        }
    }
    capture.Finish();
}

// Every prefix of the page, from empty to whole, is read, so each construct is cut at every
// position.
TEST(Tokenizer, TruncatedPagesNeitherCrashNorHang) {
    const std::string page =
        "<HTML>\r<HEAD><TITLE>News &amp; more</TITLE></HEAD>\r<BODY>\r"
        "<H1 ALIGN=\"center\">Top stories</H1>\r<P>First &nbsp;line&#33; <A HREF=\"a.htm\">link</A>\r"
        "<IMG SRC=\"logo.gif\" ALT=\"Logo\" WIDTH=50><BR>\r<!-- a comment -->\r"
        "<UL><LI>one<LI>two &copy; &Agrave;</UL>\r<SCRIPT>var x = 1 < 2;</SCRIPT>\r"
        "<FONT SIZE=+1>big</FONT> AT&T &#321;\r</BODY></HTML>\r";
    CaptureStdout capture;
    for (size_t cut = 0; cut <= page.size(); ++cut) {
        std::string text = page.substr(0, cut);
        HTMLParserInit(Parser(), text.c_str());
        size_t tokens = 0;
        while (HTMLTag* tag = HTMLParserNextTag(Parser())) {
            // The same bound as in the random test applies, with the prefix length as the input
            // size.
            ASSERT_LE(++tokens, 2 * cut + 2);
            if (tag->id == TAG_NULL && IsSkippedTag(static_cast<char*>(tag->data))) SkipElement(Parser(), tag);
            HTMLParserFreeTag(Parser(), tag);
        }
    }
    capture.Finish();
}

}  // namespace
