// Indirect command files ("@file"), run through the real leafconv: keyword
// matching, values, document paths and titles, line numbers, and where the
// documents and the database are found afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/record_reader.h"
#include "tests/stream_items.h"
#include "tests/test_util.h"

namespace {

// Every run's standard output starts with these fixed lines, so each expected output below is
// built on them.
const std::string kBanner =
    "\nQuillpage version 1.27 (32-bit) by Arno Quist\n"
    "Compression courtesy of Lise Marrow & Tobe Hallam\n\n";

// This is the closing line of a run in which no document line or argument named a document; the
// runs here that check their status end with 1.
const std::string kNoDatabaseEnd =
    "No document was named; nothing was written.\n";

// Standard output up to the end-of-run carriage return.
std::string Body(const RunResult& run) { return RunMessagesBeforeTotals(run); }

// Reads the written database whole and splits it into its records, so a test can check each key,
// compressed flag and body.
std::vector<StoredRecord> Records(const std::string& path) { return SplitRecords(ReadFile(path)); }

}  // namespace

TEST(IndirectFile, CommentsAndBlankLinesConvertNothing) {
    TempDir dir;
    // Each line is blank (spaces and tabs only), a comment opening with # or ; after leading
    // blanks, or a last line with no newline; the \r before one newline counts as line end too,
    // since no Unknown command message appears.
    WriteFile(dir / "list.txt", "# comment\n\n   \t\n  ; another\n\t#indented\r\n   ");
    RunResult run = RunProgram(LEAFCONV_EXE, {"@list.txt"}, dir.path());
    EXPECT_EQ(kBanner + kNoDatabaseEnd, run.output);
    EXPECT_EQ(1, run.status);
}

TEST(IndirectFile, MissingFile) {
    TempDir dir;
    // The system's error text is quoted in the message, and the run then ends like one that named
    // no document.
    RunResult run = RunProgram(LEAFCONV_EXE, {"@nope.txt"}, dir.path());
    EXPECT_EQ(kBanner + "Sorry, I can't read the command file 'nope.txt'; error is No such file or directory\n" +
                  kNoDatabaseEnd,
              run.output);
    EXPECT_EQ(1, run.status);
}

TEST(IndirectFile, CompressValues) {
    // Only a value beginning with the two letters "on" turns compression on;
    // the keyword is a prefix, so "compression on" has the value "ion on".
    const struct {
        const char* line;
        bool compressed;
    } cases[] = {
        {"compress on", true},      {"  compress\ton", true},  {"compress onward", true},
        {"compress ON", false},     {"compress", false},       {"compress off", false},
        {"compression on", false},  {"compress  on ", true},
    };
    // Each run passes -c, so a case expecting false proves the file's line switched compression
    // off rather than leaving it; "compress  on " has the value "on " after the blanks, which
    // begins with "on" and so stays on, while "ON" does not match.
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.htm", "<p>some text here\n");
        WriteFile(dir / "list.txt", std::string(c.line) + "\ndocument a.htm\n");
        RunResult run = RunProgram(LEAFCONV_EXE, {"-c", "@list.txt"}, dir.path());
        EXPECT_EQ(0, run.status) << c.line;
        std::vector<StoredRecord> records = Records(dir / "html.pdb");
        ASSERT_EQ(1u, records.size()) << c.line << "\n" << run.output;
        EXPECT_EQ(c.compressed, records[0].compressed) << c.line;
        // A compressing run prints a "Compressed + uncompressed" line; whether it appears must
        // agree with the stored flag.
        EXPECT_EQ(c.compressed, run.output.find("Compressed + uncompressed") != std::string::npos) << c.line;
    }
}

TEST(IndirectFile, OutputValues) {
    const struct {
        const char* line;
        const char* path;
    } cases[] = {
        {"output news", "news.pdb"},
        {"output c:\\pilot\\news", "c:/pilot/news.pdb"},
        {"output news ", "news .pdb"},
        {"outputs x", "s x.pdb"},
        {"output \"my file\"", "\"my file\".pdb"},
        {"output a.b\\c", "a.b/c"},
        {"output", ".pdb"},
    };
    // The cases show how the value is taken: blanks after the keyword are dropped but a trailing
    // blank stays, backslashes become slashes, quotes stay as text, and .pdb is added unless the
    // value already holds a dot, even in a directory part, as "a.b\c" gives "a.b/c".
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "list.txt", std::string(c.line) + "\n");
        RunResult run = RunProgram(LEAFCONV_EXE, {"@list.txt"}, dir.path());
        // A list with no document only reports the chosen name and then the nothing-written line.
        EXPECT_EQ(kBanner + "Output file is \"" + c.path + "\"\n" + kNoDatabaseEnd, run.output) << c.line;
    }

    TempDir dir;
    WriteFile(dir / "a.htm", "a\n");
    // The later output line comes after a.htm was listed; the database keeps the first name and no
    // second file is made.
    WriteFile(dir / "list.txt", "output news\ndocument a.htm\noutput later\n");
    EXPECT_EQ(0, RunProgram(LEAFCONV_EXE, {"@list.txt"}, dir.path()).status);
    EXPECT_TRUE(FileExists(dir / "news.pdb"));
    EXPECT_FALSE(FileExists(dir / "later.pdb"));
}

TEST(IndirectFile, DocumentPathsAndTitles) {
    TempDir dir;
    WriteFile(dir / "a.htm", "<p>a\n");
    WriteFile(dir / "b.htm", "<p>b\n");
    WriteFile(dir / "c.htm", "<p>c\n");
    WriteFile(dir / "d.htm", "<p>d\n");
    // A quoted title stops at its closing quote and drops the rest of the line; an unquoted one
    // loses its leading blanks but keeps the trailing one; an unclosed quote runs to the line end;
    // an empty quoted title falls back to the file name, not to the -t title.
    WriteFile(dir / "list.txt",
              "document a.htm \"Front page\" and more\n"
              "document\tb.htm   Front page \n"
              "document c.htm \"Unclosed title\n"
              "document d.htm \"\"\n");
    RunResult run = RunProgram(LEAFCONV_EXE, {"-t", "Unused", "@list.txt"}, dir.path());
    EXPECT_EQ(0, run.status);
    // Each document line's progress message is preceded by an empty line.
    EXPECT_EQ(kBanner + "\nProcessing 'a.htm' ... \n\nProcessing 'b.htm' ... \n\nProcessing 'c.htm' ... \n" +
                  "\nProcessing 'd.htm' ... \n",
              Body(run));
    EXPECT_EQ((std::vector<std::string>{"Front page@@[a.htm]", "Front page @@[b.htm]", "Unclosed title@@[c.htm]",
                                        "d.htm@@[d.htm]"}),
              Keys(Records(dir / "html.pdb")));
}

TEST(IndirectFile, QuotedPathWithBlanksAndBackslash) {
    TempDir dir;
    WriteFile(dir / "my docs/a.htm", "<p>a\n");
    // The quoted path holds a blank and a backslash; the key stores the backslash as a slash,
    // while the progress message shows only the file name.
    WriteFile(dir / "list.txt", "document \"my docs\\a.htm\" Title\n");
    RunResult run = RunProgram(LEAFCONV_EXE, {"@list.txt"}, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kBanner + "\nProcessing 'a.htm' ... \n", Body(run));
    EXPECT_EQ((std::vector<std::string>{"Title@@[my docs/a.htm]"}),
              Keys(Records(dir / "html.pdb")));

    TempDir joined;
    WriteFile(joined / "my docs/a.htm", "<p>a\n");
    // A quote that closes mid-path joins with the text after it into one path, and with no title
    // the key falls back to the file name.
    WriteFile(joined / "list.txt", "document \"my docs\"/a.htm\n");
    EXPECT_EQ(0, RunProgram(LEAFCONV_EXE, {"@list.txt"}, joined.path()).status);
    EXPECT_EQ((std::vector<std::string>{"a.htm@@[my docs/a.htm]"}),
              Keys(Records(joined / "html.pdb")));
}

TEST(IndirectFile, UnknownCommandsAndLineNumbers) {
    TempDir dir;
    std::string longLine(999, 'x');
    WriteFile(dir / "list.txt",
              "# first\n"
              "   Document a.htm\n"
              "@other.txt\n"
              "\n" +
                  longLine + "Images on\n");
    RunResult run = RunProgram(LEAFCONV_EXE, {"@list.txt"}, dir.path());
    EXPECT_EQ(kBanner + "Unknown command 'Document a.htm' at line 2 of 'list.txt' ignored\n" +
                  "Unknown command '@other.txt' at line 3 of 'list.txt' ignored\n" + "Unknown command '" + longLine +
                  "' at line 5 of 'list.txt' ignored\n" +
                  "Unknown command 'Images on' at line 6 of 'list.txt' ignored\n" + kNoDatabaseEnd,
              run.output);
}

TEST(IndirectFile, DocumentWithoutPath) {
    TempDir dir;
    WriteFile(dir / "list.txt", "document\n");
    RunResult run = RunProgram(LEAFCONV_EXE, {"@list.txt"}, dir.path());
    // A bare document line still starts a document, with an empty path; the read failure names it
    // as '' and reports the current directory.
    EXPECT_EQ(kBanner + "\nProcessing '' ... \nSorry, I can't read ''; error is No such file or directory\n" +
                  "Current directory is '" + dir.path() + "'\n",
              Body(run));
}

TEST(IndirectFile, FileInFolderBecomesHome) {
    // Documents are found next to the file, later arguments too, and the
    // database is written there; the pending title survives the file.
    TempDir dir;
    WriteFile(dir / "lists/a.htm", "<p>a\n");
    WriteFile(dir / "lists/b.htm", "<p>b\n");
    WriteFile(dir / "lists/news.txt", "document a.htm\r\n");
    // The document line ends in \r\n, yet the key holds plain a.htm, so the \r is not part of the
    // path; b.htm, an argument after the file, is also found in lists.
    RunResult run = RunProgram(LEAFCONV_EXE, {"-t", "Title", "@Lists/news.txt", "b.htm"}, dir.path());
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kBanner + "\nProcessing 'a.htm' ... \nProcessing 'b.htm' ... \n", Body(run));
    // No "Failed" message appears, so entering the file's folder succeeded.
    EXPECT_EQ(std::string::npos, run.output.find("Failed"));
    EXPECT_FALSE(FileExists(dir / "html.pdb"));
    EXPECT_EQ((std::vector<std::string>{"a.htm@@[a.htm]", "Title@@[b.htm]"}), Keys(Records(dir / "lists/html.pdb")));
}

// "images" and "compress" hold for the documents listed after them and for
// the arguments after the file; a value other than "on" is off.
TEST(IndirectFile, ImagesAndSettingsLastIntoLaterArguments) {
    // With images shown, the img's alt text becomes a text item in brackets on its own line; the
    // newline after x becomes the blank after it.
    const std::string on = NL(0) + T("[pic]") + NL(0) + T("x ") + EOT;
    const std::string off = NL(0) + T("x ") + EOT;
    // The cases show that images are shown by default and -i turns them off; an images line rules
    // for what follows it, as the third case keeps a.htm at the default and only b.htm sees
    // "images offline", and "ON" counts as off.
    const struct {
        std::vector<std::string> before;  // arguments before the file
        const char* list;
        std::string listed, after;        // bodies of a.htm (listed) and b.htm (after the file)
        bool compressed;
    } cases[] = {
        {{}, "images off\ncompress on\ndocument a.htm\n", off, off, true},
        {{"-i"}, "images on\ndocument a.htm\n", on, on, false},
        {{}, "document a.htm\nimages offline\n", on, off, false},
        {{}, "images ON\ndocument a.htm\nimages on\n", off, on, false},
        {{"-c", "-i"}, "document a.htm\n", off, off, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        TempDir dir;
        WriteFile(dir / "a.htm", "\n<img alt=\"pic\">x\n");
        WriteFile(dir / "b.htm", "\n<img alt=\"pic\">x\n");
        WriteFile(dir / "list.txt", c.list);
        std::vector<std::string> arguments = c.before;
        arguments.insert(arguments.end(), {"@list.txt", "b.htm"});
        RunResult run = RunProgram(LEAFCONV_EXE, arguments, dir.path());
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(kBanner + "\nProcessing 'a.htm' ... \nProcessing 'b.htm' ... \n", Body(run));
        std::vector<StoredRecord> records = Records(dir / "html.pdb");
        ASSERT_EQ(2u, records.size());
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(c.compressed, records[i].compressed) << i;
            std::string body = records[i].body;
            // Compressed bodies are expanded first, so each body is compared as the same item
            // stream whatever its storage.
            if (records[i].compressed) {
                std::vector<unsigned char> out;
                DecompressBytes(reinterpret_cast<const unsigned char*>(body.data()), body.size(), out);
                body.assign(out.begin(), out.end());
            }
            EXPECT_EQ(Hex(i == 0 ? c.listed : c.after), Hex(body)) << i;
        }
    }
}

TEST(IndirectFile, DirectoryThatCannotBeEnteredLeavesHomeAsItWas) {
    // Without a forward slash a backslash marks the directory part; here no
    // such directory exists, so both messages come and the listed document is
    // found where the run stands.
    TempDir dir;
    WriteFile(dir / "a.htm", "<p>a\n");
    // The file name itself holds a backslash, so the file opens although no directory named lists
    // exists.
    WriteFile(dir / "lists\\news.txt", "document a.htm\n");
    RunResult run = RunProgram(LEAFCONV_EXE, {"@lists\\news.txt"}, dir.path());
    EXPECT_EQ(0, run.status);
    // Two failure messages come, the first naming the current directory; home stays where it was,
    // so a.htm and html.pdb are in the run directory.
    EXPECT_EQ(kBanner + "Failed to change directory to 'lists' (cwd = '" + dir.path() + "')\n" +
                  "Failed to change directory to 'lists'\n" + "\nProcessing 'a.htm' ... \n",
              Body(run));
    EXPECT_EQ((std::vector<std::string>{"a.htm@@[a.htm]"}), Keys(Records(dir / "html.pdb")));
}
