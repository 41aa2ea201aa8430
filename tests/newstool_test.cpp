// newstool_test.cpp -- wirefeed over small synthetic news caches.
//
// Most runs use a copy of wirefeed next to a stand-in converter script that
// records its arguments and copies the cache directory (with the pages and
// "parser.wfd" wirefeed wrote) aside before wirefeed removes them. A few runs
// use the real build, where wirefeed starts the real converter beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "newstool/newstool.h"
#include "tests/news_rig.h"
#include "tests/test_util.h"

namespace fs = std::filesystem;

namespace {

// Every run starts its standard output with this banner. Expected outputs are built by appending
// to it, and the usage and failure tests expect standard output to hold nothing else.
const std::string kBanner = "\nNewsloom version 1.17 (beta) 32-bit by Arno Quist\n\n";

// The index page puts one link line per category between these two pieces. For example, a category
// in "c" titled "C" gives kIndexOpening + "<a href=\"c/wfd.htm\">C</a><p>\n" + kIndexClosing.
const std::string kIndexOpening = "<html>\n<center>\n<h1>PointCast News</h1>\n<p>\n<br>\n<center>\n";
const std::string kIndexClosing = "</center>\n</html>\n";

// This is the page each category gets in its own directory as "wfd.htm", listing its
// sub-categories inside <nl>. The lines must already end in "\n", because another "\n" is added
// before the closing tag.
std::string CategoryPage(const std::string& title, const std::string& lines) {
    return "\n<h1><center>" + title + "</center></h1>\n\n<p>\n\n<nl>\n\n" + lines + "\n</nl>\n\n";
}

// This is the page a ".LID" file gets, with items in a <ul> list. Empty lines give an empty list,
// which is what a category whose items were all cut off by "days" produces.
std::string SubCategoryPage(const std::string& name, const std::string& lines) {
    return "\n<h1><center>" + name + "</center></h1>\n\n<p>\n\n<ul>\n\n" + lines + "\n</ul>\n\n";
}

// One list entry. The href is the item's file name with the case it has on disk (for example
// "s2.htm"), and the text is the title as the tool read it.
std::string Item(const std::string& file, const std::string& title) {
    return "    <li><a href=\"" + file + "\">" + title + "</a>\n";
}

// A ".LID" file: 16 bytes the tool does not read, the display name, a zero.
void WriteLid(const std::string& path, const std::string& displayName) {
    // The 16 leading bytes are skipped by the tool. The expected pages show the display name read
    // up to the zero, so the bytes after it must never appear. A file shorter than 16 bytes gives
    // an empty name, as "short.LID" shows later.
    WriteFile(path, std::string("LID\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d", 16) +
                        displayName + std::string(1, '\0') + "trailing bytes");
}

// Sets both access and modification time. An ASSERT inside a void helper only leaves the helper on
// failure, not the test that called it.
void SetTime(const std::string& path, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

// A news item whose modification time is 'when'.
void WriteItem(const std::string& path, const std::string& text, time_t when) {
    // The file is written before its time is set, because writing it afterwards would move its
    // modification time back to now.
    WriteFile(path, text);
    SetTime(path, when);
}

// Local midnight is found by subtracting the seconds already past today. For example, at 14:30:05
// it subtracts 14*3600 + 30*60 + 5 = 52205 seconds from now.
time_t StartOfToday() {
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return now - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

// Every path below a directory, relative to it, in order.
std::vector<std::string> Tree(const std::string& directory) {
    // Directories are listed as well as files (for example "c" and "c/X1.HTM"). This lets a
    // before/after comparison catch a leftover empty directory too.
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        paths.push_back(fs::relative(entry.path(), directory).string());
    // Sorting makes the comparisons independent of the order the directory iterator happens to
    // return.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// True when a file that an injected "touch pwned..." would create exists.
bool AnyPwnedFile(const std::string& directory) {
    // Searches the whole tree, so a file created by a shell command anywhere under the directory
    // is found, not only one at its top.
    for (const std::string& path : Tree(directory))
        if (fs::path(path).filename().string().starts_with("pwned")) return true;
    return false;
}

// ---- Whole runs ----

TEST(WirefeedRun, WritesEveryPageAndTheIndirectFileByteForByte) {
    // Item times relative to now decide the list order on each page, newest first. s2 (now-100),
    // A1 (now-200), S1 (now-300) and WFDY (now-400) appear in that order, and B1 is missing
    // because it has no title.
    NewsRig rig;
    std::string cache = rig.work + "/cache";
    time_t now = std::time(nullptr);
    // Category "news": two sub-categories, one selecting items by first letter.
    WriteLid(cache + "/news/S_ID.LID", "Sports");
    // The name has no "_ID.", so its pattern is "*.HTM" and it lists every titled item in the
    // directory. S_ID.LID gets "S*.HTM" instead.
    WriteLid(cache + "/news/NEWS.LID", "All of it");
    WriteItem(cache + "/news/S1.HTM", "<html><TITLE>Sports roundup</TITLE></html>\n", now - 300);
    WriteItem(cache + "/news/s2.htm",
              "<title>Two lines</title>\n<p>\n<TITLE>Second title\n<Title>Not one</Title>\n",
              now - 100);
    WriteItem(cache + "/news/A1.HTM", "<head><title>Markets</title></head>\n", now - 200);
    WriteItem(cache + "/news/B1.HTM", "<p>no title at all</p>\n", now - 50);
    WriteItem(cache + "/news/wfdx.HTM", "<title>skipped, looks like our own page</title>\n", now);
    WriteItem(cache + "/news/WFDY.HTM", "<title>Upper case is not ours</title>\n", now - 400);
    // Category in a quoted directory with a blank, written with a backslash.
    WriteLid(cache + "/top stories/world.lid", "");
    // W1 and W2 have equal times. The expected page keeps W1 before W2.
    WriteItem(cache + "/top stories/W1.htm", "<TITLE>Equal A</TITLE>\n", now - 10);
    WriteItem(cache + "/top stories/W2.htm", "<TITLE>Equal B</TITLE>\n", now - 10);
    // The user's own files, named like the tool's in another case, are not
    // the tool's: they survive byte for byte. A stale file of exactly the
    // tool's name is replaced, then removed like the rest.
    WriteFile(cache + "/WFDINDEX.HTM", "user's index");
    WriteFile(cache + "/Parser.WFD", "user's list");
    WriteFile(cache + "/news/WFD.HTM", "user's page");
    // The snapshot is taken before the stale "parser.wfd" is written. The tool replaces that file
    // and later removes it, so the cache afterwards must match the tree without it.
    std::vector<std::string> before = Tree(cache);
    WriteFile(cache + "/parser.wfd", "stale");

    // Lines starting with "#", ";" or "//" after blanks are skipped. "compress yes" is written as
    // "compress off", and a bare "output" gives "Missing output file name". The backslash after
    // the quoted directory becomes "/", which gives the href "top stories//wfd.htm". The word
    // after the quoted title is ignored.
    RunResult result = rig.Run(
        "  # comment\n"
        "directory cache\n"
        "\t; comment\n"
        "compress yes\n"
        "compress on\n"
        "   // comment\n"
        "output\n"
        "output news\n"
        "news \"General News\"\n"
        "\"top stories\\\" \"Top Stories\" trailing\n");
    EXPECT_EQ(0, result.status);

    // Canonical paths are used because the tool prints absolute paths resolved through any links
    // in the temporary directory's path.
    std::string absCache = fs::canonical(cache).string();
    std::string absWork = fs::canonical(rig.work).string();
    EXPECT_EQ(0, result.status);
    // Category lines open with a single quote and close with a double quote, and this exact text
    // is what is checked. Sub-categories follow their ".LID" names in byte order: NEWS before
    // S_ID. The empty display name from world.lid still gets its own line.
    EXPECT_EQ(kBanner +
                  "Missing output file name\n"
                  "Category 'General News\" ...\n"
                  "Sub-category \"All of it\" ...\n"
                  "Sub-category \"Sports\" ...\n"
                  "Category 'Top Stories\" ...\n"
                  "Sub-category \"\" ...\n"
                  "Executing 'leafconv @\"" + absCache + "/parser.wfd\"' ...\n",
              result.output);
    EXPECT_EQ("", result.errors);

    // The relative "output news" is turned into a path under the directory the run started in.
    EXPECT_EQ("compress off\ncompress on\noutput " + absWork + "/news\n"
              "document \"wfdindex.htm\" \"PointCast News\"\n\n",
              rig.Snap("parser.wfd"));
    EXPECT_EQ(kIndexOpening + "<a href=\"news/wfd.htm\">General News</a><p>\n"
                              "<a href=\"top stories//wfd.htm\">Top Stories</a><p>\n" + kIndexClosing,
              rig.Snap("wfdindex.htm"));
    // Page names keep the ".LID" base name's case and add ".htm" in lower case.
    EXPECT_EQ(CategoryPage("General News",
                           "<a href=\"NEWS.htm\">All of it</a><br>\n"
                           "<a href=\"S_ID.htm\">Sports</a><br>\n"),
              rig.Snap("news/wfd.htm"));
    // s2.htm yields two items. "<TITLE>Second title" has no closing tag, so its title runs to the
    // end of the line. "<Title>" in mixed case is not recognized as a title tag (see TitleTags
    // below).
    EXPECT_EQ(SubCategoryPage("All of it", Item("s2.htm", "Two lines") + Item("s2.htm", "Second title") +
                                               Item("A1.HTM", "Markets") +
                                               Item("S1.HTM", "Sports roundup") +
                                               Item("WFDY.HTM", "Upper case is not ours")),
              rig.Snap("news/NEWS.htm"));
    // "S*.HTM" matches the names without regard to case, so both s2.htm and S1.HTM are listed, but
    // A1, WFDY and B1 are not.
    EXPECT_EQ(SubCategoryPage("Sports", Item("s2.htm", "Two lines") + Item("s2.htm", "Second title") +
                                            Item("S1.HTM", "Sports roundup")),
              rig.Snap("news/S_ID.htm"));
    EXPECT_EQ(CategoryPage("Top Stories", "<a href=\"world.htm\"></a><br>\n"),
              rig.Snap("top stories/wfd.htm"));
    EXPECT_EQ(SubCategoryPage("", Item("W1.htm", "Equal A") + Item("W2.htm", "Equal B")),
              rig.Snap("top stories/world.htm"));

    // One argument, the converter started in the directory wirefeed started in.
    EXPECT_EQ("1\n@" + absCache + "/parser.wfd\n", rig.Snap("args"));
    EXPECT_EQ(absWork + "\n", rig.Snap("cwd"));
    // Everything created is gone; the cache itself is untouched.
    EXPECT_EQ(before, Tree(cache));
    EXPECT_EQ("user's index", ReadFile(cache + "/WFDINDEX.HTM"));
    EXPECT_EQ("user's list", ReadFile(cache + "/Parser.WFD"));
    EXPECT_EQ("user's page", ReadFile(cache + "/news/WFD.HTM"));
}

// A sub-category whose page would be named like the category page is skipped
// with a line of its own; the category page and the other pages stay whole.
TEST(WirefeedRun, SubCategoryNamedLikeTheCategoryPageIsSkipped) {
    // Each of these names gives the page "wfd.htm" (compared without case). The page name takes
    // the base up to the first dot, so "Wfd.old.LID" becomes "Wfd.htm".
    for (std::string lid : {"wfd.LID", "WFD.lid", "Wfd.old.LID"}) {
        NewsRig rig;
        std::string cache = rig.work + "/cache";
        WriteLid(cache + "/sport/" + lid, "Clash");
        WriteLid(cache + "/sport/S_ID.LID", "Sport");
        WriteItem(cache + "/sport/S1.HTM", "<TITLE>Cup final</TITLE>\n", std::time(nullptr));
        std::vector<std::string> before = Tree(cache);

        RunResult result = rig.Run("directory cache\nsport \"Sport\"\n");
        EXPECT_EQ(0, result.status) << lid;
        std::string absCache = fs::canonical(cache).string();
        // The skip line appears after "Sport" because "S_ID.LID" sorts before every one of these
        // names byte by byte.
        EXPECT_EQ(kBanner + "Category 'Sport\" ...\n"
                            "Sub-category \"Sport\" ...\n"
                            "Skipping '" + lid + "': its page would replace the category page\n"
                            "Executing 'leafconv @\"" + absCache + "/parser.wfd\"' ...\n",
                  result.output) << lid;
        EXPECT_EQ(CategoryPage("Sport", "<a href=\"S_ID.htm\">Sport</a><br>\n"),
                  rig.Snap("sport/wfd.htm")) << lid;
        EXPECT_EQ(SubCategoryPage("Sport", Item("S1.HTM", "Cup final")), rig.Snap("sport/S_ID.htm"))
            << lid;
        // The clashing ".LID" file is copied along with the cache, but no page is written for it.
        EXPECT_EQ((std::vector<std::string>{"S1.HTM", "S_ID.LID", "S_ID.htm", lid, "wfd.htm"}),
                  Tree(rig.snap + "/sport")) << lid;
        EXPECT_EQ(before, Tree(cache)) << lid;
    }
}

TEST(WirefeedRun, RealConverterRunsAndEveryCreatedFileIsRemoved) {
    TempDir dir;
    time_t now = std::time(nullptr);
    WriteLid(dir / "News/NEWS.LID", "Headlines");
    WriteItem(dir / "News/N1.HTM", "<TITLE>First</TITLE>\n", now);
    WriteFile(dir / "WFD.INI", "compress on\nnews \"Latest\"\n");  // names ignore case
    std::vector<std::string> before = Tree(dir.path());

    RunResult result = RunProgram(WIREFEED_EXE, {}, dir.path());
    std::string abs = fs::canonical(dir.path()).string();
    std::string head = kBanner + "Category 'Latest\" ...\nSub-category \"Headlines\" ...\n"
                       "Executing 'leafconv @\"" + abs + "/parser.wfd\"' ...\n";
    EXPECT_EQ(0, result.status);
    // Only the prefix is compared, because the converter's own output follows the tool's lines.
    EXPECT_EQ(head, result.output.substr(0, head.size()));
    std::vector<std::string> after = Tree(dir.path());
    // The converter may leave its database; nothing wirefeed wrote stays.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const std::string& p) { return p.ends_with(".pdb"); }),
                after.end());
    EXPECT_EQ(before, after);
}

TEST(WirefeedRun, CacheDirectoryNameRunsNothingButTheConverter) {
    // Each name mixes quotes, semicolons, $( ) and backticks. Running it in a shell would create a
    // "pwned..." file somewhere under the rig's root.
    for (std::string name : {"q\"uote; touch pwned1 \"", "semi;touch pwned2", "sub$(touch pwned3)",
                             "back`touch pwned4`tick", "all\"; $(touch pwned5) `touch pwned6` '"}) {
        SCOPED_TRACE(name);
        NewsRig rig;
        std::string cache = rig.work + "/" + name;
        WriteLid(cache + "/c/X_ID.LID", "X");
        WriteItem(cache + "/c/X1.HTM", "<title>x</title>\n", std::time(nullptr));
        RunResult result = rig.Run("directory " + name + "\nc \"C\"\n");
        std::string absCache = fs::canonical(cache).string();
        EXPECT_EQ(0, result.status);
        EXPECT_NE(std::string::npos,
                  result.output.find("Executing 'leafconv @\"" + absCache + "/parser.wfd\"' ...\n"));
        // The whole quoted path reaches the converter as one argument, with the shell characters
        // kept as plain bytes.
        EXPECT_EQ("1\n@" + absCache + "/parser.wfd\n", rig.Snap("args"));
        EXPECT_EQ(SubCategoryPage("X", Item("X1.HTM", "x")), rig.Snap("c/X_ID.htm"));
        EXPECT_FALSE(AnyPwnedFile(rig.root.path()));
        // Nothing is left in the cache with the odd name except its three original entries.
        EXPECT_EQ((std::vector<std::string>{"c", "c/X1.HTM", "c/X_ID.LID"}), Tree(cache));
    }
    // The same through the real converter placed beside the real wirefeed.
    TempDir dir;
    std::string name = "a\"b;$(touch pwned)`touch pwned`";
    WriteLid(dir / (name + "/c/X_ID.LID"), "X");
    WriteFile(dir / "wfd.ini", "directory " + name + "\nc \"C\"\n");
    RunResult result = RunProgram(WIREFEED_EXE, {}, dir.path());
    EXPECT_EQ(0, result.status);
    EXPECT_FALSE(AnyPwnedFile(dir.path()));
}

// Item B sits one hour before today's local midnight, and C sits 25 hours before it. The cases fit
// a cutoff at midnight (days-1) days back: "days 2" keeps B (midnight-3600) but not C
// (midnight-90000). "days 0" and a bare "days" act like "days 1", and "days -1" admits nothing.
TEST(WirefeedRun, DaysCutoffs) {
    time_t today = StartOfToday();
    struct Case {
        std::string days;
        std::string listed;
    } cases[] = {
        {"", "now,yesterday,older"},
        {"days 1\n", "now"},
        {"days 0\n", "now"},
        {"days\n", "now"},
        {"days 2\n", "now,yesterday"},
        {"days 3\n", "now,yesterday,older"},
        {"days -1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        NewsRig rig;
        WriteLid(rig.work + "/c/N.LID", "N");
        WriteItem(rig.work + "/c/A.HTM", "<title>now</title>\n", std::time(nullptr));
        WriteItem(rig.work + "/c/B.HTM", "<title>yesterday</title>\n", today - 3600);
        WriteItem(rig.work + "/c/C.HTM", "<title>older</title>\n", today - 86400 - 3600);
        RunResult result = rig.Run(c.days + "c C\n");
        EXPECT_EQ(0, result.status);
        std::string page = rig.Snap("c/N.htm");
        std::string listed;
        // Each title is searched for between ">" and "<", so only a whole list entry text counts
        // as listed.
        for (const char* title : {"now", "yesterday", "older"})
            if (page.find(">" + std::string(title) + "<") != std::string::npos)
                listed += (listed.empty() ? "" : ",") + std::string(title);
        EXPECT_EQ(c.listed, listed) << page;
    }
    // A "days" line between two categories applies to the second only.
    NewsRig rig;
    for (const char* category : {"one", "two"}) {
        WriteLid(rig.work + "/" + category + "/N.LID", "N");
        WriteItem(rig.work + "/" + category + "/B.HTM", "<title>yesterday</title>\n", today - 3600);
    }
    // The first category runs before the "days 1" line and so has no cutoff. The second, read
    // after it, loses the item from yesterday.
    EXPECT_EQ(0, rig.Run("one One\ndays 1\ntwo Two\n").status);
    EXPECT_EQ(SubCategoryPage("N", Item("B.HTM", "yesterday")), rig.Snap("one/N.htm"));
    EXPECT_EQ(SubCategoryPage("N", ""), rig.Snap("two/N.htm"));
}

// Without a "days" line nothing is left out for its age, not even an item
// whose time lies before 1970; a "days" line still compares every time.
TEST(WirefeedRun, NoCutoffAdmitsItemsOfAnyTime) {
    for (std::string days : {"", "days 2\n"}) {
        SCOPED_TRACE(days);
        NewsRig rig;
        WriteLid(rig.work + "/c/N.LID", "N");
        WriteItem(rig.work + "/c/A.HTM", "<title>now</title>\n", std::time(nullptr));
        WriteItem(rig.work + "/c/B.HTM", "<title>epoch</title>\n", 0);
        // The negative time lies before the epoch. Without a "days" line it is still listed, last,
        // since items go newest first.
        WriteItem(rig.work + "/c/C.HTM", "<title>sixties</title>\n", -315619200);
        RunResult result = rig.Run(days + "c C\n");
        EXPECT_EQ(0, result.status);
        std::string listed = Item("A.HTM", "now");
        if (days.empty()) listed += Item("B.HTM", "epoch") + Item("C.HTM", "sixties");
        EXPECT_EQ(SubCategoryPage("N", listed), rig.Snap("c/N.htm"));
    }
}

TEST(WirefeedRun, FiltersCarryOverToCategoriesWithoutAFilterFile) {
    NewsRig rig;
    time_t now = std::time(nullptr);
    const char* titles[] = {"Sports roundup", "SPORTS", "Golf", "Golf today", "Open  golf"};
    // All four categories hold the same five items. I0 is the newest (now - i), so unfiltered
    // pages list I0 through I4 in order.
    for (const char* category : {"first", "filtered", "inherits", "single"}) {
        WriteLid(rig.work + "/" + category + "/N.LID", "N");
        for (int i = 0; i < 5; ++i)
            WriteItem(rig.work + "/" + category + "/I" + std::to_string(i) + ".HTM",
                      "<title>" + std::string(titles[i]) + "</title>\n", now - i);
    }
    // The filter file is found whatever its name's case. Blank and whitespace-only lines are not
    // counted, which is why there are 2 filters. Matching ignores case ("SPORTS") but keeps the
    // leading blanks of "  golf", so only "Open  golf" matches and "Golf" and "Golf today" do not.
    WriteFile(rig.work + "/filtered/WFD.FLT", "Sports\n  golf\n\n \t \n");
    WriteFile(rig.work + "/single/wfd.flt", "roundup\n");
    RunResult result = rig.Run("first 1\nfiltered 2\ninherits 3\nsingle 4\n");

    EXPECT_EQ(0, result.status);
    // "inherits" prints no filter line and is filtered like "filtered". "single" counts its own
    // single filter, and its list shows the filters were replaced, not added to.
    EXPECT_NE(std::string::npos,
              result.output.find("Category '2\" ...\nThere are 2 filters\n\nSub-category \"N\" ...\n"
                                 "Category '3\" ...\nSub-category"));
    EXPECT_NE(std::string::npos, result.output.find("Category '4\" ...\nThere is 1 filter\n\n"));
    std::string all;
    for (int i = 0; i < 5; ++i) all += Item("I" + std::to_string(i) + ".HTM", titles[i]);
    std::string filtered = Item("I0.HTM", "Sports roundup") + Item("I1.HTM", "SPORTS") +
                           Item("I4.HTM", "Open  golf");
    EXPECT_EQ(SubCategoryPage("N", all), rig.Snap("first/N.htm"));
    EXPECT_EQ(SubCategoryPage("N", filtered), rig.Snap("filtered/N.htm"));
    EXPECT_EQ(SubCategoryPage("N", filtered), rig.Snap("inherits/N.htm"));
    EXPECT_EQ(SubCategoryPage("N", Item("I0.HTM", "Sports roundup")), rig.Snap("single/N.htm"));
}

// With -q, only titles that pass the filter are asked about, so "Golf" is never asked. For
// "yes\nno\n\nYes\n", one gets yes, two no, three an empty answer (no), and four "Yes". Both "y"
// and "Y" are accepted.
TEST(WirefeedRun, QueryAsksAboutFilteredTitlesOnly) {
    struct Case {
        std::string input;
        std::string listed;
    } cases[] = {
        {"yes\nno\n\nYes\n", "one,four"},
        {"y\n", "one"},  // the input ends: no
        {"", ""},
        {"n\nyes\nY\ny\n", "two,three,four"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        NewsRig rig;
        WriteFile(rig.work + "/c/wfd.flt", "sports\n");
        WriteLid(rig.work + "/c/N.LID", "N");
        // Five title tags in one file give five items, all with the same time.
        WriteItem(rig.work + "/c/A.HTM",
                  "<title>Sports one</title>\n<title>Golf</title>\n<title>Sports two</title>\n"
                  "<title>Sports three</title>\n<title>Sports four</title>\n",
                  std::time(nullptr));
        RunResult result = rig.Run("c C\n", {"-q"}, c.input);
        EXPECT_EQ(0, result.status);
        // The prompts run on one line, because the answers come from standard input and are not
        // echoed.
        EXPECT_NE(std::string::npos,
                  result.output.find("Sub-category \"N\" ...\nSports one ? Sports two ? "
                                     "Sports three ? Sports four ? Executing"));
        std::string page = rig.Snap("c/N.htm"), listed;
        for (const char* word : {"one", "two", "three", "four"})
            if (page.find("Sports " + std::string(word) + "<") != std::string::npos)
                listed += (listed.empty() ? "" : ",") + std::string(word);
        EXPECT_EQ(c.listed, listed);
    }
}

// The keys of the records of a database file, in file order: the record
// list follows the 78-byte header, eight bytes per record with the record's
// offset in the first four (big-endian); each record begins with its key.
std::vector<std::string> RecordKeys(const std::string& file) {
    // A file shorter than the header gives no keys rather than reading past its end.
    std::vector<std::string> keys;
    if (file.size() < 78) return keys;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(file[at]); };
    // The record count is big-endian in bytes 76 and 77. For example, 0x00 0x04 gives 4 entries,
    // at offsets 78, 86, 94 and 102.
    size_t count = byte(76) << 8 | byte(77);
    // The loop stops early if the entry list would run past the file, even when the count says
    // more.
    for (size_t i = 0; i < count && 78 + 8 * i + 4 <= file.size(); ++i) {
        size_t at = 78 + 8 * i;
        size_t offset = size_t{byte(at)} << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (offset >= file.size()) break;
        // The key is read as a zero-terminated string. std::string keeps a zero after its last
        // byte, so a key at the end of the file still stops there.
        keys.push_back(std::string(file.c_str() + offset));
    }
    return keys;
}

// "days 3" drops S2, which is ten days old, so the four records are the index, the category page,
// the sub-category page and S1. The index key uses "@@" and the others use "::" between the title
// and the bracketed path.
TEST(WirefeedRun, ConvertsTheWholeCacheIntoOneDatabase) {
    TempDir dir;
    time_t now = std::time(nullptr);
    WriteLid(dir / "cache/news/S_ID.LID", "Sports");
    WriteItem(dir / "cache/news/S1.HTM", "<html><TITLE>Cup final</TITLE><p>Tonight.</p></html>\n", now);
    WriteItem(dir / "cache/news/S2.HTM", "<html><TITLE>Old match</TITLE></html>\n", now - 10 * 86400);
    WriteFile(dir / "wfd.ini", "directory cache\ncompress on\ndays 3\noutput feed\nnews \"News\"\n");
    std::vector<std::string> before = Tree(dir.path());

    RunResult result = RunProgram(WIREFEED_EXE, {}, dir.path());
    EXPECT_EQ(0, result.status);
    std::vector<std::string> keys = RecordKeys(ReadFile(dir / "feed.pdb"));
    // The keys are sorted because only their set is checked, not their order in the file.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ((std::vector<std::string>{"PointCast News::[news/s1.htm]",
                                        "PointCast News::[news/s_id.htm]",
                                        "PointCast News::[news/wfd.htm]",
                                        "PointCast News@@[wfdindex.htm]"}),
              keys)
        << result.output;
    std::vector<std::string> after = Tree(dir.path());
    // "output feed" puts the database in the starting directory as "feed.pdb". It is the only file
    // the run may add there.
    after.erase(std::find(after.begin(), after.end(), "feed.pdb"));
    EXPECT_EQ(before, after);
}

// ---- Failures ----

TEST(WirefeedRun, UsageOnStandardError) {
    const std::string usage =
        "Usage: wfd [-q]\n\nwhere -q means query the user before including an\nitem.\n\n"
        "The title of the document created will look like\n\"PointCast: <news category>\".  "
        "Don't forget to\nput quotes around the news category!\n\n"
        "If there is a file called \"wfd.flt\" in the current\ndirectory, it will be used to "
        "filter the news items.\n\nIf a filter file exists, and an item contains any\nof the "
        "strings listed in it, then the item is\nconsidered for inclusion.  If there is no "
        "filter\nfile then all items are considered.\n\nNote that if there is a filter file and "
        "the  \"-q\"\noption is specified on the command line then only\nthose items that "
        "contain one of the filters will be\npassed to the user for a final decision.\n\n"
        "It may be easier to leave off the \"-q\", edit the\nfile \"index.htm\" that is "
        "produced, and then run the\ncommand ...\n\n  parser -t \"PointCast: <news category>\" "
        "index.htm\n\nby hand.  It's up to you :-) !!\n\n";
    // Rejected arguments: an unknown option, an extra word on its own or after -q, and "-Q" (the
    // option is case-sensitive). Each gives status 255, the banner on standard output and the
    // usage on standard error.
    const std::vector<std::vector<std::string>> argumentLists = {
        {"-x"}, {"extra"}, {"-q", "extra"}, {"-Q"}};
    for (const std::vector<std::string>& arguments : argumentLists) {
        NewsRig rig;
        RunResult result = rig.Run("c C\n", arguments);
        EXPECT_EQ(255, result.status);
        EXPECT_EQ(kBanner, result.output);
        EXPECT_EQ(usage, result.errors);
        EXPECT_FALSE(rig.ConverterRan());
    }
}

// The read failure is reported on standard output after the banner, not on standard error.
TEST(WirefeedRun, MissingConfiguration) {
    TempDir dir;
    RunResult result = RunProgram(WIREFEED_EXE, {}, dir.path());
    EXPECT_EQ(255, result.status);
    EXPECT_EQ(kBanner + "Failed to read 'wfd.ini'; error is No such file or directory\n",
              result.output);
}

// A configuration with no category line writes no page, index or list, and the converter is never
// started.
TEST(WirefeedRun, ConfigurationWithoutOutputStartsNothing) {
    NewsRig rig;
    fs::create_directories(rig.work + "/cache");
    RunResult result = rig.Run("# nothing\ndirectory cache\ndays 3\n\n");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(kBanner, result.output);
    EXPECT_FALSE(rig.ConverterRan());
    EXPECT_EQ((std::vector<std::string>{"cache", "wfd.ini"}), Tree(rig.work));
}

TEST(WirefeedRun, MisplacedDirectoryRemovesWhatWasCreated) {
    for (std::string first : {"compress on\n", "output x\n", "c C\n"}) {
        SCOPED_TRACE(first);
        NewsRig rig;
        WriteLid(rig.work + "/c/N.LID", "N");
        fs::create_directories(rig.work + "/cache");
        // The same configuration is written before the snapshot so the snapshot includes
        // "wfd.ini". The rig rewrites it with identical bytes.
        WriteFile(rig.work + "/wfd.ini", first + "directory cache\nc C\n");
        std::vector<std::string> before = Tree(rig.work);
        RunResult result = rig.Run(first + "directory cache\nc C\n");
        EXPECT_EQ(255, result.status);
        EXPECT_NE(std::string::npos,
                  result.output.find("You must place the \"directory\" command as the first in "
                                     "your wfd.ini file.\n"));
        // The message must be the last output, so nothing is printed after the run stops at the
        // misplaced line.
        EXPECT_TRUE(result.output.ends_with("file.\n"));
        EXPECT_FALSE(rig.ConverterRan());
        EXPECT_EQ(before, Tree(rig.work));
    }
}

TEST(WirefeedRun, OutputFileThatCannotBeCreated) {
    // A non-empty directory in the way cannot be removed or opened as a file.
    for (std::string blocked : {"wfdindex.htm", "parser.wfd"}) {
        SCOPED_TRACE(blocked);
        NewsRig rig;
        // A directory that holds a file takes the output file's name, so creating that file fails
        // with "Is a directory".
        WriteFile(rig.work + "/" + blocked + "/keep", "");
        WriteLid(rig.work + "/c/N.LID", "N");
        WriteFile(rig.work + "/wfd.ini", "c C\n");
        std::vector<std::string> before = Tree(rig.work);
        RunResult result = rig.Run("c C\n");
        EXPECT_EQ(255, result.status);
        EXPECT_EQ(kBanner + "Failed to create \"" + blocked + "\"; error is Is a directory\n",
                  result.output);
        EXPECT_FALSE(rig.ConverterRan());
        EXPECT_EQ(before, Tree(rig.work));
    }
}

// A missing category directory is reported on two lines and the run goes on to the next category.
TEST(WirefeedRun, CategoryAndItemFailuresAreReportedAndSkipped) {
    NewsRig rig;
    time_t now = std::time(nullptr);
    WriteLid(rig.work + "/c/N.LID", "N");
    // This ".LID" file is too short, so its sub-category gets an empty display name but still gets
    // a page, "short.htm".
    WriteFile(rig.work + "/c/short.LID", "tiny");  // ends before offset 16
    WriteItem(rig.work + "/c/A.HTM", "<title>kept</title>\n", now);
    fs::create_directories(rig.work + "/c/D.HTM");  // cannot be read as an item
    SetTime(rig.work + "/c/D.HTM", now - 1);
    // A link to a missing file makes the tool's stat fail. Both item failures are reported again
    // for each sub-category, since each one scans the directory.
    fs::create_symlink("missing", rig.work + "/c/L.HTM");  // cannot be stat'ed

    RunResult result = rig.Run("nowhere Gone\nc C\n");
    std::string absWork = fs::canonical(rig.work).string();
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(kBanner +
                  "Failed to change directory to 'nowhere' (cwd = '" + absWork + "')\n"
                  "Failed to change directory to 'nowhere'; error is No such file or directory\n"
                  "Category 'C\" ...\n"
                  "Sub-category \"N\" ...\n"
                  "stat(\"L.HTM\") failed; error is No such file or directory\n"
                  "WFD: failed to read 'D.HTM'; error is Is a directory\n"
                  "Sub-category \"\" ...\n"
                  "stat(\"L.HTM\") failed; error is No such file or directory\n"
                  "WFD: failed to read 'D.HTM'; error is Is a directory\n"
                  "Executing 'leafconv @\"" + absWork + "/parser.wfd\"' ...\n",
              result.output);
    EXPECT_EQ(kIndexOpening + "<a href=\"c/wfd.htm\">C</a><p>\n" + kIndexClosing,
              rig.Snap("wfdindex.htm"));
    EXPECT_EQ(CategoryPage("C", "<a href=\"N.htm\">N</a><br>\n<a href=\"short.htm\"></a><br>\n"),
              rig.Snap("c/wfd.htm"));
    EXPECT_EQ(SubCategoryPage("N", Item("A.HTM", "kept")), rig.Snap("c/N.htm"));
    // Without "compress" or "output" lines, the list holds only the document line and a blank
    // line.
    EXPECT_EQ("document \"wfdindex.htm\" \"PointCast News\"\n\n", rig.Snap("parser.wfd"));
}

TEST(WirefeedRun, FilesThatCannotBeRemovedAreReportedAndTheRestRemoved) {
    // The extra script line deletes the category page after copying, so the tool's own removal of
    // it fails. The run still ends with status 0 and removes everything else.
    NewsRig rig("rm \"${f%/*}/c/wfd.htm\"\n");
    WriteLid(rig.work + "/c/N.LID", "N");
    WriteFile(rig.work + "/wfd.ini", "c C\n");
    std::vector<std::string> before = Tree(rig.work);
    RunResult result = rig.Run("c C\n");
    EXPECT_EQ(0, result.status);
    EXPECT_TRUE(result.output.ends_with(
        " ...\nFailed to remove 'c/wfd.htm'; error is No such file or directory\n\n"))
        << result.output;
    EXPECT_EQ(before, Tree(rig.work));
}

TEST(WirefeedRun, CacheDirectoryThatCannotBeEnteredLeavesTheRunWhereItWas) {
    // Every category is then found in, and the converter pointed at, the
    // directory the run stayed in.
    NewsRig rig;
    for (const char* category : {"c", "d"}) WriteLid(rig.work + "/" + category + "/N.LID", "N");
    WriteFile(rig.work + "/wfd.ini", "directory nope\nc C\nd D\n");
    std::vector<std::string> before = Tree(rig.work);
    // The failed change of directory is reported once. The categories and the converter's list
    // path then resolve in the directory the run started in.
    RunResult result = rig.Run("directory nope\nc C\nd D\n");
    std::string absWork = fs::canonical(rig.work).string();
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(kBanner + "Failed to change directory to 'nope' (cwd = '" + absWork + "')\n" +
                  "Category 'C\" ...\nSub-category \"N\" ...\n" +
                  "Category 'D\" ...\nSub-category \"N\" ...\n" +
                  "Executing 'leafconv @\"" + absWork + "/parser.wfd\"' ...\n",
              result.output);
    EXPECT_EQ(kIndexOpening + "<a href=\"c/wfd.htm\">C</a><p>\n<a href=\"d/wfd.htm\">D</a><p>\n" +
                  kIndexClosing,
              rig.Snap("wfdindex.htm"));
    EXPECT_EQ(before, Tree(rig.work));
}

// A converter that cannot be started is reported on standard output like
// every other message; the run still cleans up and ends normally.
TEST(WirefeedRun, ConverterThatCannotBeStarted) {
    TempDir dir;
    fs::create_directories(dir / "bin");
    fs::copy_file(WIREFEED_EXE, dir / "bin/wirefeed");  // no converter beside it
    WriteLid(dir / "work/c/N.LID", "N");
    WriteFile(dir / "work/wfd.ini", "c C\n");
    std::vector<std::string> before = Tree(dir / "work");
    // PATH is saved first, and restored right after the run, so later tests in this process see it
    // unchanged.
    std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir / "nowhere").c_str(), 1);
    // With no converter beside the program and PATH pointing to a directory that does not exist,
    // the converter cannot be found at all.
    RunResult result = RunProgram(dir / "bin/wirefeed", {}, dir / "work");
    ::setenv("PATH", savedPath.c_str(), 1);
    std::string absWork = fs::canonical(dir / "work").string();
    // The failure to start is reported as exit status 127, and the run itself ends with status 1.
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(kBanner + "Category 'C\" ...\nSub-category \"N\" ...\n"
                        "Executing 'leafconv @\"" + absWork + "/parser.wfd\"' ...\n"
                        "Failed to start 'leafconv'; error is No such file or directory\n"
                        "The converter failed (exit status 127)\n",
              result.output);
    EXPECT_EQ(before, Tree(dir / "work"));
}

// A converter that fails makes the run fail, and says so; the files are
// removed all the same.
TEST(WirefeedRun, ConverterThatFails) {
    // The script still copies the cache before exiting with 3. The run ends with status 1, and
    // "parser.wfd" is gone afterwards.
    NewsRig rig("exit 3\n");
    WriteLid(rig.work + "/c/N.LID", "N");
    RunResult result = rig.Run("c C\n");
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.output.find("The converter failed (exit status 3)\n")) << result.output;
    EXPECT_FALSE(fs::exists(rig.work + "/parser.wfd"));
}

// "days" with something else than a number stops the run at that line;
// "output" with an absolute path names the database there; "title" names
// the database (only before the first category).
TEST(WirefeedRun, DaysOutputAndTitleLines) {
    {
        NewsRig rig;
        RunResult result = rig.Run("# comment\ndays abc\nc C\n");
        EXPECT_EQ(255, result.status);
        EXPECT_EQ(kBanner + "wfd.ini line 2: 'days' needs a number, not 'abc'\n", result.output);
        EXPECT_FALSE(rig.ConverterRan());
    }
    {
        NewsRig rig;
        WriteLid(rig.work + "/c/N.LID", "N");
        RunResult result = rig.Run("title \"Harbour News\"\noutput /tmp/somewhere/news\noutput news\nc C\n"
                                   "title \"Too late\"\n");
        EXPECT_EQ(0, result.status);
        std::string absWork = fs::canonical(rig.work).string();
        EXPECT_EQ("output /tmp/somewhere/news\noutput " + absWork + "/news\n"
                  "document \"wfdindex.htm\" \"Harbour News\"\n\n",
                  rig.Snap("parser.wfd"));
        EXPECT_NE(std::string::npos,
                  result.output.find("wfd.ini line 5: 'title' must come before the first category or feed\n"));
    }
}

// ---- Helpers ----

TEST(WirefeedHelpers, CategoryLine) {
    struct Case {
        // The directory is the first word, where quotes group blanks and backslashes become "/". A
        // quoted title loses its quotes and leading blanks, and anything after it is dropped. An
        // unquoted title keeps the rest of the line, trailing blanks included. An unclosed quote
        // runs to the end of the line.
        std::string line, directory, title;
    } cases[] = {
        {"news \"World News\"", "news", "World News"},
        {"news World News  ", "news", "World News  "},
        {"\"my news\"\\sub\t \" Title\" rest", "my news/sub", "Title"},
        {"c:\\cache\\\"a b\"", "c:/cache/a b", ""},
        {"\"open quote", "open quote", ""},
        {"only", "only", ""},
    };
    for (const Case& c : cases) {
        std::string directory, title;
        WirefeedParseCategoryLine(c.line, directory, title);
        EXPECT_EQ(c.directory, directory) << c.line;
        EXPECT_EQ(c.title, title) << c.line;
    }
}

TEST(WirefeedHelpers, TitleTags) {
    // Only an all-upper or all-lower opening tag counts, while the closing tag may be either case.
    // Without a closing tag the title runs to the line feed or the end of the text, and an empty
    // title is still found.
    struct Case {
        std::string line;
        bool found;
        std::string title;
    } cases[] = {
        {"<TITLE>Upper</TITLE>\n", true, "Upper"},
        {"x<title>lower</title>y", true, "lower"},
        {"<TITLE>mixed</title>", true, "mixed"},
        {"<title>runs to the end\n", true, "runs to the end"},
        {"<title>no line feed", true, "no line feed"},
        {"<Title>Other</Title>\n", false, ""},
        {"<TITLE></TITLE>", true, ""},
    };
    for (const Case& c : cases) {
        std::string title;
        EXPECT_EQ(c.found, WirefeedFindTitle(c.line, title)) << c.line;
        if (c.found) {
            EXPECT_EQ(c.title, title) << c.line;
        }
    }
}

TEST(WirefeedHelpers, NamesPatternsAndNumbers) {
    // The pattern takes the first letter followed by "*" only when the name holds "_ID." in
    // exactly that case. Otherwise every ".HTM" matches.
    EXPECT_EQ("S*.HTM", WirefeedItemPattern("S_ID.LID"));
    EXPECT_EQ("*.HTM", WirefeedItemPattern("NEWS.LID"));
    EXPECT_EQ("*.HTM", WirefeedItemPattern("s_id.lid"));  // "_ID." is matched exactly
    EXPECT_EQ("S_ID.htm", WirefeedPageName("S_ID.LID"));
    // The page name drops the directory and everything from the first dot, then adds ".htm".
    EXPECT_EQ("a.htm", WirefeedPageName("dir/a.b.LID"));

    // Matching ignores case, and "*" may match nothing or any characters, dots included. The text
    // after "*" must still match in full, which is why "item.html" and "LID" fail.
    EXPECT_TRUE(WirefeedMatchPattern("*.HTM", "item.htm"));
    EXPECT_TRUE(WirefeedMatchPattern("S*.HTM", "s.HTM"));
    EXPECT_TRUE(WirefeedMatchPattern("*.LID", "a.b.lid"));
    EXPECT_FALSE(WirefeedMatchPattern("*.HTM", "item.html"));
    EXPECT_FALSE(WirefeedMatchPattern("S*.HTM", "AS.HTM"));
    EXPECT_FALSE(WirefeedMatchPattern("*.LID", "LID"));

    // Only leading digits count, after an optional sign. Text that starts with anything else gives
    // 0, and a value that is too large stops at the largest 32-bit signed number.
    EXPECT_EQ(0, WirefeedDecimal(""));
    EXPECT_EQ(0, WirefeedDecimal("x2"));
    EXPECT_EQ(12, WirefeedDecimal("12days"));
    EXPECT_EQ(-3, WirefeedDecimal("-3"));
    EXPECT_EQ(2147483647L, WirefeedDecimal("99999999999999999999"));
}

}  // namespace

// A remembered page that is already gone must not take a file whose name
// differs only in case with it; its directory is still found whatever its case.
TEST(WirefeedCleanup, RemovesRememberedPagesByTheirExactName) {
    TempDir dir;
    WriteFile(dir / "News/WFD.HTM", "not ours");
    WriteFile(dir / "News/s_id.htm", "ours");
    // On disk the directory is "News", but it is remembered in lower case. The expected message
    // repeats the path exactly as it was remembered.
    std::string lowered = dir.path() + "/news";
    WirefeedRun run;
    RememberFile(run, lowered.c_str(), "wfd.htm");
    RememberFile(run, lowered.c_str(), "s_id.htm");
    CaptureStdout capture;
    // Removal reports are printed on standard output, so they are captured and compared in full.
    RemoveRememberedFiles(run);
    std::string output = capture.Finish();
    EXPECT_EQ("Failed to remove '" + lowered + "/wfd.htm'; error is No such file or directory\n\n",
              output);
    EXPECT_TRUE(FileExists(dir / "News/WFD.HTM"));
    EXPECT_FALSE(FileExists(dir / "News/s_id.htm"));
}
