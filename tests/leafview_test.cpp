// leafview end to end: the example site converted by the real leafconv and
// previewed by the real leafview, the check, and the command line's errors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "database/database.h"
#include "tests/test_util.h"

namespace {

// The example site lives in the source tree; each test copies it before converting.
const std::string kExampleSite = std::string(SOURCE_DIR) + "/examples/site";

// Converts the example site (compressed) into dir/site.pdb.
void ConvertExample(const TempDir& dir) {
    // The site is copied into dir, and with dir/site as working directory "../site.pdb" puts the
    // database at dir/site.pdb, beside the copy.
    std::filesystem::copy(kExampleSite, dir / "site", std::filesystem::copy_options::recursive);
    RunResult run = RunProgram(LEAFCONV_EXE, {"-c", "-o", "../site.pdb", "-t", "Example site", "index.htm"},
                               dir / "site");
    // The converter's output is shown if conversion fails.
    ASSERT_EQ(0, run.status) << run.output;
}


}  // namespace

TEST(Leafview, PreviewsTheExampleSite) {
    TempDir dir;
    ConvertExample(dir);
    RunResult run = RunProgram(LEAFVIEW_EXE, {"site.pdb"}, dir.path());
    EXPECT_EQ(0, run.status) << run.errors;
    // Only its own output: the path of the index page.
    EXPECT_EQ("site_view/index.html\n", run.output);
    EXPECT_EQ("", run.errors);

    // The index carries the title as its heading, lists the five converted paths and sums up the
    // links; five pages exist, and none of them refers to an outside file.
    std::string index = ReadFile(dir / "site_view/index.html");
    EXPECT_NE(std::string::npos, index.find("<h1>Example site</h1>"));
    for (const char* path : {"index.htm", "formatting.htm", "lists.htm", "guide/start.htm", "guide/details.htm"})
        EXPECT_NE(std::string::npos, index.find(std::string("<code>") + path + "</code>")) << path;
    EXPECT_EQ(std::string::npos, index.find("Broken links"));
    EXPECT_NE(std::string::npos, index.find("All 9 links lead to a record; no record is damaged."));
    EXPECT_NE(std::string::npos, index.find("<td>Total</td>"));
    for (int page = 1; page <= 5; ++page) {
        // Pages are named 0001.html onward, one per record.
        std::string name = dir / ("site_view/000" + std::to_string(page) + ".html");
        ASSERT_TRUE(FileExists(name)) << name;
        std::string text = ReadFile(name);
        EXPECT_EQ(std::string::npos, text.find("src=")) << "self-contained";
        EXPECT_EQ(std::string::npos, text.find("<link")) << "self-contained";
    }
    EXPECT_FALSE(FileExists(dir / "site_view/0006.html"));

    // The start page: its heading in largeFont, links to the followed pages.
    std::string start = ReadFile(dir / "site_view/0001.html");
    // The class l marks text drawn in largeFont.
    EXPECT_NE(std::string::npos, start.find("class=l>Pocket reading</text>"));
    EXPECT_NE(std::string::npos, start.find("<a href=\"0002.html\"><text"));
    // Besides the link in the text, the page carries a rel="next" link to the following page.
    EXPECT_NE(std::string::npos, start.find("<a rel=\"next\" href=\"0002.html\">"));
    // The lists page links to the named anchor of the guide's start page.
    EXPECT_NE(std::string::npos, ReadFile(dir / "site_view/0003.html").find("<a href=\"0004.html#top\">"));
    // The named anchor top becomes an id on page 0004, which the link on page 0003 targets with
    // #top.
    EXPECT_NE(std::string::npos, ReadFile(dir / "site_view/0004.html").find("id=\"top\""));

    // The check mode prints one summary line and, with nothing wrong, exits 0.
    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "site.pdb"}, dir.path());
    EXPECT_EQ(0, check.status);
    EXPECT_EQ("site.pdb: 5 records, 9 links, 0 broken links, 0 damaged records\n", check.output);
}

TEST(Leafview, OutputDirectoryAndStalePages) {
    TempDir dir;
    ConvertExample(dir);
    // A directory named with -o is created with its parents. The user's own
    // files stay, even one named like a page; pages of an earlier preview
    // with more records go.
    WriteFile(dir / "out/deep/0099.html", "mine");
    WriteFile(dir / "out/deep/notes.txt", "mine");
    RunResult run = RunProgram(LEAFVIEW_EXE, {"-o", "out/deep", "site.pdb"}, dir.path());
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_EQ("out/deep/index.html\n", run.output);
    EXPECT_TRUE(FileExists(dir / "out/deep/0005.html"));
    // Two tiny records, so pages 0003 to 0005 of the five-record preview become stale.
    ASSERT_TRUE(WriteDatabase(dir / "two.pdb", "Two", {DocumentRecord("a@@[a.htm]", Bytes({5, 6, 0, 2})),
                                                        DocumentRecord("b@@[b.htm]", Bytes({5, 6, 0, 2}))}));
    // A list that names other files (edited by hand) removes none of them.
    WriteFile(dir / "out/deep/.leafview-pages",
              ReadFile(dir / "out/deep/.leafview-pages") + "notes.txt\n../../site.pdb\n0099.htm\n");
    run = RunProgram(LEAFVIEW_EXE, {"-o", "out/deep", "two.pdb"}, dir.path());
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_TRUE(FileExists(dir / "out/deep/0002.html"));
    for (const char* gone : {"0003.html", "0004.html", "0005.html"})
        EXPECT_FALSE(FileExists(dir / (std::string("out/deep/") + gone))) << gone;
    EXPECT_EQ("mine", ReadFile(dir / "out/deep/0099.html"));
    EXPECT_EQ("mine", ReadFile(dir / "out/deep/notes.txt"));
    EXPECT_TRUE(FileExists(dir / "site.pdb"));
    // After the rerun the list names exactly the pages just written, dropping the hand-added
    // lines.
    EXPECT_EQ("0001.html\n0002.html\n", ReadFile(dir / "out/deep/.leafview-pages"));

    // The default directory lies beside the file, named after it.
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::copy_file(dir / "site.pdb", dir / "sub/News.PDB");
    // The default name drops the .PDB extension whatever its case and adds _view, in the file's
    // own directory sub.
    run = RunProgram(LEAFVIEW_EXE, {"sub/News.PDB"}, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("sub/News_view/index.html\n", run.output);
    EXPECT_TRUE(FileExists(dir / "sub/News_view/0001.html"));
}

TEST(Leafview, CheckListsBrokenLinksAndDamagedRecords) {
    TempDir dir;
    // The stream is a line start, a link with an empty name to gone.htm around the text "Lost
    // page", a closing link with both strings empty, and the end mark.
    std::string good = "\x05\x06" + std::string(1, '\0') + "\x01" + std::string(1, '\0') + "gone.htm" +
                       std::string(1, '\0') + "\x07Lost page" + std::string(1, '\0') + "\x01" +
                       std::string(2, '\0') + "\x02";
    // Three bytes of line start and four of the text "ok" put the unknown code 12 at byte 7, and
    // the stream has no end mark.
    std::string damaged = std::string("\x05\x06", 2) + std::string(1, '\0') + "\x07ok" + std::string(1, '\0') + "\x0C";
    ASSERT_TRUE(WriteDatabase(dir / "bad.pdb", "Hand made", {DocumentRecord("Home@@[index.htm]", good),
                                    DocumentRecord("Home::[b.htm]", damaged)}));
    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "bad.pdb"}, dir.path());
    EXPECT_EQ(1, check.status);
    EXPECT_EQ("record 1 'Home@@[index.htm]': broken link 'Lost page' to 'gone.htm': "
              "no record has the path 'gone.htm'\n"
              "record 2 'Home::[b.htm]': damaged: damaged stream at byte 7: unknown item code 12\n"
              "bad.pdb: 2 records, 1 link, 1 broken link, 1 damaged record\n",
              check.output);
    // The check writes no preview directory.
    EXPECT_FALSE(FileExists(dir / "bad_view"));

    // The preview is still written; the damaged record is drawn up to the
    // damage and the index lists both problems.
    RunResult run = RunProgram(LEAFVIEW_EXE, {"bad.pdb"}, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("bad_view/index.html\n", run.output);
    // The preview warns on standard error yet exits 0, where the check exited 1.
    EXPECT_EQ("leafview: 1 broken link, 1 damaged record (listed on the index page)\n", run.errors);
    std::string index = ReadFile(dir / "bad_view/index.html");
    EXPECT_NE(std::string::npos, index.find("<td>Lost page</td><td><code>gone.htm</code></td>"));
    EXPECT_NE(std::string::npos, index.find("unknown item code 12"));
    std::string page = ReadFile(dir / "bad_view/0002.html");
    EXPECT_NE(std::string::npos, page.find(">ok</text>"));
    // The page of the damaged record shows its text up to the damage, then the damage message.
    EXPECT_NE(std::string::npos, page.find("Damaged: damaged stream at byte 7"));
}

TEST(Leafview, CheckReportsADamagedRecordList) {
    TempDir dir;
    ASSERT_TRUE(WriteDatabase(dir / "db.pdb", "Hand made", {DocumentRecord("A@@[a.htm]", std::string("\x05\x06\0\x02", 4)),
                                   DocumentRecord("A::[b.htm]", std::string("\x05\x06\0\x02", 4))}));
    // Claim a third record the list does not hold.
    std::string bytes = ReadFile(dir / "db.pdb");
    // Offset 77 is the last byte of the 78-byte header the refusal messages name; only the start
    // of the report is compared, so the counts it gives are not fixed by this test.
    bytes[77] = 3;
    WriteFile(dir / "db.pdb", bytes);
    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "db.pdb"}, dir.path());
    EXPECT_EQ(1, check.status);
    EXPECT_NE(std::string::npos,
              check.output.find("db.pdb: the record list is damaged: only "));
}

TEST(Leafview, UsageAndFileErrorsExitWithTwo) {
    TempDir dir;
    WriteFile(dir / "short.pdb", "too short");
    WriteFile(dir / "text.pdb", std::string(100, 'x'));
    ASSERT_TRUE(WriteDatabase(dir / "ok.pdb", "Hand made", {DocumentRecord("A@@[a.htm]", std::string("\x05\x06\0\x02", 4))}));
    WriteFile(dir / "file", "in the way");
    // Each error exits 2 with nothing on standard output; usage errors print this line.
    const std::string usage = "leafview: usage: leafview [-o DIR] FILE.pdb | leafview --check FILE.pdb\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string errors;
    };
    // The unknown option message reuses the usage line from character 10, past "leafview: ", so
    // the prefix is not doubled.
    for (const Case& c : std::vector<Case>{
             {{}, usage},
             {{"a.pdb", "b.pdb"}, usage},
             {{"-o"}, usage},
             {{"--check", "-o", "x", "ok.pdb"}, usage},
             {{"-x", "ok.pdb"}, "leafview: unknown option '-x'; " + usage.substr(10)},
             {{"none.pdb"}, "leafview: cannot read 'none.pdb': No such file or directory\n"},
             {{"--check", "."}, "leafview: cannot read '.': it is a directory\n"},
             {{"short.pdb"},
              "leafview: 'short.pdb' is not a database of this kind: it is shorter than the 78-byte header of a "
              "database\n"},
             {{"text.pdb"},
              "leafview: 'text.pdb' is not a database of this kind: its type and creator are 'xxxx' and "
              "'xxxx', not 'DATA' and 'LFCV'\n"},
             {{"-o", "file", "ok.pdb"}, "leafview: cannot write 'file': Not a directory\n"},
             {{"-o", "file/sub", "ok.pdb"}, "leafview: cannot write 'file/sub': Not a directory\n"},
         }) {
        RunResult run = RunProgram(LEAFVIEW_EXE, c.arguments, dir.path());
        // Only the first argument labels a failing case.
        std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(2, run.status) << shown;
        EXPECT_EQ(c.errors, run.errors) << shown;
        EXPECT_EQ("", run.output) << shown;
    }
    // --help is not an error: it exits 0 and prints its usage, with a capital U, on standard
    // output.
    RunResult help = RunProgram(LEAFVIEW_EXE, {"--help"}, dir.path());
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.output.find("Usage: leafview [-o DIR] FILE.pdb\n       leafview --check FILE.pdb\n"));
}

TEST(Leafview, ReaderIsQuietForTools) {
    TempDir dir;
    ASSERT_TRUE(WriteDatabase(dir / "ok.pdb", "Hand made", {DocumentRecord("A@@[a.htm]", std::string("\x05\x06\0\x02", 4))}));
    CaptureStdout capture;
    // Opened with true as the second argument, the reader prints nothing for a good file or for a
    // missing one, which gives null.
    PilotDB* db = PilotDBOpen(dir / "ok.pdb", true);
    PilotDB* none = PilotDBOpen(dir / "none.pdb", true);
    std::string printed = capture.Finish();
    ASSERT_NE(nullptr, db);
    EXPECT_EQ(1, PilotDBNumRecords(db));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ("", printed);
    PilotDBFree(db);
}

// The parts of a long document: listed together in the index, and checked:
// a navigation link must lead to the part it names, and a link to a named
// place must not lead to the top of a part when another part holds the name.
TEST(Leafview, PartsOfALongDocument) {
    // z appends the NUL that ends each string of the stream.
    auto z = [](const std::string& text) { return text + std::string(1, '\0'); };
    const std::string nl = z("\x05\x06"), end = "\x02";
    auto link = [&](const std::string& href, const std::string& text) {
        // A link is an opening anchor with an empty name and the href, the text item, then a
        // closing anchor with both strings empty.
        return "\x01" + z("") + z(href) + "\x07" + z(text) + "\x01" + z("") + z("");
    };
    // Part 1 links forward to a.htm/2 correctly; part 2's back link names part 1 but goes to
    // b.htm, and part 2 holds the anchor x; b.htm links to a.htm#x, the top of part 1, although x
    // is in part 2.
    std::string part1 = nl + "\x07" + z("top") + nl + nl + link("a.htm/2", "Part 2 of 2 >>") + end;
    std::string part2 = nl + link("b.htm", "<< Part 1 of 2") + nl + "\x01" + z("x") + z("") + "\x07" + z("here") + end;
    std::string other = nl + link("a.htm#x", "to x") + end;
    TempDir dir;
    ASSERT_TRUE(WriteDatabase(dir / "db.pdb", "Hand made", {DocumentRecord("D@@[a.htm]", part1),
                                    DocumentRecord("D::[b.htm]", other), DocumentRecord("D::[a.htm/2]", part2)}));
    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "db.pdb"}, dir.path());
    // Part 2's stream is longer than b.htm's, which makes it record 2 and b.htm record 3 in the
    // messages below.
    EXPECT_EQ(1, check.status);
    // records after the first are written by decreasing size
    EXPECT_EQ("record 2 'D::[a.htm/2]': link '<< Part 1 of 2' to 'b.htm': it says part 1 but leads to record 3\n"
              "record 3 'D::[b.htm]': link 'to x' to 'a.htm#x': it leads to the top of part 1 of 2; 'x' is in part 2\n"
              "db.pdb: 3 records, 3 links, 0 broken links, 0 damaged records\n"
              "db.pdb: 2 links between parts lead elsewhere than they say\n",
              check.output);
    RunResult run = RunProgram(LEAFVIEW_EXE, {"db.pdb"}, dir.path());
    EXPECT_EQ(0, run.status);
    std::string index = ReadFile(dir / "db_view/index.html");
    size_t first = index.find("<code>a.htm</code> part 1 of 2");
    size_t second = index.find("<code>a.htm/2</code> part 2 of 2");
    size_t b = index.find("<code>b.htm</code><");
    ASSERT_NE(std::string::npos, first);
    // The index lists the parts of a.htm in part order, then b.htm.
    EXPECT_LT(first, second);
    EXPECT_LT(second, b);
    EXPECT_NE(std::string::npos, index.find("Links between parts that lead elsewhere"));

    // what leafconv makes of a long document passes the check
    std::string page = "\n";
    for (int i = 1; i <= 1300; ++i) page += (i == 1200 ? "<a name=\"far\"></a>" : "") + std::string("line<br>");
    page += "<a href=\"long.htm#far\">far</a>\n";
    WriteFile(dir / "long.htm", page);
    ASSERT_EQ(0, RunProgram(LEAFCONV_EXE, {"-c", "-o", "long.pdb", "long.htm"}, dir.path()).status);
    check = RunProgram(LEAFVIEW_EXE, {"--check", "long.pdb"}, dir.path());
    EXPECT_EQ(0, check.status) << check.output;
}
