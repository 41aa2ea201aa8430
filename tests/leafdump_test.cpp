// leafdump: the listing of a hand-built database, plain and with -v.
#include <gtest/gtest.h>


#include "database/database.h"
#include "tests/test_util.h"

namespace {

// Three records: a plain one, a compressed one, and one of other bytes.
void WriteSample(const std::string& path) {
    // The stream reads as the verbose listing shows: a line start, position 0, the text Hello, a
    // font switch and the end mark, 4 + 5 + 4 = 13 bytes.
    std::string plain = Bytes({5, 6, 0, 7}) + "Hello" + Bytes({0, 3, 1, 2});
    // Every item kind appears once, plus the unknown code 99; the stream is 37 bytes with its end
    // mark at offset 36, while the listing reports 33, the size of the compressed body stored.
    std::string stream = Bytes({5, 6, 0, 1}) + "top" + Bytes({0, 0, 7}) + "a b a b a b a b!" + Bytes({0, 4, 1, 6, 200, 8, 160, 9, 0, 99, 2});
    // The first record's key uses @@, the second ::, and the third, "junk", is not a document
    // record at all.
    std::vector<std::string> records = {DocumentRecord("Home@@[index.htm]", plain, false),
                                        DocumentRecord("Home::[sub/b.htm]", Compressed(stream), true),
                                        "junk"};
    ASSERT_TRUE(WriteDatabase(path, "Home", records));
}

}  // namespace

TEST(Leafdump, ListsRecords) {
    TempDir dir;
    WriteSample(dir / "html.pdb");
    // Only the file name is given, so this is the plain listing without items.
    RunResult run = RunProgram(LEAFDUMP_EXE, {"html.pdb"}, dir.path());
    // Only the listing: the reader's progress lines are for the converter.
    // A record that is not a document record is damage: a warning follows.
    EXPECT_EQ("Database 'Home' type DATA creator LFCV, 3 records\n"
              "Record 1: key 'Home@@[index.htm]', plain, body 13 bytes\n"
              "Record 2: key 'Home::[sub/b.htm]', compressed, body 33 bytes\n"
              "Record 3: not a document record (4 bytes)\n",
              run.output);
    EXPECT_EQ("leafdump: warning: 'html.pdb': 1 damaged record (marked above)\n", run.errors);
    // The damaged record makes the status 1 though every record is still listed.
    EXPECT_EQ(1, run.status);
}

TEST(Leafdump, VerboseListsItemsOfPlainAndCompressedBodies) {
    TempDir dir;
    WriteSample(dir / "html.pdb");
    // The -v switch works before or after the file name.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"html.pdb", "-v"},
                                                      std::vector<std::string>{"-v", "html.pdb"}}) {
        RunResult run = RunProgram(LEAFDUMP_EXE, arguments, dir.path());
        EXPECT_EQ(1, run.status);
        // The header line is skipped; the comparison starts at the first record.
        std::string listing = run.output.substr(run.output.find("Record 1"));
        // Each item is shown on its own line after a \r\n, with its offset in brackets; the
        // unknown item takes one byte and the listing goes on to the end mark.
        EXPECT_EQ("Record 1: key 'Home@@[index.htm]', plain, body 13 bytes\n"
                  "\r\n[0] ITEM_NEWLINE\n\r\n[1] ITEM_POSITION 0\n\r\n[3] \"Hello\"\n"
                  "\r\n[10] ITEM_FONT boldFont\n\r\n[12] ITEM_EOT\n"
                  "Record 2: key 'Home::[sub/b.htm]', compressed, body 33 bytes\n"
                  "\r\n[0] ITEM_NEWLINE\n\r\n[1] ITEM_POSITION 0\n"
                  "\r\n[3] ITEM_ANCHOR { name=>top< href=>< }\n\r\n[9] \"a b a b a b a b!\"\n"
                  "\r\n[27] ITEM_UNDERLINE On\n\r\n[29] ITEM_POSITION 200\n\r\n[31] ITEM_HR 160\n"
                  "\r\n[33] ITEM_STRIKETHROUGH off\n\r\n[35] ITEM_UNKNOWN of type 99\n\r\n[36] ITEM_EOT\n"
                  "Record 3: not a document record (4 bytes)\n",
                  listing);
    }
}

TEST(Leafdump, UsageAndMissingFile) {
    TempDir dir;
    RunResult usage = RunProgram(LEAFDUMP_EXE, {}, dir.path());
    EXPECT_EQ(1, usage.status);
    EXPECT_EQ("usage: leafdump FILE.pdb [-v]\n", usage.output);
    // -v without a file gives the same usage text, also on standard output.
    EXPECT_EQ(usage.output, RunProgram(LEAFDUMP_EXE, {"-v"}, dir.path()).output);

}

// What is not a database is refused with one line on standard error and
// status 2, as leafview refuses it.
TEST(Leafdump, RefusesWhatIsNotADatabase) {
    TempDir dir;
    WriteFile(dir / "page.html", "<html>\n<head><title>Not a database at all, but long enough for a header</title>\n");
    WriteFile(dir / "short.pdb", "tiny");
    // folder becomes a directory because a file is written inside it.
    WriteFile(dir / "folder/x", "");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"none.pdb", "leafdump: cannot read 'none.pdb': No such file or directory\n"},
        {"folder", "leafdump: cannot read 'folder': it is a directory\n"},
        {"short.pdb", "leafdump: 'short.pdb' is not a database of this kind: it is shorter than the 78-byte "
                      "header of a database\n"},
        {"page.html", "leafdump: 'page.html' is not a database of this kind: its type and creator are 'or a' "
                      "and ' hea', not 'DATA' and 'LFCV'\n"},
    };
    // The page.html case shows that type and creator are read at their header offsets from
    // whatever bytes are there, so the HTML text supplies them.
    for (const auto& c : cases) {
        RunResult run = RunProgram(LEAFDUMP_EXE, {c.file}, dir.path());
        EXPECT_EQ(2, run.status) << c.file;
        // A refusal writes nothing to standard output.
        EXPECT_EQ("", run.output) << c.file;
        EXPECT_EQ(c.message, run.errors);
    }
}

// A file cut short: every record that is there is listed, then the warning.
TEST(Leafdump, TruncatedDatabaseIsListedThenReported) {
    TempDir dir;
    std::vector<std::string> records;
    for (int i = 1; i <= 4; ++i)
        records.push_back(DocumentRecord("r" + std::to_string(i) + "@@[r.htm]", Bytes({5, 6, 0, 2})));
    ASSERT_TRUE(WriteDatabase(dir / "whole.pdb", "Four", records));
    std::string whole = ReadFile(dir / "whole.pdb");
    // All four keys have the same length, so the records are the same size; cutting twice the last
    // record's size drops the bytes of the last two while the header still counts four.
    WriteFile(dir / "cut.pdb", whole.substr(0, whole.size() - 2 * records.back().size()));
    RunResult run = RunProgram(LEAFDUMP_EXE, {"cut.pdb"}, dir.path());
    EXPECT_EQ("Database 'Four' type DATA creator LFCV, 2 records\n"
              "Record 1: key 'r1@@[r.htm]', plain, body 4 bytes\n"
              "Record 2: key 'r2@@[r.htm]', plain, body 4 bytes\n",
              run.output);
    EXPECT_EQ("leafdump: warning: 'cut.pdb': the record list is damaged: only 2 of its 4 records could be read\n",
              run.errors);
    EXPECT_EQ(1, run.status);
    // The uncut file lists with status 0, so the 1 above comes from the cut alone.
    EXPECT_EQ(0, RunProgram(LEAFDUMP_EXE, {"whole.pdb"}, dir.path()).status);
}

TEST(Leafdump, DamagedRecordsAreListedSafely) {
    // A body length field that disagrees with the record, and a compressed
    // body that is cut off, are listed as far as their bytes go.
    TempDir dir;
    // The record holds the key, a NUL, the body length as decimal text, a NUL, then the body; here
    // it says 50 while only 7 bytes follow.
    std::string longer = std::string("a@@[a]") + '\0' + "50" + '\0' + Bytes({5, 6, 0, 7}) + "cut";
    // An X before the length goes with a compressed body in the listing; the 9 bytes here are
    // fewer than the 12 it claims.
    std::string cut = std::string("b@@[b]") + '\0' + "X12" + '\0' + Bytes({4, 5, 6, 0, 7, 0x61, 0x62, 0x63, 0x80});
    // Records are added as raw bytes, so their length fields stay exactly as written above.
    PilotDB* db = PilotDBCreate(dir / "bad.pdb", "LFCV", "DATA", "bad", 0, 0, 0);
    for (const std::string& record : {longer, cut})
        PilotDBAddRecord(db, reinterpret_cast<const unsigned char*>(record.data()),
                         static_cast<uint16_t>(record.size()));
    {
        // Standard output is captured while writing, so anything the writer prints stays out of
        // the test's output.
        CaptureStdout quiet;
        ASSERT_TRUE(PilotDBWriteAndFree(db));
    }
    RunResult run = RunProgram(LEAFDUMP_EXE, {"-v", "bad.pdb"}, dir.path());
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("leafdump: warning: 'bad.pdb': 2 damaged records (marked above)\n", run.errors);
    EXPECT_EQ("Record 1: key 'a@@[a]', plain, body 50 bytes (record holds 7)\n"
              "\r\n[0] ITEM_NEWLINE\n\r\n[1] ITEM_POSITION 0\n\r\n[3] \"cut\"\n"
              "Record 2: key 'b@@[b]', compressed, body 12 bytes (record holds 9)\n"
              "\r\n[0] ITEM_NEWLINE\n\r\n[1] ITEM_POSITION 0\n\r\n[3] \"abc\"\n",
              run.output.substr(run.output.find("Record 1")));
}
