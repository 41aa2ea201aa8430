// The converter's command line, document pipeline and record assembly, run
// end to end: the real leafconv in a temporary directory, its standard output
// and exit status compared byte for byte, the database read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/common.h"
#include "converter/converter.h"
#include "database/database.h"
#include "tests/record_reader.h"
#include "tests/stream_items.h"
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

// Bodies pinned as bytes. The render driver passes over the first line of a
// document, so a one-line document is a single empty line.
const std::string kEmptyBody = Bytes({5, 6, 0, 2});
// "<h1>First</h1>\n<p>one\n": the paragraph's empty line, then "one ".
const std::string kFirstBody = Bytes({5, 6, 0, 6, 0, 5, 6, 0, 7}) + "one " + Bytes({0, 2});

std::string Processing(const std::string& name) { return "Processing '" + name + "' ... \n"; }

std::string StoredEnd(long largest, long total) {
    return "\nStoring records ...\n\nThe largest record was " + std::to_string(largest) +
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

// Mistakes on the command line: each is named, ends the run with a non-zero
// status and leaves no database behind. A flag missing its value and an
// unknown "--" option are found before anything is converted.
TEST(ConverterRun, MistakesOnTheCommandLine) {
    const std::string nothing = "No document was named; nothing was written.\n";
    const struct {
        std::vector<std::string> arguments;
        std::string output;
        int status;
    } cases[] = {
        {{"-c"}, nothing, 1},
        {{"-c", "-i", "-ox.pdb", "-tT"}, nothing, 1},
        {{"@missing.lst"},
         "Sorry, I can't read the command file 'missing.lst'; error is No such file or directory\n" + nothing, 1},
        {{"-t"}, "Title missing for -t flag\n", 255},
        {{"-o"}, "Output file path missing for -o flag\n", 255},
        {{"a.htm", "-o"}, "Output file path missing for -o flag\n", 255},
        {{"--reder", "a.htm"}, "Unknown option '--reder'; 'leafconv --help' lists the options.\n", 255},
        {{"a.htm", "--"}, "Unknown option '--'; 'leafconv --help' lists the options.\n", 255},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.htm", "<p>a\n");
        RunResult run = Leafconv(dir, c.arguments);
        EXPECT_EQ(kBanner + c.output, run.output) << c.arguments[0];
        EXPECT_EQ(c.status, run.status) << c.arguments[0];
        EXPECT_EQ("", run.errors);
        EXPECT_FALSE(FileExists(dir / "html.pdb")) << c.arguments[0];
        EXPECT_FALSE(FileExists(dir / "x.pdb"));
    }
}

// An output file or title after the last document applies to nothing: it is
// reported, and the run goes on as without it.
TEST(ConverterRun, OptionsAfterTheLastDocumentAreReported) {
    TempDir dir;
    WriteFile(dir / "a.htm", "<p>a\n");
    RunResult plain = Leafconv(dir, {"a.htm"});
    std::string written = ReadFile(dir / "html.pdb");
    RunResult run = Leafconv(dir, {"a.htm", "-o", "late.pdb", "-tTitle"});
    EXPECT_EQ(0, run.status);
    EXPECT_FALSE(FileExists(dir / "late.pdb"));
    std::string late = "-o after the last document has no effect\n-t after the last document has no effect\n";
    std::string head = kBanner + Processing("a.htm") + late;
    EXPECT_EQ(head, run.output.substr(0, head.size()));
    EXPECT_EQ(plain.output.substr(kBanner.size() + Processing("a.htm").size()), run.output.substr(head.size()));
    EXPECT_EQ(written, ReadFile(dir / "html.pdb"));
}

// The database is never written over a file the run read: a document named,
// one reached by a link, a command file, or one of them by another name.
TEST(ConverterRun, OutputThatIsAnInputIsRefused) {
    TempDir dir;
    WriteFile(dir / "victim.htm", "\n<p>victim <a href=\"linked.htm\">l</a>\n");
    WriteFile(dir / "linked.htm", "<p>linked\n");
    WriteFile(dir / "list.txt", "document victim.htm\n");
    WriteFile(dir / "sub/keep", "");
    std::filesystem::create_symlink(dir / "victim.htm", dir / "alias.pdb");
    const struct {
        std::vector<std::string> arguments;
        std::string target;
    } cases[] = {
        {{"-o", "victim.htm", "victim.htm"}, "victim.htm"},
        {{"-o", "linked.htm", "victim.htm"}, "linked.htm"},
        {{"-o", "list.txt", "@list.txt"}, "list.txt"},
        {{"-osub/../victim.htm", "victim.htm"}, "sub/../victim.htm"},
        {{"-o", "alias.pdb", "victim.htm"}, "alias.pdb"},
    };
    for (const auto& c : cases) {
        std::string victim = ReadFile(dir / "victim.htm"), linked = ReadFile(dir / "linked.htm");
        std::string list = ReadFile(dir / "list.txt");
        RunResult run = Leafconv(dir, c.arguments);
        std::string refusal = "'" + c.target +
                              "' is one of the files read; it was not written over. Name another output file "
                              "with -o.\n";
        ASSERT_GE(run.output.size(), refusal.size());
        EXPECT_EQ(refusal, run.output.substr(run.output.size() - refusal.size())) << run.output;
        EXPECT_EQ(1, run.status);
        EXPECT_EQ(victim, ReadFile(dir / "victim.htm"));
        EXPECT_EQ(linked, ReadFile(dir / "linked.htm"));
        EXPECT_EQ(list, ReadFile(dir / "list.txt"));
    }
    // Another name of a file not read is written as before.
    RunResult other = Leafconv(dir, {"-o", "VICTIM.HTM", "victim.htm"});
    EXPECT_EQ(0, other.status) << other.output;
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
    EXPECT_EQ(0, run.status);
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
    EXPECT_EQ(0, run.status);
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

// A run that stores no record writes no database: an existing file keeps
// every byte, and the run ends with status 1.
TEST(ConverterRun, RunThatStoresNothingLeavesTheOldDatabase) {
    TempDir dir;
    WriteFile(dir / "keep.pdb", "the user's database");
    WriteFile(dir / "html.pdb", "another one");
    WriteFile(dir / "sub/x", "");
    std::string cwd = "Current directory is '" + dir.path() + "'\n";
    const struct {
        std::vector<std::string> arguments;
        std::string messages;
        const char* target;
    } cases[] = {
        {{"-o", "keep.pdb", "missing.htm"},
         Processing("missing.htm") + "Sorry, I can't read 'missing.htm'; error is No such file or directory\n" + cwd,
         "keep.pdb"},
        {{"-C", "-I"},
         Processing("-C") + "Sorry, I can't read '-C'; error is No such file or directory\n" + cwd +
             Processing("-I") + "Sorry, I can't read '-I'; error is No such file or directory\n" + cwd,
         "html.pdb"},
        {{"-okeep.pdb", "sub"}, Processing("sub") + "Sorry, I can't read 'sub'; error is Is a directory\n" + cwd,
         "keep.pdb"},
    };
    for (const auto& c : cases) {
        std::string before = ReadFile(dir / c.target);
        RunResult run = Leafconv(dir, c.arguments);
        EXPECT_EQ(kBanner + c.messages + "No document was converted; '" + c.target + "' was not written.\n",
                  run.output);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ(before, ReadFile(dir / c.target));
    }
}

// A database that cannot be written: the message ends its line, the run ends
// with status 1 and what stands at the path stays as it was.
TEST(ConverterRun, DatabaseThatCannotBeWritten) {
    TempDir dir;
    WriteFile(dir / "a.htm", "<p>a\n");
    WriteFile(dir / "out.pdb/inside", "a directory in the way");
    for (const std::string& target : {std::string("nowhere/x.pdb"), std::string("out.pdb")}) {
        RunResult run = Leafconv(dir, {"-o" + target, "a.htm"});
        std::string why = target == "out.pdb" ? "Is a directory" : "No such file or directory";
        EXPECT_EQ(kBanner + Processing("a.htm") + "Could not write the database file '" + target +
                      "'; error is " + why + "\n",
                  run.output);
        EXPECT_EQ(1, run.status);
    }
    EXPECT_EQ("a directory in the way", ReadFile(dir / "out.pdb/inside"));
    EXPECT_FALSE(FileExists(dir / "nowhere"));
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
    // A document named with a directory part is stored once, under its
    // joined path, where links to it lead; its title part is its name.
    RunResult run = Leafconv(dir, {"index.htm", "-t", "News", "sub/b.htm", "-t", "", "sub/c.htm"});
    EXPECT_EQ(0, run.status);
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    EXPECT_EQ((std::vector<std::string>{"index.htm@@[index.htm]", "News@@[sub/b.htm]", "@@[sub/c.htm]"}),
              Keys(records));
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(Hex(kEmptyBody), Hex(records[0].body));
    EXPECT_EQ(std::to_string(records[0].body.size()), records[0].length);
    EXPECT_EQ(Hex(kEmptyBody), Hex(records[2].body));

    TempDir other;
    WriteFile(other / "Index.HTM", index);
    RunResult named = Leafconv(other, {"Index.HTM", "-t", "News", "Index.HTM"});
    EXPECT_EQ(0, named.status);
    EXPECT_EQ((std::vector<std::string>{"Index.HTM@@[index.htm]", "News@@[index.htm]"}),
              Keys(SplitRecords(ReadFile(other / "html.pdb"))));
}

// The most natural command, a page in a folder: it is stored once, under its
// path, and the pages that link back to it lead to that record.
TEST(ConverterRun, DocumentInFolderIsStoredOnce) {
    TempDir dir;
    WriteFile(dir / "docs/a.htm", "<html>\n<a href=\"b.htm\">b</a>\n");
    WriteFile(dir / "docs/b.htm", "<html>\n<a href=\"a.htm\">back</a> <a href=\"A.HTM\">again</a>\n");
    RunResult run = Leafconv(dir, {"\"docs\"/a.htm"});
    EXPECT_EQ(kBanner + Processing("a.htm") + Processing("docs/b.htm"), RunMessagesBeforeTotals(run));
    EXPECT_EQ(0, run.status);
    EXPECT_EQ((std::vector<std::string>{"a.htm@@[docs/a.htm]", "a.htm::[docs/b.htm]"}),
              Keys(SplitRecords(ReadFile(dir / "html.pdb"))));
    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "html.pdb"}, dir.path());
    EXPECT_EQ("html.pdb: 2 records, 3 links, 0 broken links, 0 damaged records\n", check.output);
}

TEST(ConverterRun, CompressionFromWhereItIsGiven) {
    TempDir dir;
    std::string a = "<p>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", b = "<p>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n";
    WriteFile(dir / "a.htm", a);
    WriteFile(dir / "b.htm", b);
    RunResult run = Leafconv(dir, {"a.htm", "-c", "b.htm"});
    EXPECT_EQ(0, run.status);
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    ASSERT_EQ(2u, records.size());
    EXPECT_FALSE(records[0].compressed);
    EXPECT_EQ(Hex(kEmptyBody), Hex(records[0].body));
    EXPECT_TRUE(records[1].compressed);
    // 05 and 06 as one count code of two, the zero as itself, 02 with a count
    const std::string packed = Bytes({0x02, 0x05, 0x06, 0x00, 0x01, 0x02});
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
    EXPECT_EQ(0, run.status);
    long body = static_cast<long>(kEmptyBody.size());
    std::string recordB = Record("b.htm@@[b.htm]", kEmptyBody);
    // records are laid out once every document is converted
    EXPECT_EQ(kBanner + Processing("a.htm") + Processing("b.htm") + "\r\nCreateHTMLRecord() -- record too large\n" +
                  StoredEnd(static_cast<long>(recordB.size()), 2 * body),
              run.output);
    EXPECT_EQ(Hex(Database(title, {recordB})), Hex(ReadFile(dir / "html.pdb")));
}

TEST(ConverterRun, CrossLinkPassEndsForTwoLevelClimb) {
    // 'a/b/../../c.htm' registers 'a/../c.htm' (which a lookup by path would
    // turn into 'c.htm'): the document is stored once, under that path, and
    // the pass ends.
    TempDir dir;
    WriteFile(dir / "a/b/keep.htm", "");
    WriteFile(dir / "c.htm", "<p>c\n");
    RunResult run = RunProgram("/usr/bin/timeout", {"20", LEAFCONV_EXE, "a/b/../../c.htm"}, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kBanner + Processing("c.htm"), RunMessagesBeforeTotals(run));
    EXPECT_EQ((std::vector<std::string>{"c.htm@@[a/../c.htm]"}),
              Keys(SplitRecords(ReadFile(dir / "html.pdb"))));
}

TEST(ConverterRun, SecureWebLinksAreExternal) {
    // An "https:" link is neither registered nor reported as an unavailable
    // cross-link; its anchor carries no reference, as before.
    TempDir dir;
    WriteFile(dir / "a.htm",
              "\n<a href=\"https://example.org/page.htm\">x</a> <a href=\"HTTPS://example.org/b.htm#top\">y</a>\n");
    RunResult run = Leafconv(dir, {"a.htm"});
    EXPECT_EQ(0, run.status);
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
    EXPECT_EQ(0, run.status);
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

// -i switches image labels off for the documents that follow, a second -i
// on again; both readings of HTML follow it.
TEST(ConverterRun, ImageLabelsOnAndOff) {
    const std::string classicOn = NL(0) + T("[pic]") + NL(0) + T("x  y ") + EOT;
    const std::string classicOff = NL(0) + T("x  y ") + EOT;
    const std::string modernOn = NL(0) + T("[pic]x y") + EOT;
    const std::string modernOff = NL(0) + T("x y") + EOT;
    const struct {
        std::vector<std::string> arguments;
        std::string classic, modern;
    } cases[] = {
        {{"c.htm", "m.htm"}, classicOn, modernOn},
        {{"-i", "c.htm", "m.htm"}, classicOff, modernOff},
        {{"-i", "-i", "c.htm", "m.htm"}, classicOn, modernOn},
        {{"c.htm", "-i", "m.htm"}, classicOn, modernOff},
        {{"-i", "c.htm", "-i", "m.htm"}, classicOff, modernOn},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& argument : c.arguments) trace += argument + " ";
        SCOPED_TRACE(trace);
        TempDir dir;
        WriteFile(dir / "c.htm", "\n<img alt=\"pic\">x <img src=\"a.gif\"> y\n");
        WriteFile(dir / "m.htm", "<!DOCTYPE html>\n<img alt=\"pic\">x <img src=\"a.gif\"> y\n");
        RunResult run = Leafconv(dir, c.arguments);
        EXPECT_EQ(0, run.status) << run.output;
        std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
        ASSERT_EQ(2u, records.size());
        EXPECT_EQ(Hex(c.classic), Hex(records[0].body));
        EXPECT_EQ(Hex(c.modern), Hex(records[1].body));
    }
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

// ---- Limits and sites ----

// A stream of 15,000 bytes is compressed, one of 15,001 stored plain.
TEST(ConverterRun, CompressionLimitIs15000Bytes) {
    std::string exact = DenseStream(72, 40, 1), over = DenseStream(72, 40, 2);
    ASSERT_EQ(15000u, exact.size());
    TempDir dir;
    WriteFile(dir / "Exact.htm", DenseDocument(72, 40, 1));
    WriteFile(dir / "Over.htm", DenseDocument(72, 40, 2));
    RunResult run = Leafconv(dir, {"-c", "Exact.htm", "Over.htm"});
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos,
              run.output.find("Processing 'Over.htm' ... \n"
                              "Document 'over.htm' (15001) exceeds 15000 bytes! It will not be compressed.\n"));
    EXPECT_EQ(std::string::npos, run.output.find("Document 'exact.htm'"));
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    ASSERT_EQ(2u, records.size());
    EXPECT_TRUE(records[0].compressed);
    std::vector<unsigned char> expanded;
    DecompressBytes(reinterpret_cast<const unsigned char*>(records[0].body.data()), records[0].body.size(), expanded);
    EXPECT_EQ(Hex(exact), Hex(std::string(expanded.begin(), expanded.end())));
    EXPECT_EQ(std::to_string(records[0].body.size()), records[0].length);
    EXPECT_FALSE(records[1].compressed);
    EXPECT_EQ("15001", records[1].length);
    EXPECT_EQ(Hex(over), Hex(records[1].body));
    size_t packed = records[0].body.size();
    EXPECT_NE(std::string::npos, run.output.find("Total uncompressed size   = 30001 bytes\nCompressed + uncompressed = " +
                                                 std::to_string(packed + 15001) + " bytes\n"));
}

TEST(ConverterRun, SiteTwoFoldersDeepClimbingTwoLevels) {
    // The link '../../c.htm' from 'a/b' registers 'a/../c.htm'; marking that
    // path converted reaches the entry 'c.htm' instead. The pass must end.
    // 'x.htm' is stored once, under its joined path; 'c.htm' is stored once,
    // under the path its link registered.
    TempDir dir;
    WriteFile(dir / "a/b/x.htm", "\n<a href=\"../../c.htm\">up</a>\n");
    WriteFile(dir / "c.htm", "\n<p>top\n");
    RunResult run = RunProgram("/usr/bin/timeout", {"20", LEAFCONV_EXE, "-t", "Site", "a/b/x.htm"}, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kBanner + Processing("x.htm") + Processing("a/../c.htm"), RunMessagesBeforeTotals(run));
    EXPECT_EQ((std::vector<std::string>{"Site@@[a/b/x.htm]", "Site::[a/../c.htm]"}),
              Keys(SplitRecords(ReadFile(dir / "html.pdb"))));
}

TEST(ConverterRun, PageReachedByManyTwoLevelClimbsIsStoredOnce) {
    // Pages two folders deep link to '../../c.htm' many times, in several
    // spellings: one entry, one conversion and one record for 'c.htm'.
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
    EXPECT_EQ(kBanner + processed + Processing("a/../c.htm"), RunMessagesBeforeTotals(run));
    std::vector<std::string> keys = Keys(SplitRecords(ReadFile(dir / "html.pdb")));
    std::sort(keys.begin() + 1, keys.end());
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(expected, keys);
}

// Help and version of the four programs: on standard output, status 0,
// nothing converted or written; the help names every option and keyword the
// program takes. "-t --help" is a title, not a request for help.
TEST(ProgramHelp, HelpAndVersionOfEveryProgram) {
    const struct {
        const char* program;
        const char* name;
        std::vector<std::string> named;
    } programs[] = {
        {LEAFCONV_EXE, "leafconv",
         {" -c ", " -i ", " -o <file>", " -t <title>", " --modern ", " --classic ", " --auto ", " @<file> ",
          " images on|off ", " compress on|off ", " output <file> ", " profile modern|classic|auto",
          " document <file or web address> [<title>]", " --reader ", " reader on|off ", " --depth <n> ",
          " --below, --no-below ", " depth <n> ", " below on|off ", " -h, --help ", " --version "}},
        {WIREFEED_EXE, "wirefeed",
         {" -q ", " directory <path> ", " compress on|off ", " days <n> ", " output <file> ", "wfd.ini",
          "wfd.flt", " feed <path or URL> ", " articles on|off ", " cache <directory> ", " -h, --help ", " --version "}},
        {LEAFDUMP_EXE, "leafdump", {"FILE.pdb", " -v ", " -h, --help ", " --version "}},
        {LEAFVIEW_EXE, "leafview", {" -o DIR ", " --check ", " -h, --help ", " --version "}},
    };
    for (const auto& p : programs) {
        TempDir dir;
        for (const char* option : {"-h", "--help"}) {
            RunResult help = RunProgram(p.program, {option}, dir.path());
            EXPECT_EQ(0, help.status) << p.name;
            EXPECT_EQ("", help.errors) << p.name;
            EXPECT_EQ(0u, help.output.find(std::string("Usage: ") + p.name)) << help.output;
            for (const std::string& text : p.named)
                EXPECT_NE(std::string::npos, help.output.find(text)) << p.name << " lacks '" << text << "'";
        }
        RunResult version = RunProgram(p.program, {"--version"}, dir.path());
        EXPECT_EQ(0, version.status);
        EXPECT_EQ(std::string(p.name) + " " + CommonPackageVersion() + "\n", version.output);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << p.name;
    }

    TempDir dir;
    WriteFile(dir / "a.htm", "<p>a\n");
    RunResult titled = Leafconv(dir, {"-t", "--help", "a.htm"});
    EXPECT_EQ(0, titled.status);
    EXPECT_EQ((std::vector<std::string>{"--help@@[a.htm]"}), Keys(SplitRecords(ReadFile(dir / "html.pdb"))));
}

// Links to files that do not exist are reported but take none of the 2,000
// places the run has for linked pages: a real page linked after 2,100 of them
// is still converted, and its link kept.
TEST(ConverterRun, MissingLinkedFilesLeaveRoomForPages) {
    TempDir dir;
    std::string page = "\n";
    for (int i = 0; i < 2100; ++i) page += "<a href=\"gone" + std::to_string(i) + ".htm\">x</a>\n";
    page += "<a href=\"real.htm\">real</a>\n";
    WriteFile(dir / "index.htm", page);
    WriteFile(dir / "real.htm", "\n<p>real page\n");
    RunResult run = Leafconv(dir, {"index.htm"});
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos, run.output.find("Cross-link 'gone2099.htm' is unavailable\n"));
    EXPECT_EQ(std::string::npos, run.output.find("Too many"));
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    ASSERT_EQ(2u, records.size()) << run.output.substr(run.output.size() - 300);
    EXPECT_EQ("index.htm::[real.htm]", records[1].key);
}
