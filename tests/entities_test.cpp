// Character entity tests: the entity table, numeric references, and how
// references read inside text runs (complete, incomplete, unknown).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_util.h"
#include "tokenizer/tokenizer.h"

namespace {

// The tokenizer's storage, kept from one reading to the next as a run keeps
// it (the after-break flag carries over).
HTMLParserState& Parser() {
    // A function-local static makes one parser object that every call shares, so the state each
    // reading leaves behind is the state the next reading starts from.
    static HTMLParserState parser;
    return parser;
}

// The texts of every run of a document, joined by "|", and what was printed.
struct Read {
    std::string runs;
    std::string output;
};

Read ReadDocument(const std::string& text) {
    HTMLParserInit(Parser(), "<B>");  // known after-break state: clear
    // Reading and freeing one tag of the "<B>" document puts the shared state where that tag
    // leaves it, so a case does not inherit whatever the previous document's last tag left behind.
    HTMLParserFreeTag(Parser(), HTMLParserNextTag(Parser()));
    Read result;
    // Capture starts only after the reset, so anything the reset prints is not counted in the
    // case's output.
    CaptureStdout capture;
    HTMLParserInit(Parser(), text.c_str());
    while (HTMLTag* tag = HTMLParserNextTag(Parser())) {
        // The separator goes in before every tag but the first, so "a&b<I>" reads as "a&b|<7>".
        if (!result.runs.empty()) result.runs += "|";
        if (tag->id == TAG_TEXT) {
            result.runs += static_cast<char*>(tag->data);
        } else if (tag->id != TAG_NULL) {
            // A tag other than text is written as "<", its id, the first parameter's value if
            // there is one, and ">"; for "<A HREF=\"a&amp;b\">" the value keeps its quotes, giving
            // "<2\"a&amp;b\">".
            HTMLParameter* p = static_cast<HTMLParameter*>(tag->data);
            result.runs += std::string("<") + std::to_string(tag->id) + (p && p->value ? p->value : "") + ">";
        }
        // Each tag goes back to the parser before the next is asked for.
        HTMLParserFreeTag(Parser(), tag);
    }
    result.output = capture.Finish();
    return result;
}

// The exact text SpecialCharacter prints for a name it does not know, newline before and after,
// with the name in quotes.
std::string Unknown(const std::string& name) {
    return "\nSpecialCharacter() -- unknown special character \"" + name + "\"\n";
}

TEST(Entities, TableGivesHandheldBytes) {
    struct Row {
        const char* name;
        int byte;
    };
    // Column by column, as the handheld's character set places them.
    const Row rows[] = {
        {"quot", 0x22},   {"amp", 0x26},    {"lt", 0x3C},     {"gt", 0x3E},     {"nbsp", 0x20},
        {"iexcl", 0xAD},  {"cent", 0xA1},   {"pound", 0xA2},  {"curren", 0xA3}, {"yen", 0xA5},
        {"brvbar", 0xA6}, {"sect", 0xA7},   {"uml", 0xA8},    {"copy", 0xA9},   {"ordf", 0xAA},
        {"laquo", 0xAE},  {"not", 0xAA},    {"shy", 0xAD},    {"reg", 0xAE},    {"macr", 0xAF},
        {"deg", 0xB0},    {"plusmn", 0xB1}, {"sup2", 0xB2},   {"sup3", 0xB3},
        {"acute", 0xB4},  {"micro", 0xB5},  {"para", 0xB6},   {"middot", 0xB7}, {"cedil", 0xB8},
        {"sup1", 0xB9},   {"ordm", 0xBA},   {"raquo", 0xAF},  {"frac14", 0xAC}, {"frac12", 0xAB},
        {"frac34", 0xBE}, {"iquest", 0xBF}, {"times", 0xD7},  {"divide", 0xF7}, {"oslash", 0xF8},
        {"agrave", 0xE0}, {"aacute", 0xE1}, {"acirc", 0xE2},  {"egrave", 0xE8}, {"eacute", 0xE9},
        {"ecirc", 0xEA},  {"aring", 0xE5},  {"auml", 0xE4},   {"ouml", 0xF6},
        {"Aring", 0xC5},  {"Auml", 0xC4},   {"Ouml", 0xD6},   {"Ntilde", 0xD1}, {"ntilde", 0xF1},
        {"yacute", 0xFD}, {"Yacute", 0xDD}, {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},
        {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icirc", 0xCE},  {"Ograve", 0xD2}, {"Oacute", 0xD3},
        {"Ocirc", 0xD4},  {"Otilde", 0xD5}, {"Oslash", 0xD8}, {"Ugrave", 0xD9}, {"Uacute", 0xDA},
        {"Ucirc", 0xDB},  {"Uuml", 0xDC},
    };
    // Guards the table's size, so a row added or dropped by mistake fails here instead of silently
    // going unchecked.
    ASSERT_EQ(70u, sizeof(rows) / sizeof(rows[0]));
    CaptureStdout capture;
    for (const Row& row : rows) EXPECT_EQ(row.byte, SpecialCharacter(row.name)) << row.name;
    // Known names print nothing.
    EXPECT_EQ("", capture.Finish());
}

TEST(Entities, NumericReferences) {
    struct Row {
        const char* name;
        int byte;
    };
    // As the rows show, the number wraps at 256: "#321" gives 321 - 256 = 65, "#1000" gives 1000 -
    // 3 * 256 = 232, and "#256" gives 0. Non-digits go in at their code minus 48: "#A" is 65 - 48
    // = 17, "##" is 35 - 48 = -13, which wraps to 0xF3, and "#1A" is 1 * 10 + 17 = 27.
    const Row rows[] = {
        {"#65", 'A'},  {"#321", 'A'}, {"#160", 0xA0}, {"#161", 0xA1}, {"#0", 0},    {"#256", 0},
        {"#", 0},      {"#1000", 232}, {"#0065", 'A'},
        // Any character counts as a digit worth its code minus 48.
        {"#A", 17},    {"##", 0xF3},  {"#1A", 27},
        {"#99999999999999999999", 0xFF},
    };
    CaptureStdout capture;
    for (const Row& row : rows) EXPECT_EQ(row.byte, SpecialCharacter(row.name)) << row.name;
    EXPECT_EQ("", capture.Finish());
}

TEST(Entities, UnknownNamesBecomeASpaceWithAMessage) {
    // Names are matched with their case: "AMP" and "Nbsp" differ from table entries only in case,
    // and "Agrave" is unknown although "agrave" is known. The empty name is unknown as well.
    for (const char* name : {"AMP", "Agrave", "ccedil", "atilde", "euml", "trade", "", "Nbsp"}) {
        // A new capture for each name, so each message is checked on its own.
        CaptureStdout capture;
        EXPECT_EQ(0x20, SpecialCharacter(name)) << name;
        EXPECT_EQ(Unknown(name), capture.Finish());
    }
}

TEST(Entities, ReferencesInTextRuns) {
    struct Case {
        std::string input;
        std::string runs;
        std::string output;
    };
    // As these expectations show, only a name closed by ";" is translated. A byte above 0x7F, a
    // "-", a space or a second "&" ends the name and leaves the text as written ("&c\x80;",
    // "&x-y;", "&a&b;c"). A "\r" reads as a space, and runs of spaces shrink to one.
    const std::vector<Case> cases = {
        {"&amp;", "&", ""},
        {"&lt;b>", "<b>", ""},  // a translated "<" starts no tag
        {"&quot;", "\"", ""},
        {"&AMP;", " ", Unknown("AMP")},
        {"x &Agrave; y", "x  y", Unknown("Agrave")},
        {"AT&T", "AT&T", ""},
        {"&amp  x", "&amp x", ""},
        {"&#65;&#321;&#160;&nbsp;", "AA\xA0 ", ""},
        {"&;", " ", Unknown("")},
        {"&iexcl;&#161;", "\xAD\xA1", ""},
        {"&agrave;", "\xE0", ""},
        {"a&nbsp;&nbsp;b", "a  b", ""},
        {"a &nbsp; b", "a  b", ""},
        {"a&", "a&", ""},
        {"a&#", "a&#", ""},
        {"a&b<I>", "a&b|<7>", ""},
        {"&a&b;c", "&a c", Unknown("b")},
        {"&c\x80;", "&c\x80;", ""},
        {"&x-y;", "&x-y;", ""},
        {"&amp\r;", "&amp ;", ""},
        // A zero byte ends the run's text.
        {"x&#0;abc", "x", ""},
        {"x&#256;abc<B>d", "x|<4>|d", ""},
        // Parameter values are never translated.
        {"<A HREF=\"a&amp;b\">", "<2\"a&amp;b\">", ""},
    };
    // Each case goes through ReadDocument, which resets the shared parser first, so the order of
    // the cases does not matter.
    for (const Case& c : cases) {
        Read got = ReadDocument(c.input);
        EXPECT_EQ(c.runs, got.runs) << "input: " << Hex(c.input);
        EXPECT_EQ(c.output, got.output) << "input: " << Hex(c.input);
    }
}

TEST(Entities, LongNamesAreConsumedWholeAndCut) {
    const std::string long1500(1500, 'e');
    const std::string kept(999, 'e');
    // A closed name is consumed whole and becomes a space, but the message names only its first
    // 999 characters.
    Read complete = ReadDocument("&" + long1500 + ";z");
    EXPECT_EQ(" z", complete.runs);
    EXPECT_EQ(Unknown(kept), complete.output);
    // An unclosed name is given back as text cut to 999 characters, so 1500 - 999 = 501 of the
    // "e"s are lost and nothing is printed.
    Read incomplete = ReadDocument("&" + long1500 + " z");
    EXPECT_EQ("&" + kept + " z", incomplete.runs);
    EXPECT_EQ("", incomplete.output);
}

}  // namespace
