// The converter's command line, document pipeline and record assembly, run
// end to end: the real leafconv in a temporary directory, its standard output
// and exit status compared byte for byte, the database read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "database/database.h"
#include "tests/record_reader.h"
#include "tests/test_util.h"

namespace {

const std::string kBanner =
    "\nQuillpage version 1.27 (32-bit) by Arno Quist\n"
    "Compression courtesy of Lise Marrow & Tobe Hallam\n\n";

const std::string kUsage =
    "\n"
    "Usage: parser [-o <output file>] [-c] [-t <title>] <HTML file>\n"
    "              [<HTML file> ...]\n\n"
    "where \"-c\" turns compression on, \"-t\" specifies a title for\n"
    "the document, and \"-o\" defines where the output will go.\n\n"
    "You can also use the syntax \"@file\" to have the document list\n"
    "read from a file.  In that case, the syntax of the file is ...\n\n"
    "        compress off | on\n"
    "        output <output file path>\n"
    "        document <file path> [<title>]\n\n"
    "Blank lines and those beginning with '#' are ignored.\n\n"
    "Note that if no title is specified for a document then the file\n"
    "path is used.\n\n";

// What a run with no database prints after its documents.
const std::string kNoDatabaseEnd =
    "\rPilotDBWriteDatabase() -- database pointer is NULL!\n"
    "Total uncompressed size   = 0 bytes\n";

// Bodies pinned as bytes. The render driver passes over the first line of a
// document, so a one-line document is a single empty line.
const std::string kEmptyBody = Bytes({5, 6, 0, 2});
// "<h1>First</h1>\n<p>one\n": the paragraph's empty line, then "one ".
const std::string kFirstBody = Bytes({5, 6, 0, 6, 0, 5, 6, 0, 7}) + "one " + Bytes({0, 2});

std::string Processing(const std::string& name) { return "Processing '" + name + "' ... \n"; }

std::string StoredEnd(long largest, long total) {
    return "\r\nStoring records ...\n\nThe largest record was " + std::to_string(largest) +
           " bytes\n\nTotal uncompressed size   = " + std::to_string(total) + " bytes\n";
}

std::string Record(const std::string& key, const std::string& body, bool compressed = false) {
    return key + '\0' + (compressed ? "X" : "") + std::to_string(body.size()) + '\0' + body;
}

// A whole database file as the converter writes it, records in write order.
std::string Database(const std::string& name, const std::vector<std::string>& records) {
    std::string file = name.substr(0, 31);
    file.resize(32, '\0');
    file += std::string(4, '\0');
    file += Bytes({0x06, 0xD1, 0x44, 0xAE, 0x06, 0xD1, 0x44, 0xAE});
    file += std::string(16, '\0');
    file += "DATALFCV";
    file += std::string(8, '\0');
    file += Bytes({static_cast<int>(records.size() >> 8), static_cast<int>(records.size() & 255)});
    size_t offset = 78 + 8 * records.size();
    for (const std::string& record : records) {
        file += Bytes({static_cast<int>(offset >> 24), static_cast<int>((offset >> 16) & 255),
                       static_cast<int>((offset >> 8) & 255), static_cast<int>(offset & 255), 0x40, 0x6F,
                       0x80, 0x00});
        offset += record.size();
    }
    for (const std::string& record : records) file += record;
    return file;
}

RunResult Leafconv(const TempDir& dir, const std::vector<std::string>& arguments) {
    return RunProgram(LEAFCONV_EXE, arguments, dir.path());
}

}  // namespace

TEST(ConverterRun, NoArgumentsPrintsUsage) {
    TempDir dir;
    RunResult run = Leafconv(dir, {});
    EXPECT_EQ(kBanner + kUsage, run.output);
    EXPECT_EQ(255, run.status);
    EXPECT_EQ("", run.errors);
    EXPECT_FALSE(FileExists(dir / "html.pdb"));
}

TEST(ConverterRun, OptionsWithoutDocuments) {
    const struct {
        std::vector<std::string> arguments;
        std::string messages;
    } cases[] = {
        {{"-c"}, ""},
        {{"-t"}, "Title missing for -t flag\n"},
        {{"-o"}, "Output file path missing for -o flag\n"},
        {{"-c", "-i", "-ox.pdb", "-tT"}, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        RunResult run = Leafconv(dir, c.arguments);
        EXPECT_EQ(kBanner + c.messages + kNoDatabaseEnd, run.output) << c.arguments[0];
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("", run.errors);
        EXPECT_FALSE(FileExists(dir / "html.pdb"));
    }
}

TEST(ConverterRun, OutputPathForms) {
    const struct {
        std::vector<std::string> arguments;
        const char* written;
    } cases[] = {
        {{"-o", "out"}, "out.pdb"},
        {{"-o", "out.bin"}, "out.bin"},
        {{"-oout"}, "out"},
        {{"-o", "dir\\out"}, "dir/out.pdb"},
        {{"-odir\\raw"}, "dir/raw"},
        {{"-o", "a.b\\out"}, "a.b/out"},
        {{"-o", "first", "-o", "second"}, "second.pdb"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.htm", "<p>a\n");
        WriteFile(dir / "dir/keep", "");
        WriteFile(dir / "a.b/keep", "");
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("a.htm");
        RunResult run = Leafconv(dir, arguments);
        EXPECT_EQ(0, run.status);
        EXPECT_TRUE(FileExists(dir / c.written)) << c.written << "\n" << run.output;
        EXPECT_FALSE(FileExists(dir / "html.pdb")) << c.written;
    }
}

// The database is written under any name the file system accepts, including
// one at the longest length a name may have.
TEST(ConverterRun, OutputNameOfTheLongestLengthIsWritten) {
    TempDir dir;
    std::string a = "<p>a\n";
    WriteFile(dir / "a.htm", a);
    std::string name(255, 'n');
    RunResult run = Leafconv(dir, {"-o" + name, "a.htm"});
    std::string record = Record("a.htm@@[a.htm]", kEmptyBody);
    EXPECT_EQ(kBanner + Processing("a.htm") +
                  StoredEnd(static_cast<long>(record.size()), static_cast<long>(kEmptyBody.size())),
              run.output);
    EXPECT_EQ(Hex(Database("a.htm", {record})), Hex(ReadFile(dir / name)));
}

TEST(ConverterRun, OutputPathChangedAfterFirstDocumentIsIgnored) {
    TempDir dir;
    WriteFile(dir / "a.htm", "a\n");
    WriteFile(dir / "b.htm", "b\n");
    RunResult run = Leafconv(dir, {"a.htm", "-o", "late", "b.htm"});
    EXPECT_TRUE(FileExists(dir / "html.pdb"));
    EXPECT_FALSE(FileExists(dir / "late.pdb"));
}

TEST(ConverterRun, TitleAppliesToNextDocumentOnly) {
    TempDir dir;
    std::string a = "<h1>First</h1>\n<p>one\n", b = "<p>Second\n";
    WriteFile(dir / "a.htm", a);
    WriteFile(dir / "b.htm", b);
    RunResult run = Leafconv(dir, {"-t", "Title", "a.htm", "b.htm"});

    std::string recordA = Record("Title@@[a.htm]", kFirstBody);
    std::string recordB = Record("b.htm@@[b.htm]", kEmptyBody);
    long total = static_cast<long>(kFirstBody.size() + kEmptyBody.size());
    long largest = static_cast<long>(std::max(recordA.size(), recordB.size()));
    EXPECT_EQ(kBanner + Processing("a.htm") + Processing("b.htm") + StoredEnd(largest, total), run.output);
    EXPECT_EQ(0, run.status);
    std::string written = ReadFile(dir / "html.pdb");
    EXPECT_EQ(Hex(Database("Title", {recordA, recordB})), Hex(written));
}

TEST(ConverterRun, MissingDocumentStillWritesEmptyDatabase) {
    TempDir dir;
    RunResult run = Leafconv(dir, {"missing.htm"});
    EXPECT_EQ(kBanner + Processing("missing.htm") +
                  "Sorry, I can't read 'missing.htm'; error is No such file or directory\n"
                  "Current directory is '" + dir.path() + "'\n"
                  "\r\nStoring records ...\n\nThe largest record was 0 bytes\n\n"
                  "PilotDBFreeRecords() -- record list is NULL\n"
                  "Total uncompressed size   = 0 bytes\n",
              run.output);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Hex(Database("missing.htm", {})), Hex(ReadFile(dir / "html.pdb")));
}

TEST(ConverterRun, CapitalOptionsAreDocumentNames) {
    TempDir dir;
    RunResult run = Leafconv(dir, {"-C", "-I"});
    std::string cwd = "Current directory is '" + dir.path() + "'\n";
    EXPECT_EQ(kBanner + Processing("-C") + "Sorry, I can't read '-C'; error is No such file or directory\n" + cwd +
                  Processing("-I") + "Sorry, I can't read '-I'; error is No such file or directory\n" + cwd +
                  "\r\nStoring records ...\n\nThe largest record was 0 bytes\n\n"
                  "PilotDBFreeRecords() -- record list is NULL\n"
                  "Total uncompressed size   = 0 bytes\n",
              run.output);
    EXPECT_EQ(0, run.status);
}

TEST(ConverterRun, DirectoryAsDocumentCannotBeRead) {
    TempDir dir;
    WriteFile(dir / "sub/x", "");
    RunResult run = Leafconv(dir, {"sub"});
    EXPECT_NE(std::string::npos,
              run.output.find("Sorry, I can't read 'sub'; error is Is a directory\nCurrent directory is '"));
}

TEST(ConverterRun, KeyForms) {
    TempDir dir;
    std::string index = "<p>Index\n", page = "<p>Page\n";
    WriteFile(dir / "Index.HTM", index);
    WriteFile(dir / "sub/b.htm", page);
    WriteFile(dir / "sub/c.htm", page);
    // 'sub/b.htm' named with a title is converted twice: once under its name,
    // once through its joined reference as a cross-linked document. A present
    // but empty title leaves no referring title, so 'sub/c.htm' comes back
    // as a cross-linked document without one.
    RunResult run = Leafconv(dir, {"index.htm", "-t", "News", "sub/b.htm", "-t", "", "sub/c.htm"});
    EXPECT_EQ(0, run.status);
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    EXPECT_EQ((std::vector<std::string>{"index.htm@@[index.htm]", "News@@[b.htm]", "@@[c.htm]",
                                        "[sub/c.htm]@@[sub/c.htm]", "News::[sub/b.htm]"}),
              Keys(records));
    ASSERT_EQ(5u, records.size());
    EXPECT_EQ(Hex(kEmptyBody), Hex(records[0].body));
    EXPECT_EQ(std::to_string(records[0].body.size()), records[0].length);
    EXPECT_EQ(Hex(kEmptyBody), Hex(records[4].body));

    TempDir other;
    WriteFile(other / "Index.HTM", index);
    RunResult named = Leafconv(other, {"Index.HTM", "-t", "News", "Index.HTM"});
    EXPECT_EQ((std::vector<std::string>{"Index.HTM@@[index.htm]", "News@@[index.htm]"}),
              Keys(SplitRecords(ReadFile(other / "html.pdb"))));
}

TEST(ConverterRun, DocumentInFolderIsConvertedAgainByPath) {
    TempDir dir;
    WriteFile(dir / "docs/a.htm", "<p>a\n");
    RunResult run = Leafconv(dir, {"\"docs\"/a.htm"});
    EXPECT_EQ(kBanner + Processing("a.htm") + "Cross-link 'a.htm' is unavailable\nCurrent directory is '" +
                  dir.path() + "'\n" + Processing("docs/a.htm"),
              run.output.substr(0, run.output.find('\r')));
    EXPECT_EQ((std::vector<std::string>{"a.htm@@[a.htm]", "a.htm::[docs/a.htm]"}),
              Keys(SplitRecords(ReadFile(dir / "html.pdb"))));
}

TEST(ConverterRun, CompressionFromWhereItIsGiven) {
    TempDir dir;
    std::string a = "<p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", b = "<p>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n";
    WriteFile(dir / "a.htm", a);
    WriteFile(dir / "b.htm", b);
    RunResult run = Leafconv(dir, {"a.htm", "-c", "b.htm"});
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    ASSERT_EQ(2u, records.size());
    EXPECT_FALSE(records[0].compressed);
    EXPECT_EQ(Hex(kEmptyBody), Hex(records[0].body));
    EXPECT_TRUE(records[1].compressed);
    std::string packed = CompressedBody(kEmptyBody);
    EXPECT_EQ(Hex(packed), Hex(records[1].body));
    EXPECT_EQ(std::to_string(packed.size()), records[1].length);

    long uncompressed = static_cast<long>(2 * kEmptyBody.size());
    long stored = static_cast<long>(kEmptyBody.size() + packed.size());
    std::string totals = "Total uncompressed size   = " + std::to_string(uncompressed) +
                         " bytes\nCompressed + uncompressed = " + std::to_string(stored) + " bytes\n";
    ASSERT_GE(run.output.size(), totals.size());
    EXPECT_EQ(totals, run.output.substr(run.output.size() - totals.size()));
}

TEST(ConverterRun, RecordTooLargeIsNotStoredButCounted) {
    TempDir dir;
    std::string page = "<p>x\n";
    WriteFile(dir / "a.htm", page);
    WriteFile(dir / "b.htm", page);
    std::string title(65535, 'T');
    RunResult run = Leafconv(dir, {"-t", title, "a.htm", "b.htm"});
    long body = static_cast<long>(kEmptyBody.size());
    std::string recordB = Record("b.htm@@[b.htm]", kEmptyBody);
    // records are laid out once every document is converted
    EXPECT_EQ(kBanner + Processing("a.htm") + Processing("b.htm") + "\r\nCreateHTMLRecord() -- record too large\n" +
                  StoredEnd(static_cast<long>(recordB.size()), 2 * body),
              run.output);
    EXPECT_EQ(Hex(Database(title, {recordB})), Hex(ReadFile(dir / "html.pdb")));
}

TEST(ConverterRun, CrossLinkPassEndsForTwoLevelClimb) {
    // 'a/b/../../c.htm' registers 'a/../c.htm', which marking by path turns
    // into 'c.htm'; the pass must still take that entry only once.
    TempDir dir;
    WriteFile(dir / "a/b/keep.htm", "");
    WriteFile(dir / "c.htm", "<p>c\n");
    RunResult run = RunProgram("/usr/bin/timeout", {"20", LEAFCONV_EXE, "a/b/../../c.htm"}, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kBanner + Processing("c.htm") + Processing("a/../c.htm"), run.output.substr(0, run.output.find('\r')));
    EXPECT_EQ((std::vector<std::string>{"c.htm@@[c.htm]", "c.htm::[a/../c.htm]"}),
              Keys(SplitRecords(ReadFile(dir / "html.pdb"))));
}

TEST(ConverterRun, SecureWebLinksAreExternal) {
    // An "https:" link is neither registered nor reported as an unavailable
    // cross-link; its anchor carries no reference, as before.
    TempDir dir;
    WriteFile(dir / "a.htm",
              "\n<a href=\"https://example.org/page.htm\">x</a> <a href=\"HTTPS://example.org/b.htm#top\">y</a>\n");
    RunResult run = Leafconv(dir, {"a.htm"});
    std::string body = Bytes({5, 6, 0, 1, 0, 0, 7, 'x', 0, 1, 0, 0, 1, 0, 0, 7, 'y', 0, 1, 0, 0, 2});
    std::string record = Record("a.htm@@[a.htm]", body);
    EXPECT_EQ(kBanner + Processing("a.htm") + StoredEnd(static_cast<long>(record.size()), static_cast<long>(body.size())),
              run.output);
    EXPECT_EQ(Hex(Database("a.htm", {record})), Hex(ReadFile(dir / "html.pdb")));
}

TEST(ConverterRun, TextLinesAreJoinedWithCarriageReturns) {
    // CR LF and LF both end a line; lines longer than one read are joined.
    TempDir dir;
    std::string longLine(2500, 'w');
    WriteFile(dir / "a.htm", "<p>one\r\n" + longLine + "\nlast");
    RunResult run = Leafconv(dir, {"a.htm"});
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    ASSERT_EQ(1u, records.size());
    // The first line is passed over; the long word is cut into pieces of
    // 199 characters, one per line; the line end before "last" is a blank.
    std::string expected = Bytes({5, 6, 0, 5, 6, 0});
    for (size_t done = 0; done < longLine.size(); done += 199) {
        if (done > 0) expected += Bytes({5, 6, 0});
        expected += Bytes({7}) + longLine.substr(done, 199) + Bytes({0});
    }
    expected += Bytes({5, 6, 0, 7}) + " last" + Bytes({0, 2});
    EXPECT_EQ(Hex(expected), Hex(records[0].body));
}

// ---- CreateHTMLRecord, in process ----

TEST(CreateHTMLRecordTest, Layouts) {
    EXPECT_FALSE(CreateHTMLRecord(nullptr, reinterpret_cast<const unsigned char*>("x"), "k", 1, false));

    PilotDB* db = PilotDBCreate("unused.pdb", "LFCV", "DATA", "n", 0, 0, 0);
    ASSERT_NE(nullptr, db);
    const unsigned char body[] = {5, 6, 0, 2};
    EXPECT_TRUE(CreateHTMLRecord(db, body, "Key@@[a.htm]", 4, false));
    EXPECT_TRUE(CreateHTMLRecord(db, body, "K", 3, true));
    ASSERT_NE(nullptr, db->firstRecord);
    const PilotDBRecord* first = db->firstRecord;
    EXPECT_EQ(Hex(std::string("Key@@[a.htm]\0" "4\0", 15) + Bytes({5, 6, 0, 2})),
              Hex(std::string(first->data.begin(), first->data.end())));
    EXPECT_EQ(19, first->size);
    ASSERT_NE(nullptr, first->next);
    EXPECT_EQ(Hex(std::string("K\0X3\0", 5) + Bytes({5, 6, 0})),
              Hex(std::string(first->next->data.begin(), first->next->data.end())));

    // 65,535 bytes is the most a record can hold.
    std::vector<unsigned char> big(65535 - 2 - 5 - 1, 'b');
    EXPECT_TRUE(CreateHTMLRecord(db, big.data(), "k", static_cast<long>(big.size()), false));
    EXPECT_EQ(65535, db->lastRecord->size);
    CaptureStdout capture;
    EXPECT_FALSE(CreateHTMLRecord(db, big.data(), "kk", static_cast<long>(big.size()), false));
    EXPECT_EQ("\r\nCreateHTMLRecord() -- record too large\n", capture.Finish());
    PilotDBFree(db);
}

// ---- Behaviour that needs the real renderer ----

namespace {

bool RendererIsFrameOnly() { return RenderedBody("\n<p>text\n") == Bytes({5, 6, 0, 2}); }

// A document whose stream is exactly the given size: many short runs in
// changing fonts (dense in bytes, few lines), then a last word stretched one
// letter at a time.
std::string DocumentOfStreamSize(size_t wanted) {
    std::string base = "\n";
    for (int runs = 0; runs < 5000; ++runs) {
        std::string next = base + "<b>x</b><i>y</i> ";
        if (RenderedBody(next + "z\n").size() + 40 > wanted) break;
        base = next;
    }
    for (size_t extra = 1; extra < 200; ++extra) {
        std::string document = base + std::string(extra, 'z') + "\n";
        if (RenderedBody(document).size() == wanted) return document;
    }
    return "";
}

}  // namespace

TEST(ConverterRun, CompressionLimitIs15000Bytes) {
    if (RendererIsFrameOnly()) GTEST_SKIP() << "needs the real renderer";
    std::string exact = DocumentOfStreamSize(15000), over = DocumentOfStreamSize(15001);
    ASSERT_NE("", exact);
    ASSERT_NE("", over);
    TempDir dir;
    WriteFile(dir / "Exact.htm", exact);
    WriteFile(dir / "Over.htm", over);
    RunResult run = Leafconv(dir, {"-c", "Exact.htm", "Over.htm"});
    EXPECT_NE(std::string::npos,
              run.output.find("Processing 'Over.htm' ... \n"
                              "Document 'over.htm' (15001) exceeds 15000 bytes! It will not be compressed.\n"));
    EXPECT_EQ(std::string::npos, run.output.find("Document 'exact.htm'"));
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    ASSERT_EQ(2u, records.size());
    EXPECT_TRUE(records[0].compressed);
    EXPECT_EQ(CompressedBody(RenderedBody(exact)), records[0].body);
    EXPECT_FALSE(records[1].compressed);
    EXPECT_EQ("15001", records[1].length);
    EXPECT_EQ(RenderedBody(over), records[1].body);
    size_t packed = records[0].body.size();
    EXPECT_NE(std::string::npos, run.output.find("Total uncompressed size   = 30001 bytes\nCompressed + uncompressed = " +
                                                 std::to_string(packed + 15001) + " bytes\n"));
}

TEST(ConverterRun, SiteTwoFoldersDeepClimbingTwoLevels) {
    // The link '../../c.htm' from 'a/b' registers 'a/../c.htm'; marking that
    // path converted reaches the entry 'c.htm' instead. The pass must end.
    // 'x.htm' is converted twice (by name, then by its joined path) and so
    // registers the link twice; a lookup canonicalises 'a/../c.htm' once more
    // to 'c.htm', yet the entry stored under exactly 'a/../c.htm' is found
    // again, and 'c.htm' is stored once.
    if (RendererIsFrameOnly()) GTEST_SKIP() << "needs the real renderer";
    TempDir dir;
    WriteFile(dir / "a/b/x.htm", "\n<a href=\"../../c.htm\">up</a>\n");
    WriteFile(dir / "c.htm", "\n<p>top\n");
    RunResult run = RunProgram("/usr/bin/timeout", {"20", LEAFCONV_EXE, "-t", "Site", "a/b/x.htm"}, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kBanner + Processing("x.htm") + "Cross-link 'x.htm' is unavailable\nCurrent directory is '" +
                  dir.path() + "'\n" + Processing("a/b/x.htm") + Processing("a/../c.htm"),
              run.output.substr(0, run.output.find('\r')));
    EXPECT_EQ((std::vector<std::string>{"Site@@[x.htm]", "Site::[a/b/x.htm]", "Site::[a/../c.htm]"}),
              Keys(SplitRecords(ReadFile(dir / "html.pdb"))));
}

TEST(ConverterRun, PageReachedByManyTwoLevelClimbsIsStoredOnce) {
    // Pages two folders deep link to '../../c.htm' many times, in several
    // spellings: one entry, one conversion and one record for 'c.htm'.
    if (RendererIsFrameOnly()) GTEST_SKIP() << "needs the real renderer";
    TempDir dir;
    std::string index = "\n";
    std::string page = "\n";
    for (int link = 0; link < 5; ++link)
        page += "<a href=\"../../c.htm\">up</a> <a href=\"../../C.HTM#top\">top</a>\n";
    std::vector<std::string> expected = {"Site@@[index.htm]"};
    for (int i = 0; i < 6; ++i) {
        std::string name = "p" + std::to_string(i) + ".htm";
        index += "<a href=\"a/b/" + name + "\">" + name + "</a>\n";
        WriteFile(dir / ("a/b/" + name), page);
        expected.push_back("Site::[a/b/" + name + "]");
    }
    expected.push_back("Site::[a/../c.htm]");
    WriteFile(dir / "index.htm", index);
    WriteFile(dir / "c.htm", "\n<p>top\n");
    RunResult run = RunProgram("/usr/bin/timeout", {"20", LEAFCONV_EXE, "-t", "Site", "index.htm"}, dir.path());
    EXPECT_EQ(0, run.status);
    std::string processed = Processing("index.htm");
    for (int i = 0; i < 6; ++i) processed += Processing("a/b/p" + std::to_string(i) + ".htm");
    EXPECT_EQ(kBanner + processed + Processing("a/../c.htm"), run.output.substr(0, run.output.find('\r')));
    std::vector<std::string> keys = Keys(SplitRecords(ReadFile(dir / "html.pdb")));
    std::sort(keys.begin() + 1, keys.end());
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(expected, keys);
}
