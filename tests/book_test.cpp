// Books (EPUB) end to end: a small book made by pandoc, books built here
// with libzip to show each bad input, and files that are plainly not text.
#include <gtest/gtest.h>

#include <algorithm>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/record_reader.h"
#include "tests/test_util.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes a zip of the entries, in order, each stored (not compressed) so the
// sizes in a test stay what it says; the entries named in encrypted are
// encrypted with a password.
void WriteZip(const std::string& path, const Entries& entries, const std::vector<std::string>& encrypted = {}) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(nullptr, archive);
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_NE(nullptr, source);
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        if (std::find(encrypted.begin(), encrypted.end(), name) != encrypted.end()) {
            ASSERT_EQ(0, zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "secret"));
        }
    }
    ASSERT_EQ(0, zip_close(archive));
}

const std::string kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" "
    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
    "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

std::string Package(const std::string& manifest, const std::string& spine) {
    return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Tiny</dc:title></metadata>"
           "<manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

std::string Chapter(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
           "<head><title>C</title></head><body>" + body + "</body></html>";
}

// A book of one chapter (OEBPS/one.xhtml), with extra entries after it.
Entries TinyBook(const std::string& chapterBody, const Entries& extra = {}) {
    Entries entries = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf",
         Package("<item id=\"one\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>",
                 "<itemref idref=\"one\"/>")},
        {"OEBPS/one.xhtml", Chapter(chapterBody)},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

struct Conversion {
    std::string output;
    std::vector<StoredRecord> records;
};

Conversion Convert(TempDir& dir, const std::vector<std::string>& arguments) {
    RunResult run = RunProgram(LEAFCONV_EXE, arguments, dir.path());
    return {run.output, SplitRecords(ReadFile(dir / "html.pdb"))};
}

// An anchor item leading to the reference.
std::string Link(const std::string& reference) { return Bytes({1, 0}) + reference + Bytes({0}); }

bool Has(const std::string& body, const std::string& piece) { return body.find(piece) != std::string::npos; }

}  // namespace

TEST(Book, SmallBookBecomesContentsPageAndChapters) {
    TempDir dir;
    WriteFile(dir / "small.epub", ReadFile(std::string(TEST_DATA_DIR) + "/book/small.epub"));
    Conversion run = Convert(dir, {"small.epub"});
    EXPECT_TRUE(Has(run.output, "Book 'Small Book': 3 documents\n")) << run.output;
    // the contents page first (the named document), then the chapters in reading order
    ASSERT_EQ((std::vector<std::string>{"Small Book@@[small.epub]", "Small Book::[epub/text/title_page.xhtml]",
                                        "Small Book::[epub/text/ch001.xhtml]",
                                        "Small Book::[epub/text/ch002.xhtml]"}),
              Keys(run.records));
    EXPECT_EQ("Small Book", ReadFile(dir / "html.pdb").substr(0, 10));

    const std::string& contents = run.records[0].body;
    EXPECT_TRUE(Has(contents, Bytes({3, 2, 7}) + "Small Book")) << Hex(contents);  // large title
    EXPECT_TRUE(Has(contents, "Ada Writer, Ben Helper"));
    for (const char* target : {"EPUB/text/ch001.xhtml#first", "EPUB/text/ch002.xhtml#second",
                               "EPUB/text/ch002.xhtml#deep-place"})
        EXPECT_TRUE(Has(contents, Link(target))) << target;

    const std::string& first = run.records[2].body;
    EXPECT_TRUE(Has(first, Link("EPUB/text/ch002.xhtml#deep-place")));
    EXPECT_FALSE(Has(first, "example.org"));  // an outside link stays text
    EXPECT_TRUE(Has(first, "outside link"));
    EXPECT_TRUE(Has(first, "[A small picture]"));
    EXPECT_TRUE(Has(run.records[3].body, "Caf\xe9 words"));

    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "html.pdb"}, dir.path());
    EXPECT_EQ("html.pdb: 4 records, 12 links, 0 broken links, 0 damaged records\n", check.output);
}

TEST(Book, TitleOptionNamesTheRecordsAndSeveralBooksShareOneDatabase) {
    TempDir dir;
    WriteFile(dir / "small.epub", ReadFile(std::string(TEST_DATA_DIR) + "/book/small.epub"));
    WriteZip(dir / "tiny.epub", TinyBook("<p>Only words</p>"));
    Conversion run = Convert(dir, {"-t", "Mine", "small.epub", "tiny.epub"});
    std::vector<std::string> keys = Keys(run.records);
    ASSERT_EQ(6u, keys.size());
    EXPECT_EQ("Mine@@[small.epub]", keys[0]);
    EXPECT_EQ("Mine::[epub/text/ch001.xhtml]", keys[2]);
    EXPECT_EQ("Tiny@@[tiny.epub]", keys[4]);
    EXPECT_EQ("Tiny::[oebps/one.xhtml]", keys[5]);
    EXPECT_EQ("Mine", ReadFile(dir / "html.pdb").substr(0, 4));
}

// Two books of one layout in one database: the second one's paths are put
// under its file's, so each book's links lead to its own chapters.
TEST(Book, TwoBooksOfOneLayoutKeepTheirOwnLinks) {
    TempDir dir;
    WriteZip(dir / "a.epub", TinyBook("<p>First book <a href=\"one.xhtml#x\">self</a></p>"));
    WriteZip(dir / "b.epub", TinyBook("<p>Second book <a href=\"one.xhtml#x\">self</a></p>"));
    Conversion run = Convert(dir, {"a.epub", "b.epub"});
    ASSERT_EQ((std::vector<std::string>{"Tiny@@[a.epub]", "Tiny::[oebps/one.xhtml]", "Tiny@@[b.epub]",
                                        "Tiny::[b.epub/oebps/one.xhtml]"}),
              Keys(run.records));
    EXPECT_TRUE(Has(run.records[2].body, Link("b.epub/OEBPS/one.xhtml")));
    EXPECT_TRUE(Has(run.records[3].body, Link("b.epub/OEBPS/one.xhtml#x")));
    EXPECT_TRUE(Has(run.records[3].body, Link("b.epub") + Bytes({7}) + "Contents"));
    EXPECT_TRUE(Has(run.records[1].body, Link("OEBPS/one.xhtml#x")));
    EXPECT_TRUE(Has(run.records[1].body, Link("a.epub") + Bytes({7}) + "Contents"));
    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "html.pdb"}, dir.path());
    EXPECT_EQ(0, check.status) << check.output;
}

// XHTML: "<x/>" closes x, so an empty anchor, div or script does not swallow
// what follows, whatever the doctype (here none).
TEST(Book, ChaptersAreReadAsXhtml) {
    TempDir dir;
    WriteZip(dir / "x.epub",
             TinyBook("<p><a id=\"here\"/>After anchor <a href=\"#here\"/>Plain</p><script src=\"s.js\"/><p>After script</p>"
                      "<div/><p>Line<br/>break</p><title/><p>After title</p>"));
    Conversion run = Convert(dir, {"x.epub"});
    ASSERT_EQ(2u, run.records.size()) << run.output;
    const std::string& body = run.records[1].body;
    EXPECT_TRUE(Has(body, Bytes({1}) + "here" + Bytes({0, 0, 7}) + "After anchor")) << Hex(body);
    EXPECT_FALSE(Has(body, Link("OEBPS/one.xhtml#here") + Bytes({7}) + "Plain"));  // the link closed at once
    for (const char* text : {"After anchor", "After script", "After title", "break"})
        EXPECT_TRUE(Has(body, text)) << text;
}

// Paths of a book never lead out of it: a link to "../outside.html" does not
// reach the file of that name beside the book, and nothing says it is
// missing; a spine item outside the book is passed over (as the test of the
// reading order shows); a chapter that is only a picture gives its label.
TEST(Book, LinksStayInsideTheBookAndPicturesGiveLabels) {
    TempDir dir;
    WriteFile(dir / "outside.html", "<html><body>secret</body></html>");
    WriteFile(dir / "OEBPS/two.xhtml", "<html><body>from disk</body></html>");
    Entries entries = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf",
         Package("<item id=\"one\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>"
                 "<item id=\"pic\" href=\"cover.png\" media-type=\"image/png\"/>"
                 "<item id=\"out\" href=\"../../outside.html\" media-type=\"application/xhtml+xml\"/>",
                 "<itemref idref=\"pic\"/><itemref idref=\"one\"/><itemref idref=\"out\"/>")},
        {"OEBPS/one.xhtml", Chapter("<p><a href=\"../outside.html\">out</a> <a href=\"two.xhtml\">two</a></p>")},
        {"OEBPS/cover.png", "\x89PNG"},
    };
    WriteZip(dir / "x.epub", entries);
    Conversion run = Convert(dir, {"x.epub"});
    EXPECT_FALSE(Has(run.output, "Cross-link")) << run.output;
    // stored in reading order after the contents page
    ASSERT_EQ((std::vector<std::string>{"Tiny@@[x.epub]", "Tiny::[oebps/cover.png]", "Tiny::[oebps/one.xhtml]"}),
              Keys(run.records));
    EXPECT_TRUE(Has(run.records[1].body, "[cover.png]"));
    EXPECT_FALSE(Has(run.records[2].body, Link("outside.html")));
    EXPECT_FALSE(Has(run.records[2].body, Link("OEBPS/two.xhtml")));
    EXPECT_TRUE(Has(run.records[0].body, Link("OEBPS/one.xhtml")));  // the spine stands in for a contents
}

namespace {

// The line of links a chapter ends with (after an empty line), each link a
// reference and its text, " | " between them, then the stream's end.
std::string ChapterEnd(const std::vector<std::pair<std::string, std::string>>& links) {
    std::string end = Bytes({5, 6, 0, 5, 6, 0});
    for (size_t i = 0; i < links.size(); ++i) {
        if (i > 0) end += Bytes({7}) + " | " + Bytes({0});
        end += Link(links[i].first) + Bytes({7}) + links[i].second + Bytes({0, 1, 0, 0});
    }
    return end + Bytes({2});
}

bool EndsWith(const std::string& body, const std::string& end) {
    return body.size() >= end.size() && body.compare(body.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// A book is stored contents first, then its chapters in reading order (not by
// size); each chapter ends with links to its neighbours and the contents, a
// chapter stored as parts after each part's own link. A spine item missing
// from the book or its manifest, or leading out of it, is reported and passed
// over.
TEST(Book, ChaptersAreStoredInReadingOrderAndLinkToTheirNeighbours) {
    TempDir dir;
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "<p>Line " + std::to_string(i) + "</p>";
    Entries entries = {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf",
         Package("<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                 "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"
                 "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
                 "<item id=\"gone\" href=\"gone.xhtml\" media-type=\"application/xhtml+xml\"/>"
                 "<item id=\"out\" href=\"../../outside.xhtml\" media-type=\"application/xhtml+xml\"/>",
                 "<itemref idref=\"a\"/><itemref idref=\"gone\"/><itemref idref=\"b\"/><itemref idref=\"out\"/>"
                 "<itemref idref=\"unlisted\"/>"
                 "<itemref idref=\"c\"/>")},
        {"OEBPS/a.xhtml", Chapter("<p>Short</p>")},
        {"OEBPS/b.xhtml", Chapter(lines)},
        {"OEBPS/c.xhtml", Chapter("<p>A longer chapter than the first one</p>")},
    };
    WriteZip(dir / "x.epub", entries);
    WriteFile(dir / "outside.xhtml", "<html><body>outside</body></html>");
    WriteFile(dir / "page.htm", "<html><title>Page</title><body>After the book</body></html>");
    Conversion run = Convert(dir, {"x.epub", "page.htm"});
    EXPECT_TRUE(Has(run.output, "'x.epub' has a spine item 'OEBPS/gone.xhtml' that is not in the book; it was "
                                "skipped\n'x.epub' has a spine item '../../outside.xhtml' that leads outside the "
                                "book; it was skipped\n'x.epub' has a spine item 'unlisted' that its manifest does "
                                "not list; it was skipped\nBook 'Tiny': 3 documents\n"))
        << run.output;
    ASSERT_EQ((std::vector<std::string>{"Tiny@@[x.epub]", "Tiny::[oebps/a.xhtml]", "Tiny::[oebps/b.xhtml]",
                                        "Tiny::[oebps/b.xhtml/2]", "Tiny::[oebps/c.xhtml]", "Page@@[page.htm]"}),
              Keys(run.records));
    EXPECT_FALSE(Has(ReadFile(dir / "html.pdb"), "outside"));

    const std::pair<std::string, std::string> contents{"x.epub", "Contents"};
    EXPECT_TRUE(EndsWith(run.records[1].body, ChapterEnd({contents, {"OEBPS/b.xhtml", "Next"}})))
        << Hex(run.records[1].body);
    const std::string partEnd = ChapterEnd({{"OEBPS/a.xhtml", "Previous"}, contents, {"OEBPS/c.xhtml", "Next"}});
    const std::string& part1 = run.records[2].body;
    EXPECT_TRUE(EndsWith(part1, Link("oebps/b.xhtml/2") + Bytes({7}) + "Part 2 of 2 >>" + Bytes({0, 1, 0, 0}) +
                                    partEnd))
        << Hex(part1);
    EXPECT_TRUE(EndsWith(run.records[3].body, partEnd)) << Hex(run.records[3].body);
    EXPECT_TRUE(EndsWith(run.records[4].body, ChapterEnd({{"OEBPS/b.xhtml", "Previous"}, contents})))
        << Hex(run.records[4].body);
    EXPECT_FALSE(Has(run.records[5].body, "Contents"));  // a page is no chapter

    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "html.pdb"}, dir.path());
    EXPECT_TRUE(Has(check.output, " 0 broken links")) << check.output;
    EXPECT_EQ(0, check.status) << check.output;
}

// An external entity in the package is never loaded.
TEST(Book, ExternalEntitiesAreNotLoaded) {
    TempDir dir;
    WriteFile(dir / "secret.txt", "SECRET");
    std::string package = Package("<item id=\"one\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                  "<itemref idref=\"one\"/>");
    package.replace(package.find("<package"), 0,
                    "<!DOCTYPE package [<!ENTITY x SYSTEM \"file://" + dir.path() + "/secret.txt\">]>");
    package.replace(package.find("Tiny"), 4, "Tiny &x;");
    Entries entries = TinyBook("<p>Words</p>");
    entries[2].second = package;
    WriteZip(dir / "x.epub", entries);
    Conversion run = Convert(dir, {"x.epub"});
    ASSERT_EQ(2u, run.records.size()) << run.output;
    EXPECT_EQ("Tiny@@[x.epub]", run.records[0].key);
    EXPECT_FALSE(Has(ReadFile(dir / "html.pdb"), "SECRET"));
}

TEST(Book, BadBooksAreRefusedWithWhatIsWrong) {
    std::string manyItems;
    for (int i = 0; i <= 10000; ++i) manyItems += "<itemref idref=\"none\"/>";
    const std::string encryption =
        "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
        "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:CipherData>"
        "<enc:CipherReference URI=\"OEBPS/one.xhtml\"/></enc:CipherData></enc:EncryptedData></encryption>";
    Entries book = TinyBook("<p>Words</p>");
    auto without = [&](const std::string& name) {
        Entries entries;
        for (const auto& entry : book)
            if (entry.first != name) entries.push_back(entry);
        return entries;
    };
    auto replaced = [&](const std::string& name, const std::string& content) {
        Entries entries = book;
        for (auto& entry : entries)
            if (entry.first == name) entry.second = content;
        return entries;
    };
    struct Case {
        const char* what;
        Entries entries;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no mimetype", without("mimetype"), "'x.epub' is not an HTML document\n"},
        {"no container", without("META-INF/container.xml"), "'x.epub' has no META-INF/container.xml\n"},
        {"no package", without("OEBPS/content.opf"),
         "'x.epub' names a package file 'OEBPS/content.opf' that is not in the book\n"},
        {"bad package", replaced("OEBPS/content.opf", "<package><manifest></package>"),
         "'x.epub' has malformed XML in 'OEBPS/content.opf' (line 1: mismatched tag)\n"},
        {"encrypted", TinyBook("<p>Words</p>", {{"META-INF/encryption.xml", encryption}}), "'x.epub' is encrypted\n"},
        {"runaway spine", replaced("OEBPS/content.opf", Package("", manyItems)),
         "'x.epub' has more than 10000 spine items\n"},
        {"huge entry", TinyBook("<p>Words</p>", {{"OEBPS/big.bin", std::string((64u << 20) + 1, '\0')}}),
         "'x.epub' has an entry larger than 64 MB ('OEBPS/big.bin')\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteZip(dir / "x.epub", c.entries);
        Conversion run = Convert(dir, {"x.epub"});
        EXPECT_TRUE(Has(run.output, "Processing 'x.epub' ... \n" + c.message)) << c.what << "\n" << run.output;
        EXPECT_TRUE(run.records.empty()) << c.what;
    }

    // a chapter encrypted by the zip itself (no META-INF/encryption.xml)
    {
        TempDir dir;
        WriteZip(dir / "x.epub", TinyBook("<p>Words</p>"), {"OEBPS/one.xhtml"});
        Conversion run = Convert(dir, {"x.epub"});
        EXPECT_TRUE(Has(run.output, "Processing 'x.epub' ... \n'x.epub' is encrypted\n")) << run.output;
        EXPECT_TRUE(run.records.empty());
    }

    // a damaged (cut) zip, and a book whose fonts alone are obfuscated
    TempDir dir;
    WriteZip(dir / "whole.epub", book);
    std::string whole = ReadFile(dir / "whole.epub");
    WriteFile(dir / "cut.epub", whole.substr(0, whole.size() / 2));
    Conversion cut = Convert(dir, {"cut.epub"});
    EXPECT_TRUE(Has(cut.output, "'cut.epub' is a damaged zip file (")) << cut.output;
    EXPECT_TRUE(cut.records.empty());
    const std::string fonts =
        "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
        "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
        "Algorithm=\"http://www.idpf.org/2008/embedding\"/><enc:CipherData>"
        "<enc:CipherReference URI=\"OEBPS/font.otf\"/></enc:CipherData></enc:EncryptedData></encryption>";
    WriteZip(dir / "fonts.epub", TinyBook("<p>Words</p>", {{"META-INF/encryption.xml", fonts}}));
    EXPECT_EQ(2u, Convert(dir, {"fonts.epub"}).records.size());
}

// Files that are plainly not text are refused; pages with a few stray control
// bytes, and UTF-16 pages (zero bytes in every other place), are read.
TEST(Book, FilesThatAreNotTextAreRefused) {
    const std::string page = "<html><body><p>Some words of a page that is text.</p></body></html>\n";
    std::string controls(200, 'a');
    for (int i = 0; i < 21; ++i) controls[i * 9] = '\x01';
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"gzip", "\x1f\x8b\x08" + page},     {"pdf", "%PDF-1.4\n" + page},
        {"elf", "\x7f" "ELF\x02" + page},    {"png", "\x89PNG\r\n" + page},
        {"jpeg", "\xff\xd8\xff\xe0" + page}, {"gif", "GIF89a" + page},
        {"zero byte", page + std::string(1, '\0') + page},
        {"control bytes", controls},
    };
    for (const auto& [what, bytes] : refused) {
        TempDir dir;
        WriteFile(dir / "x.htm", bytes);
        Conversion run = Convert(dir, {"x.htm"});
        EXPECT_TRUE(Has(run.output, "'x.htm' is not an HTML document\n")) << what << "\n" << run.output;
        EXPECT_TRUE(run.records.empty()) << what;
    }

    std::string stray = page;
    stray[10] = '\x1a';
    stray[30] = '\x0b';
    std::string utf16 = "\xff\xfe";
    for (char c : page) utf16 += std::string(1, c) + '\0';
    for (const std::string& bytes : {stray, utf16}) {
        TempDir dir;
        WriteFile(dir / "x.htm", bytes);
        Conversion run = Convert(dir, {"x.htm"});
        EXPECT_FALSE(Has(run.output, "not an HTML document")) << run.output;
        EXPECT_EQ(1u, run.records.size());
    }
}
