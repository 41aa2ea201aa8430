// Rendering through the real converter: HTML pages in a temporary directory,
// the database read back byte for byte, links followed across a small site.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "links/links.h"
#include "tests/test_util.h"

namespace {

// Keeps only the key and the body; the length field stored between them is checked in ReadRecords
// rather than kept.
struct Record {
    std::string key;
    std::string body;
};

// Splits a database file into its records (plain records only).
std::vector<Record> ReadRecords(const std::string& file) {
    std::vector<Record> records;
    // A file under 78 bytes cannot hold the record count at bytes 76 and 77, so it yields no
    // records.
    if (file.size() < 78) return records;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(file[i]); };
    // The count is big-endian over two bytes: 0x00 then 0x04 gives 4 records.
    size_t count = byte(76) << 8 | byte(77);
    std::vector<size_t> offsets;
    for (size_t i = 0; i < count; ++i) {
        // Entries are 8 bytes apiece from byte 78, each opening with a big-endian 4-byte offset;
        // entry 2 starts at 78 + 16 = 94.
        size_t at = 78 + 8 * i;
        offsets.push_back(static_cast<size_t>(byte(at)) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
    }
    for (size_t i = 0; i < count; ++i) {
        // Each record ends where the next begins; the last runs to the end of the file.
        size_t end = i + 1 < count ? offsets[i + 1] : file.size();
        std::string bytes = file.substr(offsets[i], end - offsets[i]);
        Record record;
        // Layout: key, zero, decimal length, zero, body. The key is everything before the first
        // zero.
        size_t zero = bytes.find('\0');
        record.key = bytes.substr(0, zero);
        size_t second = bytes.find('\0', zero + 1);
        record.body = bytes.substr(second + 1);
        // The length field must read as the body's size in decimal; a 16-byte body carries "16". A
        // mismatch fails the test, but the record is still returned.
        EXPECT_EQ(std::to_string(record.body.size()), bytes.substr(zero + 1, second - zero - 1)) << record.key;
        records.push_back(record);
    }
    return records;
}

// The document name a record key carries in its last square brackets.
std::string KeyName(const std::string& key) {
    // Searching from the end takes the last bracket pair: "a.htm@@[a.htm]" gives "a.htm", and
    // "Manual::[b.xhtml]" gives "b.xhtml".
    size_t open = key.rfind('[');
    size_t close = key.rfind(']');
    return key.substr(open + 1, close - open - 1);
}

// (name, href) of every ITEM_ANCHOR of a stream.
std::vector<std::pair<std::string, std::string>> Anchors(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> anchors;
    size_t i = 0;
    // Walks the stream item by item. Code 1 carries two zero-ended strings (name, href), and code
    // 7 one zero-ended text. Codes 3, 4, 6, 8 and 9 take one operand byte; all other codes are one
    // byte. Traced on 5,6,0,3,1,7,'H','i',0,3,0,1,'x',0,0,2, the walk yields the single pair ("x",
    // "").
    while (i < body.size()) {
        unsigned char code = static_cast<unsigned char>(body[i]);
        if (code == 1) {
            size_t nameEnd = body.find('\0', i + 1);
            size_t hrefEnd = body.find('\0', nameEnd + 1);
            anchors.emplace_back(body.substr(i + 1, nameEnd - i - 1), body.substr(nameEnd + 1, hrefEnd - nameEnd - 1));
            i = hrefEnd + 1;
        } else if (code == 7) {
            i = body.find('\0', i + 1) + 1;
        } else if (code == 3 || code == 4 || code == 6 || code == 8 || code == 9) {
            i += 2;
        } else {
            ++i;
        }
    }
    return anchors;
}

size_t Count(const std::string& text, const std::string& piece) {
    size_t count = 0;
    // The search restarts one past each hit, so overlapping hits all count: "aa" occurs twice in
    // "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

}  // namespace

// Only the second line's bold "Hi" and the anchor x reach the expected bytes; the first line's
// text does not.
TEST(RenderEndToEnd, RecordHoldsTheRenderedStream) {
    TempDir dir;
    WriteFile(dir / "a.htm", "<html><b>not rendered</b>\r\n<b>Hi</b> <a name=x>\n");
    RunResult run = RunProgram(LEAFCONV_EXE, {"a.htm"}, dir.path());
    ASSERT_EQ(0, run.status) << run.output;
    std::vector<Record> records = ReadRecords(ReadFile(dir / "html.pdb"));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("a.htm@@[a.htm]", records[0].key);
    EXPECT_EQ(Bytes({5, 6, 0, 3, 1, 7, 'H', 'i', 0, 3, 0, 1, 'x', 0, 0, 2}), records[0].body) << Hex(records[0].body);
}

// Each linked page is converted once, whatever case or relative path reaches it. Queries,
// fragments, other hosts and non-page files are not followed.
TEST(RenderEndToEnd, LinkedSiteConvertsEveryReachablePageOnce) {
    TempDir dir;
    WriteFile(dir / "index.htm",
              "<html>\n<h1>Start</h1>\n"
              "<a href=\"Sub/Page.htm\">sub page</a>\n"
              "<a href=\"other.HTM\">other</a>\n"
              "<a href=\"missing.htm\">gone</a> <a href=\"missing.htm\">gone again</a>\n"
              "<a href=\"notes.txt\">notes</a> <a href=\"http://example.com/x.htm\">away</a>\n"
              "<a href=\"index.htm?q=1\">query</a> <a href=\"#top\">up</a> <a href=\"Other.Htm\">mixed</a>\n");
    WriteFile(dir / "Other.htm", "<html>\n<a href=\"index.htm\">back</a> <a href=\"sub/page.htm\">sub</a>\n");
    WriteFile(dir / "notes.txt", "plain\n");
    WriteFile(dir / "Sub/PAGE.HTM",
              "<html>\n<a href=\"../index.htm\">home</a>\n<a href=\"Deep.htm#part\">deep</a>\n"
              "<a href=\"../other.HTM\">other</a>\n");
    WriteFile(dir / "Sub/deep.htm", "<html>\n<a name=part href=\"page.htm\">up</a>\n");

    RunResult run = RunProgram(LEAFCONV_EXE, {"index.htm"}, dir.path());
    ASSERT_EQ(0, run.status) << run.output;
    // missing.htm is linked twice but reported once.
    EXPECT_EQ(1u, Count(run.output, "Cross-link 'missing.htm' is unavailable")) << run.output;

    std::vector<Record> records = ReadRecords(ReadFile(dir / "html.pdb"));
    std::map<std::string, std::string> bodies;
    for (const Record& record : records) {
        // emplace returns false on a name already seen, so a document stored twice fails here.
        EXPECT_TRUE(bodies.emplace(KeyName(record.key), record.body).second) << "twice: " << record.key;
    }
    std::set<std::string> names;
    for (auto& [name, body] : bodies) names.insert(name);
    // Names are stored lowercased: Other.htm becomes other.htm and Sub/PAGE.HTM becomes
    // sub/page.htm.
    EXPECT_EQ((std::set<std::string>{"index.htm", "other.htm", "sub/page.htm", "sub/deep.htm"}), names);

    // references keep their case, quotes and fragment, behind the directory
    using Anchor = std::pair<std::string, std::string>;
    // Each <a> and its </a> give one anchor item, so index.htm's nine links give eighteen. Only
    // the first two references keep their text; the rest come out empty, including the second
    // reference to other.htm written as Other.Htm.
    EXPECT_EQ((std::vector<Anchor>{{"", "\"Sub/Page.htm\""}, {"", ""}, {"", "\"other.HTM\""}, {"", ""},
                                   {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""},
                                   {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}}),
              Anchors(bodies["index.htm"]));
    // A page under sub/ has that directory put ahead of each reference, which keeps its quotes,
    // case and fragment as written.
    EXPECT_EQ((std::vector<Anchor>{{"", "sub/\"../index.htm\""}, {"", ""}, {"", "sub/\"Deep.htm#part\""}, {"", ""},
                                   {"", "sub/\"../other.HTM\""}, {"", ""}}),
              Anchors(bodies["sub/page.htm"]));
    EXPECT_EQ((std::vector<Anchor>{{"part", "sub/\"page.htm\""}, {"", ""}}), Anchors(bodies["sub/deep.htm"]));

    // every reference written names a page that has a record
    for (auto& [name, body] : bodies) {
        for (auto& [anchorName, href] : Anchors(body)) {
            if (href.empty()) continue;
            std::string target = href;
            // After MakeCanonical, every non-empty href must name exactly one converted document.
            MakeCanonical(target);
            EXPECT_EQ(1u, names.count(target)) << name << " links to " << href;
        }
    }
}

TEST(RenderEndToEnd, CentringWidthStartsAtZeroAndCarriesToTheNextDocument) {
    // Nothing has been flushed when the run starts, so an empty centred line
    // moves by 80; the 52 pixels flushed at the end of a.htm (ten letters and
    // the blank of the line end) centre b.htm's by 54.
    TempDir dir;
    WriteFile(dir / "a.htm", "<html>\n<center></center>aaaaaaaaaa\n");
    WriteFile(dir / "b.htm", "<html>\n<center></center>\n");
    // Both files go in one run, so the width flushed at the end of a.htm is still held when b.htm
    // is centred.
    RunResult run = RunProgram(LEAFCONV_EXE, {"a.htm", "b.htm"}, dir.path());
    ASSERT_EQ(0, run.status) << run.output;
    std::map<std::string, std::string> bodies;
    for (const Record& record : ReadRecords(ReadFile(dir / "html.pdb"))) bodies[KeyName(record.key)] = record.body;
    // 80 is (160 - 0) / 2. a.htm flushes 10 letters at 5 pixels plus 2 for the blank, 52 in all,
    // and (160 - 52) / 2 = 54 for b.htm.
    EXPECT_EQ(Bytes({5, 6, 0, 6, 80, 5, 6, 0, 7}) + std::string(10, 'a') + Bytes({' ', 0, 2}), bodies["a.htm"])
        << Hex(bodies["a.htm"]);
    EXPECT_EQ(Bytes({5, 6, 0, 6, 54, 6, 0, 2}), bodies["b.htm"]) << Hex(bodies["b.htm"]);
}

// scripts/layout_check.py finds every preformatted line and table row of a
// page at the start of a line of its record, and fails when one is missing:
// here the page gains a line and a row after it was converted.
TEST(RenderEndToEnd, LayoutCheckFailsOnAMissedLineOrRow) {
    TempDir dir;
    const std::string pre = "<!DOCTYPE html>\n<pre>first line\nsecond line</pre>\n";
    const std::string table = "<table><tr><td>alpha</td><td>beta</td></tr><tr><td>gamma</td><td>delta</td></tr>";
    WriteFile(dir / "page.htm", pre + table + "</table>\n");
    // The unchanged page must pass the check before the altered ones are tried.
    ASSERT_EQ(0, RunProgram(LEAFCONV_EXE, {"page.htm"}, dir.path()).status);
    const std::vector<std::string> check = {SOURCE_DIR "/scripts/layout_check.py", "html.pdb", ".", "--misses", "5"};
    RunResult found = RunProgram("/usr/bin/python3", check, dir.path());
    EXPECT_EQ(0, found.status) << found.output << found.errors;
    EXPECT_EQ(std::string::npos, found.output.find("not found")) << found.output;

    const struct {
        const char* what;
        std::string page, miss;
    } cases[] = {
        {"a line", "<!DOCTYPE html>\n<pre>first line\nthird line\nsecond line</pre>\n" + table + "</table>\n",
         "not found: page.htm: pre 'third'"},
        {"a row", pre + table + "<tr><td>omega</td></tr></table>\n", "not found: page.htm: row 'omega'"},
    };
    for (const auto& c : cases) {
        // Only the page is rewritten; html.pdb stays as first converted, so the new line or row
        // has no match in the record.
        WriteFile(dir / "page.htm", c.page);
        RunResult missed = RunProgram("/usr/bin/python3", check, dir.path());
        // The script exits with 1 and names the first word of the line or row it missed.
        EXPECT_EQ(1, missed.status) << c.what << "\n" << missed.output << missed.errors;
        EXPECT_NE(std::string::npos, missed.output.find(c.miss)) << c.what << "\n" << missed.output;
    }
}
