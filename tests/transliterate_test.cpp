// Pages in other character sets and letters the handheld lacks: every kind
// of declaration for every family of sets, the labels browsers accept,
// transliteration of whole runs with blanks where they meet letters, the
// totals, an unknown label, pages that must stay exactly as they were,
// percent-escaped links, and leafdump showing the handheld's text as UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/record_reader.h"
#include "tests/test_util.h"
#include "tokenizer/tokenizer.h"

namespace {

struct Converted {
    RunResult run;
    std::vector<StoredRecord> records;
    std::string body;  // the first record's
};

Converted Convert(const std::string& bytes, const std::vector<std::string>& options) {
    TempDir dir;
    WriteFile(dir / "page.htm", bytes);
    Converted result;
    std::vector<std::string> arguments = options;
    arguments.push_back("page.htm");
    result.run = RunProgram(LEAFCONV_EXE, arguments, dir.path());
    EXPECT_EQ(0, result.run.status) << result.run.output;
    result.records = SplitRecords(ReadFile(dir / "html.pdb"));
    if (!result.records.empty()) result.body = result.records[0].body;
    return result;
}

enum Declaration { META_CHARSET, META_HTTP_EQUIV, XML_DECLARATION };

// A page whose body holds one paragraph; the first line is one of its own,
// as the classic reading skips it.
std::string Page(Declaration kind, const std::string& label, const std::string& paragraph) {
    std::string head;
    if (kind == XML_DECLARATION) head = "<?xml version=\"1.0\" encoding=\"" + label + "\"?>\n<!DOCTYPE html>\n<html><head>";
    if (kind == META_CHARSET) head = "<!DOCTYPE html>\n<html><head><meta charset=\"" + label + "\">";
    if (kind == META_HTTP_EQUIV)
        head = "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
               label + "\">";
    return head + "<title>t</title></head>\n<body><p>" + paragraph + "</p></body></html>\n";
}

TEST(Transliterate, EveryDeclarationOfEverySet) {
    struct Case {
        const char* label;
        std::string bytes;     // the paragraph in that set
        std::string expected;  // the record's text
    };
    const std::vector<Case> cases = {
        {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", "Privet, mir"},
        {"cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", "Privet, mir"},
        {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2", "Privet, mir"},
        {"iso-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2, \xDC\xD8\xE0", "Privet, mir"},
        {"iso-8859-7", "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1", "Kalemera"},
        {"Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67", "ri ben yunotekisuto"},
        {"sjis", "\x93\xFA\x96\x7B\x8C\xEA", "ri ben yu"},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC", "ri ben yu"},
        {"x-euc-jp", "\xC6\xFC\xCB\xDC\xB8\xEC", "ri ben yu"},
        {"gb2312", "\xD6\xD0\xCE\xC4", "zhong wen"},
        {"GBK", "\xD6\xD0\xCE\xC4", "zhong wen"},
        {"big5", "\xA4\xA4\xA4\xE5", "zhong wen"},
        {"euc-kr", "\xC7\xD1\xB1\xB9\xBE\xEE", "hangug-eo"},
        // Central European letters keep what the handheld has (\xF3) and
        // lose only their accents otherwise.
        {"iso-8859-2", "\xA3\xF3\x64\xBC", "L\xF3" "dz"},
        {"windows-1250", "\xA3\xF3\x64\x9F", "L\xF3" "dz"},
        // The handheld's own set, under any of its names: bytes as they are.
        {"latin1", "caf\xE9 \x80", "caf\xE9 \x80"},
        {"us-ascii", "caf\xE9", "caf\xE9"},
    };
    for (const Case& c : cases)
        for (Declaration kind : {META_CHARSET, META_HTTP_EQUIV, XML_DECLARATION})
            for (const char* profile : {"--modern", "--classic"}) {
                Converted page = Convert(Page(kind, c.label, c.bytes), {profile});
                EXPECT_NE(std::string::npos, page.body.find(c.expected))
                    << c.label << " declared by " << kind << " " << profile << ": " << Hex(page.body);
            }
}

TEST(Transliterate, TheDeclarationThatCounts) {
    const std::string russian = "\xCF\xF0\xE8\xE2\xE5\xF2";  // windows-1251
    // An XML declaration outranks a <meta>.
    std::string page = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<!DOCTYPE html>\n<html><head>"
                       "<meta charset=\"iso-8859-1\"></head>\n<body><p>" + russian + "</p></body></html>\n";
    EXPECT_NE(std::string::npos, Convert(page, {"--modern"}).body.find("Privet"));
    // A <meta> past the first 1,024 bytes declares nothing.
    page = "<!DOCTYPE html>\n<html><head><!--" + std::string(1100, '-') +
           "--><meta charset=\"windows-1251\"></head>\n<body><p>" + russian + "</p></body></html>\n";
    EXPECT_NE(std::string::npos, Convert(page, {"--modern"}).body.find(russian));
    // A byte-order mark outranks every declaration.
    page = "\xEF\xBB\xBF" + Page(META_CHARSET, "koi8-r", "\xD0\x9F\xD1\x80\xD0\xB8");
    EXPECT_NE(std::string::npos, Convert(page, {"--modern"}).body.find("Pri"));
}

TEST(Transliterate, UndeclaredPages) {
    const std::string utf8 = "<!DOCTYPE html>\n<html><body><p>caf\xC3\xA9 \xD0\x9C\xD0\xB8\xD1\x80</p></body></html>\n";
    // The modern reading takes valid UTF-8 as UTF-8, and anything else as
    // Windows-1252; the classic reading keeps the bytes as they are.
    EXPECT_NE(std::string::npos, Convert(utf8, {"--modern"}).body.find("caf\xE9 Mir"));
    EXPECT_NE(std::string::npos, Convert(utf8, {"--classic"}).body.find("caf\xC3\xA9 \xD0\x9C"));
    const std::string latin = "<!DOCTYPE html>\n<html><body><p>caf\xE9 \x93q\x94</p></body></html>\n";
    EXPECT_NE(std::string::npos, Convert(latin, {"--modern"}).body.find("caf\xE9 \x93q\x94"));
}

TEST(Transliterate, RunsBlanksAndTotals) {
    // Russian and Japanese in UTF-8: each run as one piece, a blank where it
    // meets a letter, the handheld's own letters and an emoji left alone.
    std::string page = Page(META_CHARSET, "utf-8",
                            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9 Linux"
                            "\xE3\x81\xAE\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xBC\xE3\x83\xAB"
                            "ok \xF0\x9F\x98\x80 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC");
    Converted converted = Convert(page, {"--modern"});
    EXPECT_NE(std::string::npos, converted.body.find("Privet caf\xE9 Linux noinsutoru ok ? \x97 ri")) << Hex(converted.body);
    EXPECT_NE(std::string::npos, converted.body.find("ben")) << Hex(converted.body);
    EXPECT_NE(std::string::npos, converted.run.output.find("\nTransliterated 15 characters in 1 document\n"))
        << converted.run.output;
    // The emoji is no letter: it stands as "?" unannounced.
    EXPECT_EQ(std::string::npos, converted.run.output.find("written as")) << converted.run.output;

    // A title in another script titles the record and names the database.
    page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>\xCE\xA3\xCF\x8D\xCE\xBD\xCE\xBF\xCF\x88\xCE\xB7"
           "</title></head>\n<body><p>x</p></body></html>\n";
    converted = Convert(page, {"--modern"});
    ASSERT_EQ(1u, converted.records.size());
    EXPECT_EQ("Synopse@@[page.htm]", converted.records[0].key);
}

// Character references to letters the handheld lacks are transliterated as
// the letters themselves are, in one run with the letters around them; the
// classic reading keeps what it never decoded (a parameter value, a page in
// its own set) as it was.
TEST(Transliterate, CharacterReferences) {
    const std::string privet = "&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;, &#x43C;&#x438;&#X440;";
    struct Case {
        const char* name;
        std::string page;
        const char* profile;
        std::string expected;  // a piece of the record's text
    };
    const std::string latinPage = "<!DOCTYPE html>\n<html><body><p>caf\xE9 ";
    const std::vector<Case> cases = {
        {"numbers, modern", Page(META_CHARSET, "utf-8", privet), "--modern", "Privet, mir"},
        {"numbers, classic", Page(META_CHARSET, "utf-8", privet), "--classic", "Privet, mir"},
        {"joined with letters", Page(META_CHARSET, "utf-8", "&#1055;\xD1\x80\xD0\xB8&#1074;\xD0\xB5\xD1\x82!"),
         "--modern", "Privet!"},
        {"names", Page(META_CHARSET, "utf-8", "&alpha;&beta;&gamma; &Omega;"), "--classic", "abg O"},
        {"HTML5 name", Page(META_CHARSET, "utf-8", "x &Zcaron;&Dcy;&acy; y"), "--modern", "x ZDa y"},
        {"blank at a letter", Page(META_CHARSET, "utf-8", "ok&#1052;&#1080;&#1088;ok"), "--modern", "ok Mir ok"},
        {"Windows-1252, modern", latinPage + "&#1052;&#1080;&#1088;ok &lt;&#8810;&gt;</p></body></html>\n",
         "--modern", "caf\xE9 Mir ok <<<>"},
        {"Windows-1252, classic", latinPage + "&#1088;</p></body></html>\n", "--classic", "caf\xE9 @"},
        {"escaped", Page(META_CHARSET, "utf-8", "&amp;#1087; &amp;alpha;"), "--modern", "&#1087; &alpha;"},
        {"classic value", Page(META_CHARSET, "utf-8", "<img alt=\"&#1087;\">"), "--classic", "[&#1087;]"},
        {"modern value", Page(META_CHARSET, "utf-8", "<img alt=\"&#1087;&#1080;\">"), "--modern", "[pi]"},
    };
    for (const Case& c : cases) {
        Converted page = Convert(c.page, {c.profile});
        EXPECT_NE(std::string::npos, page.body.find(c.expected)) << c.name << ": " << Hex(page.body);
    }
    // Persian letters written out and one as a reference read as one word.
    const std::string written = Page(META_CHARSET, "utf-8", "\xD9\x81\xD8\xA7\xD8\xB1\xD8\xB3\xDB\x8C");
    const std::string referenced = Page(META_CHARSET, "utf-8", "\xD9\x81\xD8\xA7\xD8\xB1\xD8\xB3&#1740;");
    Converted one = Convert(written, {"--modern"}), other = Convert(referenced, {"--modern"});
    EXPECT_NE(std::string::npos, one.body.find("farsy")) << Hex(one.body);
    EXPECT_EQ(one.body, other.body);
    EXPECT_NE(std::string::npos, other.run.output.find("\nTransliterated 5 characters in 1 document\n"))
        << other.run.output;
}

// What the transliteration writes is text, never markup: "<<" from a
// mathematical sign starts no tag.
TEST(Transliterate, TransliterationStartsNoMarkup) {
    for (const char* profile : {"--modern", "--classic"}) {
        Converted page = Convert(Page(META_CHARSET, "utf-8", "a \xE2\x89\xAA" "b\xE2\x89\xAB c"), {profile});
        EXPECT_NE(std::string::npos, page.body.find("a <<b>> c")) << profile << ": " << Hex(page.body);
    }
}

// A title given in UTF-8 (command line, command file) names the records and
// the database in the handheld's letters; one in the handheld's own bytes
// stays as it is (see PercentEscapedLinksLeadToTheirFiles).
TEST(Transliterate, GivenTitles) {
    TempDir dir;
    WriteFile(dir / "a.htm", "<html><body><p>a</p></body></html>\n");
    const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1";
    WriteFile(dir / (greek + ".htm"), "<html><body><p>a</p></body></html>\n");
    WriteFile(dir / "list.txt", "document a.htm \"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 caf\xC3\xA9\"\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string name, key;
    } cases[] = {
        {{"-t", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8", "a.htm"}, "Novosti", "Novosti@@[a.htm]"},
        {{"@list.txt"}, "Ellada caf\xC3\xA9", "Ellada caf\xE9@@[a.htm]"},
        // no title: a file name in UTF-8 names the database in Latin letters;
        // the key keeps the name as the file system spells it
        {{greek + ".htm"}, "Ellada.htm", greek + ".htm@@[" + greek + ".htm]"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "html.pdb");
        RunResult run = RunProgram(LEAFCONV_EXE, c.arguments, dir.path());
        ASSERT_EQ(0, run.status) << run.output;
        std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.key, records[0].key);
        RunResult dump = RunProgram(LEAFDUMP_EXE, {"html.pdb"}, dir.path());
        EXPECT_NE(std::string::npos, dump.output.find("Database '" + c.name + "' type")) << dump.output;
        EXPECT_EQ(std::string::npos, run.output.find("Transliterated")) << run.output;
    }
}

TEST(Transliterate, UnknownLabelReportedOncePerDocument) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"x-no-such-set\">"
                       "<meta charset=\"x-no-such-set\"></head>\n<body><p>caf\xE9</p></body></html>\n";
    Converted converted = Convert(page, {"--modern"});
    const std::string message = "\r\nUnknown character set 'x-no-such-set'\n";
    size_t first = converted.run.output.find(message);
    ASSERT_NE(std::string::npos, first) << converted.run.output;
    EXPECT_EQ(std::string::npos, converted.run.output.find(message, first + 1)) << converted.run.output;
    // read as it would be without the label
    EXPECT_NE(std::string::npos, converted.body.find("caf\xE9"));
}

TEST(Transliterate, Labels) {
    const std::vector<std::pair<std::string, const char*>> labels = {
        {"latin1", "windows-1252"}, {" ISO-8859-1\t", "windows-1252"}, {"cp1251", "windows-1251"},
        {"sjis", "Shift_JIS"},      {"x-euc-jp", "EUC-JP"},           {"gb2312", "GBK"},
        {"ks_c_5601-1987", "EUC-KR"}, {"unicode-1-1-utf-8", "UTF-8"}, {"koi8-ru", "KOI8-U"},
    };
    for (const auto& [label, encoding] : labels) {
        const char* found = CharsetEncodingOfLabel(label);
        ASSERT_NE(nullptr, found) << label;
        EXPECT_STREQ(encoding, found) << label;
    }
    for (const char* unknown : {"", "utf-7", "latin-1", "replacement", "x-user-defined"})
        EXPECT_EQ(nullptr, CharsetEncodingOfLabel(unknown)) << unknown;
}

}  // namespace

namespace {

TEST(Transliterate, PercentEscapedLinksLeadToTheirFiles) {
    TempDir dir;
    WriteFile(dir / "index.htm", "<!DOCTYPE html>\n<html><head><title>Home</title></head><body><p>"
                                 "<a href=\"my%20page.htm\">one</a> <a href=\"na%C3%AFve%20caf%C3%A9.htm#x\">two</a> "
                                 "<a href=\"bad%zzname.htm\">three</a></p></body></html>\n");
    WriteFile(dir / "my page.htm", "<!DOCTYPE html>\n<html><body><p>first</p></body></html>\n");
    WriteFile(dir / "na\xC3\xAFve caf\xC3\xA9.htm", "<!DOCTYPE html>\n<html><body><p id=x>second</p></body></html>\n");
    RunResult run = RunProgram(LEAFCONV_EXE, {"index.htm"}, dir.path());
    ASSERT_EQ(0, run.status) << run.output;
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    EXPECT_EQ((std::vector<std::string>{"Home@@[index.htm]", "Home::[na\xC3\xAFve caf\xC3\xA9.htm]",
                                        "Home::[my page.htm]"}),
              Keys(records));
    ASSERT_FALSE(records.empty());
    EXPECT_NE(std::string::npos, records[0].body.find("na\xC3\xAFve caf\xC3\xA9.htm#x")) << Hex(records[0].body);

    // leafdump shows keys and the name as UTF-8: the handheld's letters
    // converted, a path as the file system names it kept.
    RunResult titled = RunProgram(LEAFCONV_EXE, {"-t", "R\xE9gime", "index.htm"}, dir.path());
    ASSERT_EQ(0, titled.status) << titled.output;
    RunResult dump = RunProgram(LEAFDUMP_EXE, {"html.pdb"}, dir.path());
    EXPECT_NE(std::string::npos, dump.output.find("Database 'R\xC3\xA9gime' type")) << dump.output;
    EXPECT_NE(std::string::npos, dump.output.find("key 'R\xC3\xA9gime::[na\xC3\xAFve caf\xC3\xA9.htm]'")) << dump.output;
}


// A link written with letters the handheld lacks names a file as written: the
// address is not transliterated (its label is), in either reading.
TEST(Transliterate, LinksWrittenInOtherScriptsLeadToTheirFiles) {
    const std::string moskva = "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
    for (const char* profile : {"--modern", "--classic"}) {
        TempDir dir;
        WriteFile(dir / "index.htm", "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Home</title></head>\n"
                                     "<body><p><a href=\"" + moskva + ".htm#x\">\xD0\x9C" + moskva.substr(2) +
                                     "</a> <a href=\"caf\xC3\xA9.htm\">caf\xC3\xA9</a></p></body></html>\n");
        WriteFile(dir / (moskva + ".htm"), "<!DOCTYPE html>\n<html><body><p id=x>first</p></body></html>\n");
        WriteFile(dir / "caf\xC3\xA9.htm", "<!DOCTYPE html>\n<html><body><p>second</p></body></html>\n");
        RunResult run = RunProgram(LEAFCONV_EXE, {profile, "index.htm"}, dir.path());
        ASSERT_EQ(0, run.status) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("unavailable")) << profile << run.output;
        std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
        std::vector<std::string> paths;
        for (const std::string& key : Keys(records)) paths.push_back(key.substr(key.find('[')));
        EXPECT_EQ((std::vector<std::string>{"[index.htm]", "[" + moskva + ".htm]", "[caf\xC3\xA9.htm]"}), paths)
            << profile;
        ASSERT_FALSE(records.empty());
        EXPECT_NE(std::string::npos, records[0].body.find("Moskva")) << profile << Hex(records[0].body);
        EXPECT_NE(std::string::npos, records[0].body.find(moskva + ".htm#x")) << profile << Hex(records[0].body);
    }
}

// Which bytes are an address's: the values of address attributes of start
// tags, whatever their quoting, escaped; not other attributes, text,
// comments, or a value whose quote is left open past its tag.
TEST(Transliterate, AddressesEscaped) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<a href=\"\xC3\xA9 b.htm\" title=\"\xC3\xA9\">\xC3\xA9</a>", "<a href=\"%C3%A9 b.htm\" title=\"\xC3\xA9\">\xC3\xA9</a>"},
        {"<A HREF='\xD0\xBC.htm'><img alt=\"\xD0\xBC\" src=\xD0\xBC.png></A>", "<A HREF='%D0%BC.htm'><img alt=\"\xD0\xBC\" src=%D0%BC.png></A>"},
        {"<img srcset=\"\xC3\xA9.png 1x\" data-src=\"\xC3\xA9\"><object\ndata = \"\xC3\xA9.svg\">",
         "<img srcset=\"%C3%A9.png 1x\" data-src=\"\xC3\xA9\"><object\ndata = \"%C3%A9.svg\">"},
        {"<!-- \xC3\xA9 --><p>a < b \xC3\xA9 > c</p>", "<!-- \xC3\xA9 --><p>a < b \xC3\xA9 > c</p>"},
        {"<a href=\"\xC3\xA9.htm>\xC3\xA9</a> <a href=\xC3\xA9.htm>", "<a href=\"\xC3\xA9.htm>\xC3\xA9</a> <a href=%C3%A9.htm>"},
    };
    for (const auto& [html, expected] : cases) {
        std::string text = html;
        CharsetEscapeAddresses(text, 0);
        EXPECT_EQ(expected, text) << html;
    }
}

}  // namespace
