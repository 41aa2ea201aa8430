// How a document gets its reading: the doctype at its start, or the
// --modern/--classic/--auto options and the "profile" command; and the title
// a page of the modern profile takes from its <title>. Run end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/record_reader.h"
#include "tests/test_util.h"

namespace {

// One line, as minified pages are written: the classic reading passes over
// the first line, the modern one reads it.
const std::string kPage = "<html><head><title> Two\t&nbsp;Words </title></head><body><p>Hello</p></body></html>";
const std::string kHello = Bytes({5, 6, 0, 7}) + "Hello" + Bytes({0, 2});
const std::string kEmpty = Bytes({5, 6, 0, 2});

std::vector<StoredRecord> Convert(TempDir& dir, const std::vector<std::string>& arguments,
                                  std::string* output = nullptr) {
    RunResult run = RunProgram(LEAFCONV_EXE, arguments, dir.path());
    EXPECT_EQ(0, run.status) << run.output;
    if (output != nullptr) *output = run.output;
    return SplitRecords(ReadFile(dir / "html.pdb"));
}

}  // namespace

TEST(Profile, ChosenByTheDoctype) {
    struct Case {
        std::string start;
        bool modern;
    } cases[] = {
        {"<!DOCTYPE html>", true},
        {"<!doctype HTML>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
         "Transitional//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
         true},
        {"<!-- c --> <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", true},
        {"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", true},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", false},
        {"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">", false},
        {"", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // a second line: a page on one line is read in the modern profile
        WriteFile(dir / "a.html", c.start + kPage + "\n<!-- -->");
        std::vector<StoredRecord> records = Convert(dir, {"a.html"});
        ASSERT_EQ(1u, records.size()) << c.start;
        EXPECT_EQ(c.modern ? kHello : kEmpty, records[0].body) << c.start << "\n" << Hex(records[0].body);
        EXPECT_EQ(c.modern ? "Two Words@@[a.html]" : "a.html@@[a.html]", records[0].key) << c.start;
        // the first document names the database: by its <title> when modern
        std::string file = ReadFile(dir / "html.pdb");
        EXPECT_EQ(c.modern ? "Two Words" : "a.html", std::string(file.c_str())) << c.start;
    }
}

TEST(Profile, OptionsAndCommandHoldForTheDocumentsThatFollow) {
    TempDir dir;
    WriteFile(dir / "m.html", "<!DOCTYPE html>" + kPage);
    WriteFile(dir / "c.html", kPage);
    WriteFile(dir / "list.txt", "profile modern\ndocument c.html\nprofile classic\ndocument m.html\n"
                                "profile auto\ndocument m.html Given\nprofile newest\n");
    std::string output;
    std::vector<StoredRecord> records = Convert(dir, {"--classic", "m.html", "--modern", "c.html"});
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("m.html@@[m.html]", records[0].key);
    EXPECT_EQ(kEmpty, records[0].body);
    EXPECT_EQ("Two Words@@[c.html]", records[1].key);
    EXPECT_EQ(kHello, records[1].body);

    records = Convert(dir, {"@list.txt"}, &output);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ("Two Words@@[c.html]", records[0].key);
    EXPECT_EQ(kHello, records[0].body);
    EXPECT_EQ("m.html@@[m.html]", records[1].key);
    EXPECT_EQ(kEmpty, records[1].body);
    // a title given in the list wins over the page's own
    EXPECT_EQ("Given@@[m.html]", records[2].key);
    EXPECT_EQ(kHello, records[2].body);
    EXPECT_NE(std::string::npos, output.find("Unknown command 'profile newest' at line 7 of 'list.txt' ignored\n"));
}

TEST(Profile, LinkedPagesCarryTheTitleAndFollowAllPageEndings) {
    TempDir dir;
    WriteFile(dir / "index.html", "<!DOCTYPE html><title>Manual</title><a href=b.XHTML>b</a> <a href='c.shtml'>c</a>");
    WriteFile(dir / "b.xhtml", "<!DOCTYPE html><p>b</p>");
    WriteFile(dir / "c.shtml", "<!DOCTYPE html><p>c</p>");
    std::vector<StoredRecord> records = Convert(dir, {"index.html"});
    EXPECT_EQ((std::vector<std::string>{"Manual@@[index.html]", "Manual::[b.xhtml]", "Manual::[c.shtml]"}),
              Keys(records));
}

// Without a doctype, a page that plainly is today's HTML is read in the
// modern profile (its first line is read: "Hello" is in the record); pages
// written as in the handheld's own era stay classic (the first line is
// passed over).
TEST(Profile, TodaysPagesWithoutDoctypeAreModern) {
    struct Case {
        std::string page;
        bool modern;
    } cases[] = {
        {"<html lang=\"en\"><p>Hello</p>\n<p>World</p>", true},
        {"<HTML xmlns=\"http://www.w3.org/1999/xhtml\"><p>Hello</p>\n<p>World</p>", true},
        {"<html><head><meta charset=utf-8></head><p>Hello</p>\n<p>World</p>", true},
        {"<html><head><meta content='width=device-width' name='Viewport'></head><p>Hello</p>\n<p>World</p>", true},
        {"<p>Hello</p>\n<p>World</p><footer>f</footer>", true},
        {"<p>Hello</p>\n<SECTION><p>World</p></SECTION>", true},
        {"<p>Hello</p>\n<figure><p>World</p></figure>", true},
        {"<html><body><p>Hello</p><p>World</p></body></html>\n\n", true},  // the whole page on its first line
        // the handheld's era: a character set in http-equiv, names that only
        // begin like today's, attributes of other tags
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><p>Hello</p>\n<p>World</p>",
         false},
        {"<html><p lang=en>Hello</p>\n<p>World</p><headline>x</headline><navbar>y</navbar>", false},
        {"<html><body bgcolor=white><p>Hello</p>\n<p>World</p></body></html>", false},
        {"<p>Hello</p><p>World</p>\n", false},  // a fragment on one line
        {"", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.html", c.page);
        std::vector<StoredRecord> records = Convert(dir, {"a.html"});
        ASSERT_EQ(1u, records.size()) << c.page;
        EXPECT_EQ(c.modern, records[0].body.find("Hello") != std::string::npos) << c.page << "\n" << Hex(records[0].body);
    }
}

// --reader reads every page that follows in the modern profile (in the auto
// profile); after --classic it does not apply, and the run says so once.
TEST(Profile, ReaderModeReadsPagesAsModern) {
    TempDir dir;
    const std::string page = "<html>\n<p>Hello</p><p>World</p>";
    WriteFile(dir / "a.html", page);
    WriteFile(dir / "b.html", page);
    std::string output;
    std::vector<StoredRecord> records = Convert(dir, {"a.html", "--reader", "b.html"}, &output);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("a.html@@[a.html]", records[0].key);
    EXPECT_EQ(Bytes({5, 6, 0, 7}) + "Hello" + Bytes({0, 5, 6, 0, 5, 6, 0, 7}) + "World" + Bytes({0, 2}), records[1].body)
        << Hex(records[1].body);
    const std::string said = "Reader mode does not apply to pages read in the classic profile\n";
    EXPECT_EQ(std::string::npos, output.find(said));

    records = Convert(dir, {"--reader", "--classic", "a.html", "b.html"}, &output);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(records[0].body, records[1].body);
    size_t at = output.find(said);
    EXPECT_NE(std::string::npos, at) << output;
    EXPECT_EQ(std::string::npos, output.find(said, at + 1)) << output;
}

// A page of today that names no character set is read as UTF-8 when its
// bytes are UTF-8; one that names its set, or whose bytes are not UTF-8,
// is read as its bytes stand.
TEST(Profile, UndeclaredUTF8IsSniffed) {
    struct Case {
        std::string page;
        std::string text;
    } cases[] = {
        {"<html lang=en><p>caf\xC3\xA9 \xE2\x80\x94 ok</p>", "caf\xE9 \x97 ok"},
        {"<html lang=en><meta charset=iso-8859-1><p>caf\xC3\xA9</p>", "caf\xC3\xA9"},
        {"<html lang=en><p>caf\xE9 \xC3\xA9</p>", "caf\xE9 \xC3\xA9"},       // not UTF-8 throughout
        {"<html lang=en><p>\xC0\xAF \xC3\xA9</p>", "\xC0\xAF \xC3\xA9"},  // an overlong form: not UTF-8
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.html", c.page);
        std::vector<StoredRecord> records = Convert(dir, {"a.html"});
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(Bytes({5, 6, 0, 7}) + c.text + Bytes({0, 2}), records[0].body) << c.page << "\n" << Hex(records[0].body);
    }
}
