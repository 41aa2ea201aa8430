// Long documents stored as linked parts, links to named places in them, and
// one record per file whatever spelling reaches it: the real leafconv in a
// temporary directory, the database read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "database/database.h"
#include "render/render.h"
#include "tests/record_reader.h"
#include "tests/stream_items.h"
#include "tests/test_util.h"

namespace {

RunResult Leafconv(const TempDir& dir, const std::vector<std::string>& arguments) {
    return RunProgram(LEAFCONV_EXE, arguments, dir.path());
}

std::string Expanded(const StoredRecord& record) {
    if (!record.compressed) return record.body;
    std::vector<unsigned char> out;
    DecompressBytes(reinterpret_cast<const unsigned char*>(record.body.data()), record.body.size(), out);
    return std::string(out.begin(), out.end());
}

// What a stream holds, item by item.
struct Walk {
    int lines = 0;
    int namedAnchors = 0;
    std::string text;                 // every text run but the navigation's
    std::vector<std::string> hrefs;   // every non-empty href
    std::vector<std::string> items;   // DumpItem-like names, in order
};

Walk WalkStream(const std::string& stream) {
    Walk walk;
    const unsigned char* start = reinterpret_cast<const unsigned char*>(stream.data());
    const unsigned char* end = start + stream.size();
    for (const unsigned char* item = start; item != nullptr; item = NextItem(item, end)) {
        const char* operand = reinterpret_cast<const char*>(item + 1);
        switch (*item) {
            case ITEM_NEWLINE: ++walk.lines; break;
            case ITEM_TEXT: {
                std::string run = operand;
                if (run.find("Part ") == std::string::npos) walk.text += run;
                break;
            }
            case ITEM_ANCHOR: {
                std::string href = operand + std::strlen(operand) + 1;
                if (*operand != 0) ++walk.namedAnchors;
                if (!href.empty()) walk.hrefs.push_back(href);
                break;
            }
            default: break;
        }
    }
    return walk;
}

// Every part is a finished stream within the limits, with the navigation
// lines the issue of the parts asks for; returns the parts' expanded bodies.
std::vector<std::string> CheckParts(const std::vector<StoredRecord>& records, const std::string& title,
                                    const std::string& path, size_t bytes) {
    std::vector<std::string> bodies;
    size_t count = 0;
    for (const StoredRecord& record : records)
        if (record.key == title + "@@[" + path + "]" || record.key.rfind(title + "::[" + path + "/", 0) == 0) ++count;
    for (size_t k = 1; k <= count; ++k) {
        std::string key = k == 1 ? title + "@@[" + path + "]" : title + "::[" + path + "/" + std::to_string(k) + "]";
        const StoredRecord* found = nullptr;
        for (const StoredRecord& record : records)
            if (record.key == key) found = &record;
        EXPECT_NE(nullptr, found) << key;
        if (found == nullptr) return bodies;
        std::string body = Expanded(*found);
        EXPECT_EQ(std::to_string(found->body.size()), found->length);
        EXPECT_LE(body.size(), bytes) << key;
        EXPECT_EQ(Bytes({ITEM_NEWLINE, ITEM_POSITION}), body.substr(0, 2)) << key;
        EXPECT_EQ(ITEM_EOT, body.back()) << key;
        Walk walk = WalkStream(body);
        EXPECT_LE(walk.lines, 500) << key;
        EXPECT_LE(walk.namedAnchors, 200) << key;
        std::string n = std::to_string(count);
        std::string back = Bytes({ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_ANCHOR, 0}) +
                           (k == 2 ? path : path + "/" + std::to_string(k - 1)) + '\0' + Bytes({ITEM_TEXT}) +
                           "<< Part " + std::to_string(k - 1) + " of " + n + '\0' +
                           Bytes({ITEM_ANCHOR, 0, 0, ITEM_NEWLINE, ITEM_POSITION, 0});
        std::string next = Bytes({ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_ANCHOR, 0}) +
                           path + "/" + std::to_string(k + 1) + '\0' + Bytes({ITEM_TEXT}) + "Part " +
                           std::to_string(k + 1) + " of " + n + " >>" + '\0' + Bytes({ITEM_ANCHOR, 0, 0, ITEM_EOT});
        if (k > 1) {
            EXPECT_EQ(Hex(back), Hex(body.substr(0, back.size()))) << key;
        }
        if (k < count) {
            EXPECT_EQ(Hex(next), Hex(body.substr(body.size() - std::min(body.size(), next.size())))) << key;
        }
        bodies.push_back(body);
    }
    return bodies;
}

std::string Repeat(const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += piece;
    return result;
}

std::string Rendered(const std::string& html, bool* cut) {
    std::string body = RenderedBody(html);
    *cut = TestRenderWork().stream.lineLimitReached || TestRenderWork().stream.displayLimitReached;
    return body;
}

// The longest document of the form head + filler * count + "end" that the
// renderer still takes as one record (count found by bisection).
int LastCountInOneRecord(const std::string& head, const std::string& filler) {
    int low = 0, high = 1;
    bool cut = false;
    while (Rendered(head + Repeat(filler, high) + "end\n", &cut), !cut) high *= 2;
    while (high - low > 1) {
        int middle = (low + high) / 2;
        Rendered(head + Repeat(filler, middle) + "end\n", &cut);
        (cut ? high : low) = middle;
    }
    return low;
}

}  // namespace

// Just under each limit a document is one record, byte for byte as the
// renderer makes it; just over it, parts that together hold every word.
TEST(LongDocuments, JustUnderAndJustOverEachLimit) {
    struct Case {
        const char* what;
        std::string head, filler;
        bool compress;
        bool byLines;  // which limit the document passes
    };
    // lines: short lines; bytes: font switches, dense in bytes, few lines
    const std::vector<Case> cases = {
        {"lines", "\n", "w<br>", false, true},
        {"bytes", "\n" + Repeat("word <b>x</b><i>y</i><s>z</s> <br>", 50), Repeat("<b></b>", 50) + "x<br>", false, false},
        {"bytes with -c", "\n" + Repeat("word <b>x</b><i>y</i><s>z</s> <br>", 50), Repeat("<b></b>", 50) + "x<br>", true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int last = LastCountInOneRecord(c.head, c.filler);
        ASSERT_GT(last, 0);
        std::string under = c.head + Repeat(c.filler, last) + "end\n";
        std::string over = c.head + Repeat(c.filler, last + 1) + "end\n";
        RenderedBody(over);
        EXPECT_EQ(c.byLines, TestRenderWork().stream.lineLimitReached);
        EXPECT_EQ(!c.byLines, TestRenderWork().stream.displayLimitReached);
        TempDir dir;
        WriteFile(dir / "under.htm", under);
        WriteFile(dir / "over.htm", over);
        std::vector<std::string> arguments;
        if (c.compress) arguments.push_back("-c");
        arguments.insert(arguments.end(), {"-t", "U", "under.htm", "-t", "O", "over.htm"});
        RunResult run = Leafconv(dir, arguments);
        ASSERT_EQ(0, run.status) << run.output;
        std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
        ASSERT_GE(records.size(), 3u);

        // under: today's record and today's messages
        EXPECT_EQ("U@@[under.htm]", records[0].key);
        std::string whole = RenderedBody(under);
        EXPECT_EQ(Hex(whole), Hex(Expanded(records[0])));
        size_t overAt = run.output.find("Processing 'over.htm'");
        ASSERT_NE(std::string::npos, overAt);
        EXPECT_EQ(std::string::npos, run.output.substr(0, overAt).find("parts"));

        // over: parts, one message, every word kept
        std::string all = RenderedBody(over);
        std::vector<std::string> parts = CheckParts(records, "O", "over.htm", c.compress ? 15000 : 40000);
        ASSERT_GE(parts.size(), 2u);
        EXPECT_NE(std::string::npos, run.output.find("Processing 'over.htm' ... \nThis document is stored in " +
                                                     std::to_string(parts.size()) + " parts.\n\n"));
        EXPECT_EQ(std::string::npos, run.output.find("exceeds", overAt));
        EXPECT_EQ(std::string::npos, run.output.find("skipped"));
        std::string text;
        long total = static_cast<long>(Expanded(records[0]).size());
        for (const std::string& part : parts) {
            text += WalkStream(part).text;
            total += static_cast<long>(part.size());
        }
        EXPECT_EQ(WalkStream(all).text, text);
        EXPECT_NE(std::string::npos, run.output.find("Total uncompressed size   = " + std::to_string(total) + " bytes\n"));
        for (const StoredRecord& record : records) {
            if (c.compress && record.key != "U@@[under.htm]") {
                EXPECT_TRUE(record.compressed) << record.key;
            }
        }
    }
}

// Each limit of a record written as its number: a document at the limit is
// one record, its stream byte for byte as written here; one line, byte or
// named place more and it is stored as parts, every word kept and the first
// part filled up to the limit. The documents have no empty line and no link,
// so that the cut falls where the limit does.
TEST(LongDocuments, StatedLimits) {
    enum Measure { kLines, kBytes, kNamedPlaces };
    // n lines: "w" on each but the last, which holds "end "
    auto linesDocument = [](int n) { return "\n" + Repeat("w<br>", n - 1) + "end\n"; };
    auto linesStream = [](int n) { return Repeat(NL(0) + T("w"), n - 1) + NL(0) + T("end ") + EOT; };
    // 39,999 + j bytes
    auto bytesDocument = [](int j) { return DenseDocument(194, 7, j); };
    auto bytesStream = [](int j) { return DenseStream(194, 7, j); };
    // n named places of the modern profile, one a line
    auto namedDocument = [](int n) {
        std::string page = "<!DOCTYPE html>\n";
        for (int i = 0; i < n; ++i) page += "<a id=\"n" + std::to_string(i) + "\">w</a><br>";
        return page + "\n";
    };
    auto namedStream = [](int n) {
        std::string stream;
        for (int i = 0; i < n; ++i) stream += NL(0) + A("n" + std::to_string(i), "") + T("w");
        return stream + EOT;
    };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        Measure measure;
        size_t limit;  // of the measure, per part
        std::function<std::string(int)> document, stream;
        int under, over;  // arguments of document and stream
    };
    const std::vector<Case> cases = {
        {"500 and 501 lines", {}, kLines, 500, linesDocument, linesStream, 500, 501},
        {"40,000 and 40,001 bytes", {}, kBytes, 40000, bytesDocument, bytesStream, 1, 2},
        // not a long document at 40,000 bytes, and too long to be compressed;
        // parts of at most 15,000 bytes past it, each compressed
        {"40,000 and 40,001 bytes with -c", {"-c"}, kBytes, 15000, bytesDocument, bytesStream, 1, 2},
        {"200 and 201 named places", {}, kNamedPlaces, 200, namedDocument, namedStream, 200, 201},
    };
    // a case of its own, so that a failed assertion leaves the next to run
    auto check = [](const Case& c) {
        const bool compress = !c.options.empty();
        TempDir dir;
        WriteFile(dir / "u.htm", c.document(c.under));
        WriteFile(dir / "o.htm", c.document(c.over));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-t", "U", "u.htm", "-t", "O", "o.htm"});
        RunResult run = Leafconv(dir, arguments);
        ASSERT_EQ(0, run.status) << run.output;
        std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
        ASSERT_GE(records.size(), 3u);

        EXPECT_EQ("U@@[u.htm]", records[0].key);
        EXPECT_FALSE(records[0].compressed);
        std::string under = c.stream(c.under);
        EXPECT_EQ(Hex(under), Hex(records[0].body));
        if (c.measure == kBytes) {
            EXPECT_EQ(40000u, under.size());
        }
        EXPECT_EQ(std::string::npos, run.output.find("Processing 'u.htm' ... \nThis document is stored"));

        std::vector<std::string> parts = CheckParts(records, "O", "o.htm", c.measure == kBytes ? c.limit : 40000);
        ASSERT_GE(parts.size(), 2u);
        EXPECT_NE(std::string::npos, run.output.find("Processing 'o.htm' ... \nThis document is stored in " +
                                                     std::to_string(parts.size()) + " parts.\n\n"));
        std::string text;
        for (const std::string& part : parts) text += WalkStream(part).text;
        EXPECT_EQ(WalkStream(c.stream(c.over)).text, text);
        for (size_t k = 1; k < records.size(); ++k) {
            EXPECT_EQ(compress, records[k].compressed) << records[k].key;
        }
        Walk first = WalkStream(parts[0]);
        switch (c.measure) {
            case kLines: EXPECT_EQ(500, first.lines); break;
            case kNamedPlaces: EXPECT_EQ(200, first.namedAnchors); break;
            case kBytes:  // within one body line (206 bytes) of the limit
                EXPECT_GT(parts[0].size(), c.limit - 206);
                break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}

// At a cut the next part restores the font, underline, strike-through and
// the open link, after its navigation; the part before closes the link and
// leaves the navigation line plain.
TEST(LongDocuments, StateRestoredAtTheCut) {
    TempDir dir;
    WriteFile(dir / "t.htm", "\n<p>target\n");
    WriteFile(dir / "long.htm", "\n<b><i><s><a href=\"t.htm\">" + Repeat("w<br>", 700) + "</a></s></i></b>end\n");
    RunResult run = Leafconv(dir, {"-t", "L", "long.htm"});
    ASSERT_EQ(0, run.status);
    std::vector<std::string> parts = CheckParts(SplitRecords(ReadFile(dir / "html.pdb")), "L", "long.htm", 40000);
    ASSERT_EQ(2u, parts.size());
    std::string link = Bytes({ITEM_ANCHOR, 0}) + "\"t.htm\"" + '\0';
    std::string closing = Bytes({ITEM_ANCHOR, 0, 0, ITEM_FONT, stdFont, ITEM_UNDERLINE, 0, ITEM_STRIKETHROUGH, 0,
                                 ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_ANCHOR, 0});
    EXPECT_NE(std::string::npos, parts[0].find(Bytes({ITEM_TEXT}) + "w" + '\0' + closing + "long.htm/2"));
    std::string opening = Bytes({ITEM_ANCHOR, 0, 0, ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_FONT, boldFont,
                                 ITEM_UNDERLINE, 1, ITEM_STRIKETHROUGH, 1}) +
                          link + Bytes({ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_TEXT}) + "w";
    EXPECT_NE(std::string::npos, parts[1].find(opening)) << Hex(parts[1].substr(0, 80));
}

// A link to a named place leads to the part that holds it, from another
// document and from the document itself; a name in part 1 keeps its link.
// The totals are those of the records as stored.
TEST(LongDocuments, FragmentLinksLeadToThePartHoldingTheName) {
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "-c" : "plain");
        TempDir dir;
        std::string page = "\n";
        for (int i = 1; i <= 1300; ++i) {
            if (i % 100 == 0) page += "<a name=\"s" + std::to_string(i) + "\"></a>";
            page += "line " + std::to_string(i) + "<br>";
        }
        page += "<a href=\"Long.htm#s1200\">back</a>\n";
        WriteFile(dir / "Long.htm", page);
        WriteFile(dir / "other.htm", "\n<a href=\"long.htm#s1200\">far</a> <a href=\"long.htm#s100\">near</a> "
                                     "<a href=\"long.htm\">top</a>\n");
        std::vector<std::string> arguments = {"-t", "L", "Long.htm", "other.htm"};
        if (compress) arguments.insert(arguments.begin(), "-c");
        RunResult run = Leafconv(dir, arguments);
        ASSERT_EQ(0, run.status);
        std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
        std::vector<std::string> parts = CheckParts(records, "L", "long.htm", compress ? 15000 : 40000);
        ASSERT_GE(parts.size(), 3u);
        size_t holder = 0;
        for (size_t k = 0; k < parts.size(); ++k)
            if (parts[k].find(std::string("\1\"s1200\"", 8)) != std::string::npos) holder = k + 1;
        ASSERT_GE(holder, 3u);
        std::string far = "\"long.htm/" + std::to_string(holder) + "#s1200\"";
        std::vector<std::string> self = WalkStream(parts.back()).hrefs;
        EXPECT_EQ("\"Long.htm/" + std::to_string(holder) + "#s1200\"", self[self.size() - 1]);
        const StoredRecord* other = nullptr;
        long uncompressed = 0, stored = 0;
        for (const StoredRecord& record : records) {
            if (record.key == "other.htm@@[other.htm]") other = &record;
            uncompressed += static_cast<long>(Expanded(record).size());
            stored += static_cast<long>(record.body.size());
        }
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(compress, other->compressed);
        EXPECT_EQ((std::vector<std::string>{far, "\"long.htm#s100\"", "\"long.htm\""}), WalkStream(Expanded(*other)).hrefs);
        EXPECT_NE(std::string::npos, run.output.find("Total uncompressed size   = " + std::to_string(uncompressed)));
        if (compress) {
            EXPECT_NE(std::string::npos, run.output.find("Compressed + uncompressed = " + std::to_string(stored)));
        }
    }
}

// One file reached under several spellings is one record; the links are
// written with the path of the first spelling, fragment kept.
TEST(OneRecordPerFile, SpellingsOfOneFile) {
    TempDir dir;
    WriteFile(dir / "sub/keep.htm", "\n");
    WriteFile(dir / "x.htm", "\n<p>x\n");
    WriteFile(dir / "index.htm", "\n<a href=\"x.htm\">1</a> <a href=\"./x.htm#n\">2</a> "
                                 "<a href=\"././x.htm\">3</a> <a href=\"sub/../x.htm\">4</a>\n");
    RunResult run = Leafconv(dir, {"-t", "S", "index.htm"});
    ASSERT_EQ(0, run.status);
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    EXPECT_EQ((std::vector<std::string>{"S@@[index.htm]", "S::[x.htm]"}), Keys(records));
    EXPECT_EQ((std::vector<std::string>{"\"x.htm\"", "x.htm#n\"", "x.htm", "\"sub/../x.htm\""}),
              WalkStream(records[0].body).hrefs);

    // a document named for conversion, reached by a link under another
    // spelling: no second record
    TempDir named;
    WriteFile(named / "index.htm", "\n<a href=\"./x.htm#top\">x</a>\n");
    WriteFile(named / "x.htm", "\n<a href=\"./index.htm\">home</a> <a href=\"./Index.htm#a\">a</a>\n");
    run = Leafconv(named, {"-t", "S", "index.htm"});
    ASSERT_EQ(0, run.status);
    records = SplitRecords(ReadFile(named / "html.pdb"));
    EXPECT_EQ((std::vector<std::string>{"S@@[index.htm]", "S::[./x.htm]"}), Keys(records));
    EXPECT_EQ((std::vector<std::string>{"\"./x.htm#top\""}), WalkStream(records[0].body).hrefs);
    EXPECT_EQ((std::vector<std::string>{"index.htm", "index.htm#a\""}), WalkStream(records[1].body).hrefs);
}

// Three pages whose links keep adding "./" used to fill the registry with
// copies (1,996 records); each is stored once.
TEST(OneRecordPerFile, SpellingsDoNotRunAway) {
    TempDir dir;
    WriteFile(dir / "index.htm", "first\n<a href=\"./x.htm\">x</a> <a href=\"./sub/y.htm\">y</a>\n");
    WriteFile(dir / "x.htm", "first\n<a href=\"./sub/y.htm\">y</a>\n");
    WriteFile(dir / "sub/y.htm", "first\n<a href=\"../x.htm\">x</a>\n");
    RunResult run = RunProgram("/usr/bin/timeout", {"60", LEAFCONV_EXE, "-t", "R", "index.htm"}, dir.path());
    ASSERT_EQ(0, run.status);
    std::vector<std::string> keys = Keys(SplitRecords(ReadFile(dir / "html.pdb")));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ((std::vector<std::string>{"R::[./sub/y.htm]", "R::[./x.htm]", "R@@[index.htm]"}), keys);
    EXPECT_EQ(std::string::npos, run.output.find("too many links"));
}

// The cutting itself, on any finished stream (the modern renderer's too):
// named anchors alone make parts when the limits count them, and a stream
// within every limit is returned as it is.
TEST(LongDocuments, NamedAnchorsAloneMakeParts) {
    std::string stream;
    for (int i = 0; i < 450; ++i)
        stream += Bytes({ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_ANCHOR}) + "n" + std::to_string(i) + '\0' + '\0' +
                  Bytes({ITEM_TEXT}) + "x" + '\0';
    stream += Bytes({ITEM_EOT});
    const unsigned char* start = reinterpret_cast<const unsigned char*>(stream.data());
    PartLimits limits;
    EXPECT_FALSE(RenderStreamFits(start, stream.size(), limits));
    std::vector<std::string> parts = RenderSplitParts(start, stream.size(), limits, "m.htm");
    ASSERT_EQ(3u, parts.size());
    std::string text;
    for (const std::string& part : parts) {
        Walk walk = WalkStream(part);
        EXPECT_LE(walk.namedAnchors, 200);
        text += walk.text;
    }
    EXPECT_EQ(std::string(450, 'x'), text);
    EXPECT_NE(std::string::npos, parts[1].find(Bytes({ITEM_ANCHOR, 0}) + "m.htm/3" + '\0' + Bytes({ITEM_TEXT}) +
                                                "Part 3 of 3 >>"));

    limits.namedAnchors = 0;  // not counted: one part, the stream itself
    EXPECT_TRUE(RenderStreamFits(start, stream.size(), limits));
    EXPECT_EQ((std::vector<std::string>{stream}), RenderSplitParts(start, stream.size(), limits, "m.htm"));
}

namespace {

// The part (1-based) of each named anchor of a document stored as parts.
std::map<std::string, size_t> NameParts(const std::vector<std::string>& parts) {
    std::map<std::string, size_t> holder;
    for (size_t k = 0; k < parts.size(); ++k) {
        const unsigned char* start = reinterpret_cast<const unsigned char*>(parts[k].data());
        const unsigned char* end = start + parts[k].size();
        for (const unsigned char* item = start; item != nullptr; item = NextItem(item, end))
            if (*item == ITEM_ANCHOR && item[1] != 0) holder.emplace(reinterpret_cast<const char*>(item + 1), k + 1);
    }
    return holder;
}

}  // namespace

// With -c every part stays compressed even where its links to named places
// gain "/k" once the parts are known: an index cut before the document it
// links to is converted, and a document whose own links lead to its last
// part. Every link leads to the part that holds its name.
TEST(LongDocuments, PartsStayCompressedOnceLinksAreSettled) {
    TempDir dir;
    std::string index = "\n";
    for (int i = 1; i <= 900; ++i) index += "<a href=\"long.htm#s" + std::to_string(1201 + i % 100) + "\">e</a><br>";
    WriteFile(dir / "index.htm", index + "\n");
    std::string page = "\n";
    for (int i = 1; i <= 1300; ++i) {
        if (i > 1200) page += "<a name=\"s" + std::to_string(i) + "\"></a>";
        page += "<a href=\"long.htm#s" + std::to_string(1201 + i % 99) + "\">line</a><br>";
    }
    WriteFile(dir / "long.htm", page + "\n");
    RunResult run = Leafconv(dir, {"-c", "-t", "I", "index.htm"});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("exceeds")) << run.output;

    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    std::vector<std::string> longParts;
    for (size_t k = 1;; ++k) {
        std::string key = "I::[long.htm" + (k == 1 ? std::string() : "/" + std::to_string(k)) + "]";
        auto found = std::find_if(records.begin(), records.end(), [&](const StoredRecord& r) { return r.key == key; });
        if (found == records.end()) break;
        longParts.push_back(Expanded(*found));
    }
    ASSERT_GE(longParts.size(), 3u);
    std::map<std::string, size_t> holder = NameParts(longParts);
    ASSERT_EQ(100u, holder.size());
    size_t links = 0;
    for (const StoredRecord& record : records) {
        EXPECT_TRUE(record.compressed) << record.key;
        std::string body = Expanded(record);
        EXPECT_LE(body.size(), 15000u) << record.key;
        for (const std::string& href : WalkStream(body).hrefs) {
            size_t hash = href.find('#');
            if (hash == std::string::npos) continue;
            std::string name = "\"" + href.substr(hash + 1);
            ASSERT_EQ(1u, holder.count(name)) << href;
            size_t part = holder[name];
            EXPECT_EQ("\"long.htm" + (part == 1 ? std::string() : "/" + std::to_string(part)) + href.substr(hash), href);
            ++links;
        }
    }
    EXPECT_EQ(900u + 1300u, links);
}

// A part ends at the last paragraph boundary among its last lines, not in
// the middle of a paragraph; without one near, it is filled as before.
TEST(LongDocuments, PartEndsAtParagraphBoundary) {
    TempDir dir;
    std::string page = "\n";
    for (int p = 0; p < 90; ++p) page += "<p>" + Repeat("w<br>", 6) + "w\n";
    WriteFile(dir / "p.htm", page + "<p>end\n");
    RunResult run = Leafconv(dir, {"-t", "P", "p.htm"});
    ASSERT_EQ(0, run.status);
    std::vector<std::string> parts = CheckParts(SplitRecords(ReadFile(dir / "html.pdb")), "P", "p.htm", 40000);
    ASSERT_EQ(2u, parts.size());
    // part 1: ... a paragraph's last line, its empty line, then the closing navigation
    std::string ending = Bytes({ITEM_TEXT}) + "w " + '\0' +
                         Bytes({ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_NEWLINE,
                                ITEM_POSITION, 0, ITEM_ANCHOR, 0}) + "p.htm/2";
    EXPECT_NE(std::string::npos, parts[0].find(ending)) << Hex(parts[0].substr(parts[0].size() - 60));
    EXPECT_GT(WalkStream(parts[0]).lines, 450);
    // part 2 begins with a paragraph: seven lines of text before the next empty one
    std::string opening = Bytes({ITEM_ANCHOR, 0, 0, ITEM_NEWLINE, ITEM_POSITION, 0}) +
                          Repeat(Bytes({ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_TEXT}) + "w" + '\0', 6) +
                          Bytes({ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_TEXT}) + "w " + '\0' +
                          Bytes({ITEM_NEWLINE, ITEM_POSITION, 0, ITEM_NEWLINE});
    EXPECT_NE(std::string::npos, parts[1].find(opening)) << Hex(parts[1].substr(0, 120));
}

// The boundary looked for lies as far back as fifty lines: with long
// paragraphs the last empty line stands well before the part's last line,
// and the next part still begins with a paragraph's first line.
TEST(LongDocuments, PartEndsAtABoundaryFarBack) {
    for (int length : {20, 30, 45}) {
        SCOPED_TRACE(length);
        TempDir dir;
        std::string page = "\n";
        for (int p = 0; p < 1200 / length; ++p) page += "<p>first<br>" + Repeat("w<br>", length - 2) + "w\n";
        WriteFile(dir / "p.htm", page);
        ASSERT_EQ(0, Leafconv(dir, {"-t", "P", "p.htm"}).status);
        std::vector<std::string> parts = CheckParts(SplitRecords(ReadFile(dir / "html.pdb")), "P", "p.htm", 40000);
        ASSERT_GE(parts.size(), 2u);
        for (size_t k = 1; k < parts.size(); ++k)
            EXPECT_EQ("first", WalkStream(parts[k]).text.substr(0, 5)) << "part " << k + 1;
    }
}

// A document stored whole that its links to named places push past the
// compression limit once settled is stored plain, and says so: it fitted
// when it was converted, so the message comes once every document is.
TEST(LongDocuments, WholeDocumentPushedPastTheLimitBySettlingSaysSo) {
    TempDir dir;
    WriteFile(dir / "other.htm", "\n" + Repeat("<a href=\"long.htm#s1250\">x</a> ", 400) + "<p>" +
                                     Repeat("pad ", 950) + "\n");
    std::string page = "\n";
    for (int i = 1; i <= 1300; ++i) {
        if (i > 1200) page += "<a name=\"s" + std::to_string(i) + "\"></a>";
        page += "line " + std::to_string(i) + "<br>";
    }
    WriteFile(dir / "long.htm", page + "\n");
    RunResult run = Leafconv(dir, {"-c", "other.htm", "-t", "L", "long.htm"});
    ASSERT_EQ(0, run.status);
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    auto other = std::find_if(records.begin(), records.end(),
                              [](const StoredRecord& r) { return r.key == "other.htm@@[other.htm]"; });
    ASSERT_NE(records.end(), other);
    EXPECT_FALSE(other->compressed);
    std::vector<std::string> hrefs = WalkStream(other->body).hrefs;
    ASSERT_EQ(400u, hrefs.size());
    ASSERT_EQ(0u, hrefs[0].rfind("\"long.htm/", 0)) << hrefs[0];
    // as converted, before its links gained "/k", it was within the limit
    size_t gained = 400 * (hrefs[0].size() - std::string("\"long.htm#s1250\"").size());
    ASSERT_GT(other->body.size(), 15000u);
    ASSERT_LE(other->body.size() - gained, 15000u);
    EXPECT_NE(std::string::npos,
              run.output.find("parts.\n\nDocument 'other.htm' (" + std::to_string(other->body.size()) +
                              ") exceeds 15000 bytes! It will not be compressed.\n\nStoring records"))
        << run.output;
    EXPECT_EQ(run.output.find("exceeds"), run.output.rfind("exceeds"));  // once
}

// Deep nesting in a classic page: whatever one line holds, the document is
// stored (as parts within the limits when it is long) with every word of its
// text. "</b>" forty thousand times once made one line of 80,000 bytes of
// font changes, a record too large to store.
TEST(LongDocuments, DeepNestingIsStoredWithItsText) {
    const int depth = 40000;
    const struct {
        std::string html;
        std::string word;
        int words;
    } cases[] = {
        {Repeat("<b>", depth) + "deep" + Repeat("</b>", depth), "deep", 1},
        {Repeat("<b>x ", depth) + "end" + Repeat("</b>", depth), "x", depth},
        {Repeat("<i><s>y ", depth) + "end" + Repeat("</s></i>", depth), "y", depth},
        {Repeat("<ul><li>z ", depth) + "end" + Repeat("</li></ul>", depth), "z", depth},
    };
    for (const auto& c : cases) {
        for (bool compress : {false, true}) {
            TempDir dir;
            WriteFile(dir / "deep.htm", "<html>\n" + c.html + "\n");
            std::vector<std::string> arguments = {"deep.htm"};
            if (compress) arguments.insert(arguments.begin(), "-c");
            RunResult run = Leafconv(dir, arguments);
            EXPECT_EQ(0, run.status) << c.word;
            EXPECT_EQ(std::string::npos, run.output.find("too large")) << c.word;
            std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
            std::vector<std::string> bodies =
                CheckParts(records, "deep.htm", "deep.htm", compress ? 15000 : 40000);
            std::string text;
            for (const std::string& body : bodies) text += WalkStream(body).text;
            EXPECT_EQ(c.words, std::count(text.begin(), text.end(), c.word[0])) << c.word << compress;
            EXPECT_NE(std::string::npos, text.find(c.words == 1 ? "deep" : "end")) << c.word;
        }
    }
}
