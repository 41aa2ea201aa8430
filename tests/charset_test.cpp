// Documents that declare UTF-8: recognising the declaration, the mapping of
// characters onto the handheld's bytes, references, malformed input, the
// text-run limits, image labels, a real manual page end to end, and documents
// without the declaration left exactly as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/converter.h"
#include "render/render.h"
#include "tests/record_reader.h"
#include "tests/test_util.h"
#include "tokenizer/tokenizer.h"

namespace {

// The tokenizer's storage, kept from one reading to the next as a run keeps
// it (the after-break flag carries over).
HTMLParserState& Parser() {
    static HTMLParserState parser;
    return parser;
}

std::string Repeat(const std::string& piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// The texts of every run of a document tokenized as UTF-8 (or not), joined
// by "|", tags shown as <id>, and what was printed.
struct Read {
    std::string runs;
    std::string output;
};

Read Tokenize(const std::string& text, bool utf8 = true) {
    HTMLParserInit(Parser(), "<B>");  // known after-break state: clear
    HTMLParserFreeTag(Parser(), HTMLParserNextTag(Parser()));
    Read result;
    CaptureStdout capture;
    HTMLParserInit(Parser(), text.c_str(), utf8);
    bool first = true;
    while (HTMLTag* tag = HTMLParserNextTag(Parser())) {
        if (!first) result.runs += "|";
        first = false;
        if (tag->id == TAG_TEXT)
            result.runs += static_cast<char*>(tag->data);
        else
            result.runs += "<" + std::to_string(tag->id) + ">";
        HTMLParserFreeTag(Parser(), tag);
    }
    result.output = capture.Finish();
    return result;
}

std::string Mapped(uint32_t code) {
    std::string out;
    CharsetAppend(code, out);
    return out;
}

std::string Unknown(const std::string& name) {
    return "\nSpecialCharacter() -- unknown special character \"" + name + "\"\n";
}

// The text items of a stream, joined by "|".
std::string Texts(const std::string& body) {
    std::string texts;
    size_t i = 0;
    while (i < body.size()) {
        unsigned char code = static_cast<unsigned char>(body[i]);
        if (code == ITEM_TEXT) {
            size_t end = body.find('\0', i + 1);
            if (!texts.empty()) texts += "|";
            texts += body.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (code == ITEM_ANCHOR) {
            i = body.find('\0', body.find('\0', i + 1) + 1) + 1;
        } else if (code == ITEM_FONT || code == ITEM_UNDERLINE || code == ITEM_POSITION || code == ITEM_HR ||
                   code == ITEM_STRIKETHROUGH) {
            i += 2;
        } else {
            ++i;
        }
    }
    return texts;
}

struct Converted {
    RunResult run;
    std::string body;
};

// Converts one document with leafconv in a fresh directory.
Converted Convert(const std::string& bytes, const std::string& profile = "--auto") {
    TempDir dir;
    WriteFile(dir / "page.htm", bytes);
    Converted result;
    result.run = RunProgram(LEAFCONV_EXE, {profile, "page.htm"}, dir.path());
    // every page here stores its record, so anything but 0 is a failure
    // after the fact (a sanitizer's report, a crash while writing)
    EXPECT_EQ(0, result.run.status) << result.run.output;
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    if (records.size() == 1) result.body = records[0].body;
    return result;
}

}  // namespace

TEST(Charset, DeclarationForms) {
    struct Case {
        std::string text;
        bool utf8;
    };
    const std::string pad1020(1020, 'x');
    const std::string pad1024(1024, 'x');
    const Case cases[] = {
        {"\xEF\xBB\xBF<html>", true},
        {"\xEF\xBB\xBF<meta charset=iso-8859-1>", true},  // the mark wins
        {"<meta charset=\"utf-8\">", true},
        {"<META CHARSET=UTF-8>", true},
        {"<Meta ChArSeT='Utf8'>", true},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />", true},
        {"<meta charset = \r \"utf-8\">", true},
        {"<meta charset=utf-8;x>", true},
        {"<meta\rcharset=utf-8>", true},
        {"<meta charset=utf-8", true},                      // runs to the end of the text
        {"<!-- <meta charset=utf-8> -->", true},            // nothing else is parsed
        {"<meta name=a><meta charset=utf-8>", true},        // the first holding charset
        {"<meta charset=latin1 content=\"charset=utf-8\">", true},  // any charset in it
        {pad1020 + "<meta charset=utf-8>", true},
        {"<meta charset=\" utf-8\">", false},
        {"<meta charset=utf-8x>", false},
        {"<meta charset=utf_8>", false},
        {"<meta charset>", false},
        {"<meta charset=iso-8859-1>", false},
        {"<meta charset=windows-1252><meta charset=utf-8>", false},
        {"<meta content=x> charset=utf-8", false},
        {"<metadata charset=utf-8>", false},
        {"< meta charset=utf-8>", false},
        {"</meta charset=utf-8>", false},
        {"<meta#1 charset=utf-8>", false},
        {"<meta1 charset=utf-8>", false},
        {pad1024 + "<meta charset=utf-8>", false},
        {"\xEF\xBB", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.utf8, CharsetDeclaresUTF8(c.text.data(), c.text.size())) << Hex(c.text.substr(0, 80));
    }
}

TEST(Charset, EveryMappingRule) {
    struct Case {
        uint32_t code;
        std::string bytes;
    };
    const Case cases[] = {
        // 1 to 3: ASCII, the no-break space, the rest of ISO 8859-1
        {0x41, "A"}, {0x09, "\t"}, {0x7F, "\x7F"}, {0xA0, " "}, {0xA1, "\xA1"}, {0xAD, "\xAD"},
        {0xE9, "\xE9"}, {0xFF, "\xFF"},
        // 4: Windows-1252 at 0x80 to 0x9F, but Z and z with caron decompose
        {0x20AC, "\x80"}, {0x201A, "\x82"}, {0x0192, "\x83"}, {0x201E, "\x84"}, {0x2026, "\x85"},
        {0x2020, "\x86"}, {0x2021, "\x87"}, {0x02C6, "\x88"}, {0x2030, "\x89"}, {0x0160, "\x8A"},
        {0x2039, "\x8B"}, {0x0152, "\x8C"}, {0x2018, "\x91"}, {0x2019, "\x92"}, {0x201C, "\x93"},
        {0x201D, "\x94"}, {0x2022, "\x95"}, {0x2013, "\x96"}, {0x2014, "\x97"}, {0x02DC, "\x98"},
        {0x2122, "\x99"}, {0x0161, "\x9A"}, {0x203A, "\x9B"}, {0x0153, "\x9C"}, {0x0178, "\x9F"},
        {0x017D, "Z"}, {0x017E, "z"},
        // 5: the table
        {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"}, {0x2015, "-"}, {0x2043, "-"}, {0x2212, "-"},
        {0x2002, " "}, {0x2006, " "}, {0x200A, " "}, {0x202F, " "}, {0x205F, " "}, {0x3000, " "},
        {0x200B, ""}, {0x200D, ""}, {0x200F, ""}, {0x2060, ""}, {0xFEFF, ""},
        {0x2032, "'"}, {0x201B, "'"}, {0x2033, "\""}, {0x201F, "\""},
        {0x2190, "<-"}, {0x2192, "->"}, {0x2194, "<->"}, {0x2191, "^"}, {0x2193, "v"},
        {0x21D0, "<="}, {0x21D2, "=>"}, {0x21D4, "<=>"}, {0x2264, "<="}, {0x2265, ">="},
        {0x2260, "!="}, {0x2248, "~"}, {0x2217, "*"}, {0x25CF, "*"}, {0x25AA, "*"}, {0x25A0, "*"},
        {0x25E6, "o"}, {0x2023, ">"}, {0x0141, "L"}, {0x0142, "l"}, {0x0110, "D"}, {0x0111, "d"},
        {0x0131, "i"}, {0x0126, "H"}, {0x0127, "h"}, {0x0166, "T"}, {0x0167, "t"}, {0x014A, "N"},
        {0x014B, "n"},
        // 6: combining marks (Mn, Mc, Me), among them marks new in Unicode 14
        {0x0301, ""}, {0x0903, ""}, {0x20DD, ""}, {0x1ACE, ""}, {0x0898, ""},
        // 7: compatibility decompositions without their marks
        {0x0151, "o"}, {0xFB01, "fi"}, {0x2116, "No"}, {0x01C4, "DZ"}, {0x2474, "(1)"},
        {0xFF21, "A"}, {0x1D400, "A"}, {0x02D8, " "}, {0x01FE, "\xD8"}, {0x2025, ".."},
        // 8: everything else, parts without a rendering and the C1 controls included
        {0x0080, "?"}, {0x0085, "?"}, {0x009F, "?"}, {0x2153, "?"}, {0x4E2D, "?"}, {0xAC00, "?"},
        {0x1F600, "?"}, {0xFFFD, "?"}, {0x03B1, "?"}, {0x2329, "?"}, {0xD800, "?"}, {0x110000, "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, Mapped(c.code)) << std::hex << c.code;
}

TEST(Charset, References) {
    struct Case {
        const char* text;
        const char* run;
    };
    const Case cases[] = {
        {"&mdash;&ndash;&rsquo;&ldquo;&hellip;&euro;&trade;&bull;", "\x97\x96\x92\x93\x85\x80\x99\x95"},
        {"&rarr;&larr;&harr;&rArr;&lArr;&hArr;&le;&ge;&ne;&minus;", "-><-<->=><=<=><=>=!=-"},
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&nbsp;&iexcl;&cent;&laquo;&raquo;&frac12;", " \xA1\xA2\xAB\xBB\xBD"},
        {"&Agrave;&ccedil;&euml;&yuml;&szlig;&THORN;", "\xC0\xE7\xEB\xFF\xDF\xDE"},
        {"&OElig;&Scaron;&Yuml;&fnof;&circ;&tilde;&zwj;&thinsp;x", "\x8C\x8A\x9F\x83\x88\x98 x"},
        {"&image;&real;&alefsym;&alpha;&lang;&frasl;", "IR????"},
        {"&#8212;&#x2014;&#X2014;&#x00041;&#0000065;&#233;", "\x97\x97\x97" "AA\xE9"},
        {"&#150;&#128;&#142;&#129;&#141;&#143;&#144;&#157;", "\x96\x80Z?????"},
        {"&#0;&#xD800;&#x110000;&#99999999999999999999;&#;&#x;&#12a;&#xG1;&##1;", "?????????"},
        {"&#65 &amp x", "&#65 &amp x"},  // incomplete references stay as written
    };
    for (const Case& c : cases) {
        Read read = Tokenize(c.text);
        EXPECT_EQ(c.run, read.runs) << c.text;
        EXPECT_EQ("", read.output) << c.text;
    }
    Read unknown = Tokenize("a&AMP;b&Rarr;c");
    EXPECT_EQ("a b c", unknown.runs);
    EXPECT_EQ(Unknown("AMP") + Unknown("Rarr"), unknown.output);
}

TEST(Charset, MalformedInput) {
    struct Case {
        std::string text;
        std::string runs;
    };
    const Case cases[] = {
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
        {"a\xE2\x82<B>b", "a?|<4>|b"},               // the breaking byte is read again
        {"\xE2\x82&amp;", "?&"},
        {"x\xE2\x80", "x?"},                           // cut by the end of the document
        {"x\xF0\x9F\x98", "x?"},
        {"\xF0\x9F\x98" "A", "?A"},
        {"\xC0\xAF", "??"},                            // overlong forms
        {"\xE0\x80\xAF", "???"},
        {"\xC1\xBF", "??"},
        {"\xED\xA0\x80", "???"},                       // a surrogate
        {"\xF4\x90\x80\x80", "????"},                  // above U+10FFFF
        {"\x80\xBF" "a\xBF", "??a?"},                  // stray continuation bytes
        {"\xF5\xFE\xFF", "???"},
        {"\xF0\x9F\x98\x80!", "?!"},                   // one character, one "?"
    };
    for (const Case& c : cases) EXPECT_EQ(c.runs, Tokenize(c.text).runs) << Hex(c.text);
}

TEST(Charset, BlanksAndRunStarts) {
    struct Case {
        std::string text;
        std::string runs;
    };
    const Case cases[] = {
        {"a\xC2\xA0 b", "a b"},                        // a no-break space then a blank: one space
        {"a \xC2\xA0" "b", "a  b"},                    // a blank then a no-break space: two
        {"a\xC2\xA0\xC2\xA0" "b", "a  b"},             // what a character gives is not collapsed
        {"a\xE2\x80\x83 \xE2\x80\x8B\tb", "a b"},     // em space; zero-width space gives nothing
        {"a\xCC\x81\xE2\x80\x8B" "b", "ab"},
        {"<B>\xE2\x80\x8B<I>", "<4>||<7>"},            // gives nothing but still starts a run
        {"<BR>\xE2\x80\x8B x", "<5>| x"},              // and clears the after-break flag
        {"<BR> x", "<5>|x"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.runs, Tokenize(c.text).runs) << Hex(c.text);
}

TEST(Charset, RunLimitsCountTheBytesAppended) {
    const std::string a5000(5000, 'a');
    const std::string b5000(5000, 'b');
    struct Case {
        std::string text;
        std::string runs;
    };
    const Case cases[] = {
        // A character's bytes go in together and may pass the mark.
        {std::string(9998, 'x') + "\xE2\x86\x92y z", std::string(9998, 'x') + "->|y z"},
        {std::string(9998, 'x') + "&hArr;y z", std::string(9998, 'x') + "<=>|y z"},
        // Three bytes in, one out: 9,999 characters of input bytes fit.
        {Repeat("\xE2\x80\x94", 9999) + "z", Repeat("\x97", 9999) + "|z"},
        // A space a character gives is a place to cut; the cut re-reads it.
        {a5000 + "\xC2\xA0" + b5000, a5000 + "| " + b5000},
        {a5000 + "\xE2\x80\x83" + b5000, a5000 + "| " + b5000},
        {a5000 + "&nbsp;" + b5000, a5000 + "| " + b5000},
        {a5000 + " " + b5000, a5000 + "| " + b5000},   // as a read blank does
        // A dash is no place to cut: the run ends as it stands.
        {a5000 + "\xE2\x80\x94" + b5000, a5000 + "\x97" + std::string(4998, 'b') + "|bb"},
    };
    for (const Case& c : cases) {
        std::string runs = Tokenize(c.text).runs;
        EXPECT_EQ(c.runs.size(), runs.size());
        EXPECT_TRUE(c.runs == runs) << "runs differ for a text of " << c.text.size() << " bytes";
    }
}

TEST(Charset, ImageLabelsAreMapped) {
    auto render = [](const std::string& body) {
        std::string text = "<html>\r" + body;
        RenderSettings settings;
        settings.utf8 = true;
        const unsigned char* stream = RenderDocument(TestRenderWork(), text.c_str(), settings);
        return Texts(std::string(stream, stream + TestRenderWork().stream.end));
    };
    EXPECT_EQ("[caf\xE9| |->| |\x93x\x94]", render("<img alt=\"caf\xC3\xA9 \xE2\x86\x92 \xE2\x80\x9Cx\xE2\x80\x9D\">"));
    EXPECT_EQ("[a| |b| |c]", render("<img alt=\"a\xC2\xA0" "b\xE2\x80\x83" "c\">"));  // spaces split words
    EXPECT_EQ("[\"]", render("<img alt=\"\xE2\x80\xB3\">"));  // quotes go before the mapping
    // The label, quotes included, is cut to 99 bytes first: a character cut
    // there gives "?".
    EXPECT_EQ("[" + std::string(96, 'a') + "?", render("<img alt=\"" + std::string(96, 'a') + "\xC3\xA9\">"));
    EXPECT_EQ("[" + std::string(95, 'a') + "\xE9", render("<img alt=\"" + std::string(95, 'a') + "\xC3\xA9\">"));
    // Parameter values and hrefs stay as written.
    EXPECT_EQ("[caf\xC3\xA9]", [&] {
        std::string text = "<html>\r<img alt=\"caf\xC3\xA9\">";
        const unsigned char* stream = RenderDocument(TestRenderWork(), text.c_str());
        return Texts(std::string(stream, stream + TestRenderWork().stream.end));
    }());
}

// A trimmed page of a database manual: UTF-8 characters and HTML 4
// references side by side.
TEST(Charset, ManualPageEndToEnd) {
    std::string page = ReadFile(std::string(TEST_DATA_DIR) + "/utf8_manual_page.html");
    ASSERT_FALSE(page.empty());
    // The page declares XHTML, so by default it is read in the modern
    // profile; the classic reading of a UTF-8 page is pinned with --classic.
    Converted utf8 = Convert(page, "--classic");
    ASSERT_EQ(0, utf8.run.status) << utf8.run.output;
    EXPECT_EQ(std::string::npos, utf8.run.output.find("unknown special character")) << utf8.run.output;
    EXPECT_EQ("9.3. Size Functions|The functions below report how much |room a table takes on disk \x97 its main "
              "|data, its indexes and its toast data \x97 |in bytes or as text that a person can |read. See "
              "|Section 29.1| for the database|\x92s own view of its files. |Table 9.3. Size Functions"
              "|table_size| ( |regclass| ) -> |bigint|Bytes of the table\x92s main data, "
              "|without indexes \x97 the \x93heap\x94 alone. |size_pretty| ( |bigint| ) -> |text"
              "|Turns a byte count into kB, MB, GB or |TB, rounding to an integer \x85 e.g. |size_|pretty(1536)"
              "| => |2 kB|Note|A size of 10 MB or more <= the limit is |shown with \xB1 one unit; "
              "\x93na\xEFve\x94 |sums of the parts != the total. ",
              Texts(utf8.body));

    // The same page declaring another character set converts as before:
    // bytes as they stand, and the references the older table lacks reported.
    // (Its XML declaration outranks the <meta>, so both say so.)
    std::string latin1 = page;
    latin1.replace(latin1.find("charset=UTF-8"), 13, "charset=ISO-8859-1");
    latin1.replace(latin1.find("encoding=\"UTF-8\""), 16, "encoding=\"ISO-8859-1\"");
    Converted old = Convert(latin1, "--classic");
    for (const char* name : {"rsquo", "mdash", "ldquo", "rdquo", "rarr", "hellip", "rArr"})
        EXPECT_NE(std::string::npos, old.run.output.find(Unknown(name))) << name;
    std::string texts = Texts(old.body);
    EXPECT_NE(std::string::npos, texts.find("disk \xE2\x80\x94 its")) << texts;
    EXPECT_NE(std::string::npos, texts.find("9.3.\xC2\xA0Size")) << texts;

    // Read as its doctype asks, the link's text is one with the words around
    // it, and whatever its declared set, the references are decoded silently.
    for (const std::string& bytes : {page, latin1}) {
        Converted modern = Convert(bytes);
        EXPECT_EQ(std::string::npos, modern.run.output.find("unknown special character")) << modern.run.output;
    }
    std::string lines = Texts(Convert(page).body);
    EXPECT_NE(std::string::npos, lines.find("|read. See Section 29.1 for the|database\x92s own view")) << lines;
}

TEST(Charset, DocumentsWithoutTheDeclarationAreUnchanged) {
    const std::string body = "\n<p>\xE2\x80\x94 &rarr; &iexcl; &#8212; &nbsp;x \xC3\xA9 <img alt=\"\xC3\xA9\">\n";
    const std::string expected = "\xE2\x80\x94  \xAD \x14  x \xC3\xA9 |[\xC3\xA9]";
    for (const std::string& head : {std::string("<html>"), std::string("<meta charset=iso-8859-1>"),
                                    std::string(1024, ' ') + "<meta charset=utf-8>",
                                    std::string("<meta name=x content=y><meta charset=latin1><meta charset=utf-8>")}) {
        // read as the handheld's era reads them: a <meta charset> alone
        // would make the page one of today's
        Converted c = Convert(head + body, "--classic");
        EXPECT_EQ(expected, Texts(c.body)) << head.substr(head.size() > 40 ? head.size() - 40 : 0);
        EXPECT_NE(std::string::npos, c.run.output.find(Unknown("rarr"))) << head;
    }
    // The declaration alone changes the result; the byte-order mark is dropped.
    for (const std::string& head : {std::string("<meta charset=utf-8>"), std::string("\xEF\xBB\xBF<html>")}) {
        Converted c = Convert(head + body, "--classic");
        EXPECT_EQ("\x97 -> \xA1 \x97  x \xE9 |[\xE9]", Texts(c.body)) << head;
        EXPECT_EQ(std::string::npos, c.run.output.find("unknown special character")) << head;
    }
}

namespace {

// UTF-16 as a little- or big-endian string of code units (with surrogates).
std::string Utf16(const std::u16string& text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

}  // namespace

// A page in UTF-16 (either byte order) reads as the same page in UTF-8 with
// its byte-order mark, in either profile. Its units are decoded before line
// ends are looked at: U+010A and U+010D hold the bytes of a line feed and a
// carriage return.
TEST(Charset, Utf16PagesReadAsUtf8) {
    const std::u16string page =
        u"<html>\r\n<head><title>Caf\u00e9 \u2014 menu</title></head>\r\n"
        u"<body><p>Na\u00efve \u010a\u010d \u2192 \U0001F600 &mdash; \u0152uvre\n<b>done</b></body>\r\n";
    std::string utf8 = "\xEF\xBB\xBF<html>\r\n<head><title>Caf\xC3\xA9 \xE2\x80\x94 menu</title></head>\r\n"
                       "<body><p>Na\xC3\xAFve \xC4\x8A\xC4\x8D \xE2\x86\x92 \xF0\x9F\x98\x80 &mdash; "
                       "\xC5\x92uvre\n<b>done</b></body>\r\n";
    for (const char* profile : {"--classic", "--modern"}) {
        Converted expected = Convert(utf8, profile);
        ASSERT_FALSE(expected.body.empty()) << profile;
        EXPECT_NE(std::string::npos, Texts(expected.body).find("Na\xEFve Cc")) << profile;
        for (bool little : {true, false}) {
            Converted c = Convert(Utf16(page, little), profile);
            EXPECT_EQ(Hex(expected.body), Hex(c.body)) << profile << little;
            EXPECT_EQ(expected.run.output, c.run.output) << profile << little;
        }
    }
}

TEST(Charset, Utf16Decoding) {
    const struct {
        std::string bytes;
        std::string decoded;  // "" for a file that is not UTF-16
    } cases[] = {
        {std::string("\xFF\xFE" "A\0", 4), "\xEF\xBB\xBF" "A"},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xEF\xBB\xBF\xF0\x9F\x98\x80"},  // a surrogate pair
        {std::string("\xFE\xFF\xD8\x3D\x00\x41", 6), "\xEF\xBB\xBF\xEF\xBF\xBD" "A"},  // a lone high surrogate
        {std::string("\xFE\xFF\xDE\x00", 4), "\xEF\xBB\xBF\xEF\xBF\xBD"},              // a lone low one
        {std::string("\xFF\xFE" "B\0" "C", 5), "\xEF\xBB\xBF" "B\xEF\xBF\xBD"},        // an odd last byte
        {"\xFF\xFE", "\xEF\xBB\xBF"},
        {"\xFF", ""},
        {"\xEF\xBB\xBF<p>", ""},
        {"<p>\xFF\xFE", ""},
    };
    for (const auto& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(!c.decoded.empty(), CharsetDecodeUTF16(bytes)) << Hex(c.bytes);
        EXPECT_EQ(Hex(c.decoded.empty() ? c.bytes : c.decoded), Hex(bytes));
    }
}
