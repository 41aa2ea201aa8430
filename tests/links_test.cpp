// Link registry: canonical references, the word list, registration,
// availability messages, the registry limit and the pending order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/common.h"
#include "links/links.h"
#include "tests/test_util.h"

namespace {

// Runs each test inside a fresh temporary directory with an empty registry,
// registering from a document context with no directory and no title.
class LinksTest : public ::testing::Test {
protected:
    // Moves into the temporary directory before any registration, because links are checked for on
    // disk relative to the working directory. The previous directory is saved so that TearDown can
    // return to it. The registry is reset so that no entry carries over between tests.
    void SetUp() override {
        saved_ = CommonWorkingDirectory();
        ASSERT_EQ(0, ::chdir(dir_.path().c_str()));
        CrossLinkReset(registry);
        context.listings = &listings;
    }
    // Returns to the saved directory before the fixture's members, including the temporary
    // directory, are destroyed, so later tests do not run inside it.
    void TearDown() override {
        CrossLinkReset(registry);
        ASSERT_EQ(0, ::chdir(saved_.c_str()));
    }
    // Builds the expected "Current directory is ..." line that follows every unavailability
    // report.
    std::string Cwd() { return CommonWorkingDirectory(); }

    TempDir dir_;
    std::string saved_;
    LinkRegistry registry;
    CommonListings listings;
    LinkContext context;
};

// Works on a copy and returns it, because MakeCanonical rewrites its argument in place.
std::string Canonical(const std::string& reference) {
    std::string text = reference;
    MakeCanonical(text);
    return text;
}

}  // namespace

// The rows show the rules. Case is lowered. A "#" fragment is dropped, so "#top" gives "". Quotes
// are stripped. A leading "file:" is removed in any case, but not one that appears later in the
// path. Only one name-and-".." pair is cancelled per call: "a/b/c/../../../d" keeps two of its
// three. Leading ".." segments stay. A single trailing slash goes. Byte \xC4 passes unchanged
// while "Z" becomes "z".
TEST(MakeCanonicalTest, Table) {
    const struct {
        const char* reference;
        const char* canonical;
    } cases[] = {
        {"Docs/Index.HTML#top", "docs/index.html"},
        {"file:a/b/../c.htm", "a/c.htm"},
        {"'Page.htm'", "page.htm"},
        {"a/b/../../c", "a/../c"},
        {"../../a", "../../a"},
        {"x/..", ""},
        {"a/b/..", "a/"},
        {"a//b", "a//b"},
        {"/a", "/a"},
        {"a/", "a"},
        {"./a", "./a"},
        {"dir\\Page.htm", "dir\\page.htm"},
        {"", ""},
        {"\"My Docs\"/A.htm", "my docs/a.htm"},
        {"FILE:x.htm", "x.htm"},
        {"a/file:b", "a/file:b"},
        {"#top", ""},
        {"\xC4Z.htm", "\xC4z.htm"},
        {"a/b/c/../../../d", "a/b/../../d"},
    };
    // Streams the failing input, since the expected value alone does not identify the row.
    for (const auto& c : cases) EXPECT_EQ(c.canonical, Canonical(c.reference)) << c.reference;
}

// A second pass cancels the pair the first one left. So a stored path like "a/../c" is not a fixed
// point, and the later registry tests depend on this.
TEST(MakeCanonicalTest, IsNotIdempotent) {
    EXPECT_EQ("a/../c", Canonical("a/b/../../c"));
    EXPECT_EQ("c", Canonical(Canonical("a/b/../../c")));
}

// 9999 bytes is the longest reference accepted, and it is lowered. At 10000 bytes the text is left
// untouched and one message is printed. Only one message appears for both calls, which shows the
// 9999-byte case prints nothing.
TEST(MakeCanonicalTest, TooLongReferenceStaysAsItWas) {
    std::string longest(9999, 'A');
    CaptureStdout capture;
    std::string tooLong(10000, 'A');
    std::string text = tooLong;
    MakeCanonical(text);
    MakeCanonical(longest);
    EXPECT_EQ("MakeCanonical() -- reference is longer than 10000 bytes!\n", capture.Finish());
    EXPECT_EQ(tooLong, text);
    EXPECT_EQ(std::string(9999, 'a'), longest);
}

// Splitting on "/" gives "/a//b/" as "", "a", "", "b". The leading slash and the doubled slash
// each yield an empty word, and the trailing slash yields none. After FreePathWords the list reads
// as empty.
TEST(SplitIntoWordsTest, WordsAndLimit) {
    PathWords list;
    SplitIntoWords(list, "/a//b/");
    std::vector<std::string> words;
    for (const char* w = FirstPathWord(list); w != nullptr; w = NextPathWord(list)) words.push_back(w);
    EXPECT_EQ((std::vector<std::string>{"", "a", "", "b"}), words);
    FreePathWords(list);
    EXPECT_EQ(nullptr, FirstPathWord(list));

    // 1001 "w/" pieces make 1001 words. The list keeps the first 1000 and reports the overflow on
    // a fresh line. Exactly 1000 words prints nothing.
    std::string many;
    for (int i = 0; i < 1001; ++i) many += "w/";
    CaptureStdout capture;
    SplitIntoWords(list, many);
    EXPECT_EQ("\nSplitIntoWords() -- number of words exceeds 1000!\n", capture.Finish());
    int count = 0;
    for (const char* w = FirstPathWord(list); w != nullptr; w = NextPathWord(list)) ++count;
    EXPECT_EQ(1000, count);
    FreePathWords(list);

    std::string exactly;
    for (int i = 0; i < 1000; ++i) exactly += "w/";
    CaptureStdout quiet;
    SplitIntoWords(list, exactly);
    EXPECT_EQ("", quiet.Finish());
    FreePathWords(list);
}

// Only ftp, http, https, mailto and news count, in any case, and each needs its colon directly
// after the name. A leading blank makes the reference local, and so does "file:".
TEST(IsExternalReferenceTest, Schemes) {
    for (const char* external : {"ftp:x", "HTTP://a", "Mailto:me", "news:alt", "http:", "https://a", "HTTPS:x"})
        EXPECT_TRUE(IsExternalReference(external)) << external;
    for (const char* local : {"a.htm", "htt", "http", "https", "file:a.htm", " http:x", " https:x", ""})
        EXPECT_FALSE(IsExternalReference(local)) << local;
}

// A scheme needs a name that starts with a letter, which "c++" satisfies, followed by a colon.
// "file:" is excluded, as is a colon after a slash.
TEST(ModernReferenceTest, SchemePageAndDotSegments) {
    struct { const char* reference; bool scheme; } schemes[] = {
        {"http://x.org/a.html", true}, {"c++:x", true}, {"mailto:a@b", true}, {"file:a.html", false},
        {"FILE:a.html", false}, {"a.html", false}, {":a.html", false}, {"1x:a.html", false},
        {"dir/a:b.html", false},
    };
    for (const auto& c : schemes) EXPECT_EQ(c.scheme, ReferenceHasScheme(c.reference)) << c.reference;

    // Only .htm, .html, .xhtml or .shtml at the very end, in any case, names a page.
    struct { const char* path; bool page; } pages[] = {
        {"a.htm", true}, {"a.HTML", true}, {"x/a.xhtml", true}, {"a.shtml", true},
        {"a.html.txt", false}, {"html", false}, {"a.htmlx", false}, {"", false},
    };
    for (const auto& c : pages) EXPECT_EQ(c.page, ReferenceNamesPage(c.path)) << c.path;

    // Unlike MakeCanonical, every "./" and "dir/.." is resolved fully. ".." above a leading "/" is
    // dropped, but a relative ".." stays. Anything after "#" is left alone, and "//" is kept.
    struct { const char* path; const char* resolved; } dots[] = {
        {"./a.html", "a.html"}, {"d/../a.html", "a.html"}, {"../a.html", "../a.html"},
        {"d/e/../../../a.html#x/../y", "../a.html#x/../y"}, {"/../a.html", "/a.html"},
        {"d/./e/.//a.html", "d/e//a.html"}, {"a.html#./x", "a.html#./x"},
    };
    for (const auto& c : dots) {
        std::string path = c.path;
        ReferenceRemoveDotSegments(path);
        EXPECT_EQ(c.resolved, path) << c.path;
    }
}

// Each link is joined to context.directory and then canonicalised. For example, "../other.htm" in
// "docs/sub" gives "docs/sub/../other.htm", which becomes "docs/other.htm". The empty directory in
// the third row leaves "page.htm" as is, with its fragment dropped.
TEST_F(LinksTest, RegisteredPathsJoinTheDocumentDirectory) {
    WriteFile(dir_ / "docs/sub/page.htm", "x");
    WriteFile(dir_ / "docs/other.htm", "x");
    WriteFile(dir_ / "page.htm", "x");
    const struct {
        const char* link;
        const char* directory;
        const char* path;
    } cases[] = {
        {"Sub/Page.htm", "Docs", "docs/sub/page.htm"},
        {"../other.htm", "docs/sub", "docs/other.htm"},
        {"Page.htm#part2", nullptr, "page.htm"},
    };
    CaptureStdout capture;
    for (const auto& c : cases) {
        context.directory = c.directory != nullptr ? c.directory : "";
        EXPECT_TRUE(CrossLinkRegisterLink(registry, context, c.link)) << c.link;
        CrossLink* entry = CrossLinkFind(registry, c.path);
        ASSERT_NE(nullptr, entry) << c.link;
        EXPECT_EQ(c.path, CrossLinkPath(entry));
    }
    // Three distinct paths give three entries, and since every target exists nothing is printed.
    EXPECT_EQ(3u, CrossLinkCount(registry));
    EXPECT_EQ("", capture.Finish());
}

// External references are turned away before any lookup, even when quoted or carrying a fragment.
// MarkConverted and Store ignore them too, so no entry is made.
TEST_F(LinksTest, ExternalLinksAreNotRegistered) {
    CaptureStdout capture;
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "HTTP://example.org/a.htm"));
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "https://example.org/a.htm"));
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "\"HTTPS://example.org/b.htm#top\""));
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "mailto:someone"));
    CrossLinkMarkConverted(registry, context, "news:alt.test");
    EXPECT_EQ(nullptr, CrossLinkStore(registry, context, "ftp:x"));
    EXPECT_EQ(0u, CrossLinkCount(registry));
    EXPECT_EQ("", capture.Finish());
}

// The first registration of a missing file stores an entry and prints the two-line report. The
// second, differing only in case and fragment, reaches the same entry silently. An unavailable
// entry is never offered as pending.
TEST_F(LinksTest, MissingTargetIsReportedOnce) {
    CaptureStdout capture;
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "Missing.htm"));
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "missing.htm#x"));
    EXPECT_EQ("Cross-link 'missing.htm' is unavailable\nCurrent directory is '" + Cwd() + "'\n",
              capture.Finish());
    EXPECT_EQ(1u, CrossLinkCount(registry));
    EXPECT_EQ(nullptr, CrossLinkNextPending(registry));
}

// The disk name "Sub/Index.HTM" matches the lower-case link, so availability is found without any
// report.
TEST_F(LinksTest, AvailabilityIgnoresCase) {
    WriteFile(dir_ / "Sub/Index.HTM", "x");
    CaptureStdout capture;
    EXPECT_TRUE(CrossLinkRegisterLink(registry, context, "sub/index.htm"));
    EXPECT_EQ("", capture.Finish());
}

// A non-empty referring title is kept with the entry. An empty one leaves the title null.
TEST_F(LinksTest, ReferringTitleIsRecorded) {
    WriteFile(dir_ / "a.htm", "x");
    WriteFile(dir_ / "b.htm", "x");
    context.referringTitle = "News";
    CrossLinkRegisterLink(registry, context, "a.htm");
    context.referringTitle = "";
    CrossLinkRegisterLink(registry, context, "b.htm");
    ASSERT_NE(nullptr, CrossLinkTitle(CrossLinkFind(registry, "a.htm")));
    EXPECT_STREQ("News", CrossLinkTitle(CrossLinkFind(registry, "a.htm")));
    EXPECT_EQ(nullptr, CrossLinkTitle(CrossLinkFind(registry, "b.htm")));
}

// Pending entries come in registration order. Unavailable "a.htm" and "b.htm", which was converted
// through its upper-case spelling, are skipped.
TEST_F(LinksTest, PendingOrderSkipsConvertedAndUnavailable) {
    WriteFile(dir_ / "b.htm", "x");
    WriteFile(dir_ / "c.htm", "x");
    WriteFile(dir_ / "d.htm", "x");
    CaptureStdout capture;
    CrossLinkRegisterLink(registry, context, "a.htm");  // unavailable
    CrossLinkRegisterLink(registry, context, "b.htm");
    CrossLinkRegisterLink(registry, context, "c.htm");
    CrossLinkMarkConverted(registry, context, "B.HTM");
    // Discards the report for "a.htm", which the test does not check.
    capture.Finish();
    CrossLink* next = CrossLinkNextPending(registry);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ("c.htm", CrossLinkPath(next));
    CrossLinkMarkConverted(registry, context, "c.htm");
    EXPECT_EQ(nullptr, CrossLinkNextPending(registry));
    // A later entry is found after the earlier ones were used up, and a
    // converted document linked to again is not offered again.
    CrossLinkRegisterLink(registry, context, "c.htm");
    // "d.htm" is the first entry registered after the others were used up, yet it is still found
    // as pending.
    CrossLinkRegisterLink(registry, context, "d.htm");
    ASSERT_NE(nullptr, CrossLinkNextPending(registry));
    EXPECT_EQ("d.htm", CrossLinkPath(CrossLinkNextPending(registry)));
}

// MarkConverted ignores context.directory: "A.htm" is stored as "a.htm". That entry is available
// because the file sits in the working directory.
TEST_F(LinksTest, MarkConvertedStoresUnknownDocumentWithoutDirectory) {
    WriteFile(dir_ / "a.htm", "x");
    context.directory = "docs";
    CrossLinkMarkConverted(registry, context, "A.htm");
    CrossLink* entry = CrossLinkFind(registry, "a.htm");
    ASSERT_NE(nullptr, entry);
    EXPECT_TRUE(entry->converted);
    EXPECT_TRUE(entry->available);
    EXPECT_EQ(nullptr, CrossLinkFind(registry, "docs/a.htm"));
}

TEST_F(LinksTest, TwoLevelClimbRegistersUncancelledPath) {
    // The stored path is not canonical a second time, so marking by path
    // reaches another entry; the taken entry must be marked on its own.
    WriteFile(dir_ / "a/b/x.htm", "x");
    WriteFile(dir_ / "c.htm", "x");
    context.directory = "a/b";
    // "a/b" joined with "../../c.htm" gives "a/b/../../c.htm". Canonicalising that cancels only
    // "b/..", giving "a/../c.htm". Marking by that path canonicalises it again to "c.htm", which
    // is a different key.
    EXPECT_TRUE(CrossLinkRegisterLink(registry, context, "../../c.htm"));
    context.directory.clear();
    CrossLink* entry = CrossLinkNextPending(registry);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("a/../c.htm", CrossLinkPath(entry));
    CrossLinkMarkConverted(registry, context, CrossLinkPath(entry));
    EXPECT_FALSE(entry->converted);
    EXPECT_EQ(entry, CrossLinkNextPending(registry));
}

TEST_F(LinksTest, PathThatIsNotCanonicalTwiceIsStoredOnce) {
    // 'a/../c.htm' canonicalises once more to 'c.htm', so a lookup misses the
    // entry stored under 'a/../c.htm'; registering the link again finds it
    // all the same instead of storing the path a second time. The stored
    // path stays as it was.
    WriteFile(dir_ / "a/b/x.htm", "x");
    WriteFile(dir_ / "c.htm", "x");
    context.directory = "a/b";
    EXPECT_TRUE(CrossLinkRegisterLink(registry, context, "../../c.htm"));
    // Case and fragment differ, but the joined path canonicalises to the same "a/../c.htm", so the
    // count stays at one.
    EXPECT_TRUE(CrossLinkRegisterLink(registry, context, "../../C.HTM#top"));
    context.directory.clear();
    ASSERT_EQ(1u, CrossLinkCount(registry));
    CrossLink* entry = CrossLinkNextPending(registry);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("a/../c.htm", CrossLinkPath(entry));
    // Marking through the entry pointer skips the second canonicalisation that misses the entry.
    CrossLinkMarkEntryConverted(entry);
    EXPECT_TRUE(entry->converted);
    EXPECT_EQ(nullptr, CrossLinkNextPending(registry));
}

// The registry's 2,000 places are for pages: references to files that do
// not exist are reported, once each, and take none of them, before the
// registry is full and after.
TEST_F(LinksTest, RegistryHoldsTwoThousandPages) {
    // 2100 missing references and then 2000 existing pages fill the registry without a "Too many"
    // report. The missing ones take none of the 2000 places.
    CaptureStdout capture;
    for (int i = 0; i < 2100; ++i) CrossLinkStore(registry, context, "gone" + std::to_string(i) + ".htm");
    for (int i = 0; i < 2000; ++i) {
        WriteFile(dir_ / ("p" + std::to_string(i) + ".htm"), "x");
        CrossLinkStore(registry, context, "p" + std::to_string(i) + ".htm");
    }
    std::string filled = capture.Finish();
    EXPECT_EQ(std::string::npos, filled.find("Too many")) << filled.substr(0, 200);
    EXPECT_NE(std::string::npos, filled.find("Cross-link 'gone2099.htm' is unavailable\n"));
    CrossLink* first = CrossLinkFind(registry, "p0.htm");
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->available);
    CaptureStdout more;
    WriteFile(dir_ / "late.htm", "x");
    // The 2001st existing page is refused, and the limit message is printed once. The missing
    // "later.htm" is still reported once and stored. That makes 2100 + 2000 + 1 = 4101 entries,
    // and "late.htm" takes none, even after MarkConverted.
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "late.htm"));
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "later.htm"));
    EXPECT_FALSE(CrossLinkRegisterLink(registry, context, "later.htm"));
    CrossLinkMarkConverted(registry, context, "late.htm");
    EXPECT_EQ("\nToo many linked documents: only the first 2000 are converted, and links to the others are kept "
              "as text.\nCross-link 'later.htm' is unavailable\nCurrent directory is '" +
                  CommonWorkingDirectory() + "'\n",
              more.Finish());
    EXPECT_EQ(4101u, CrossLinkCount(registry));
    EXPECT_EQ(first, CrossLinkFind(registry, "p0.htm"));  // entries never move
    // An upper-case lookup is canonicalised to the stored lower-case path.
    EXPECT_EQ("p1999.htm", CrossLinkPath(CrossLinkFind(registry, "P1999.htm")));
}

// Twenty rounds of 2000 upper-case links register 40000 times, but they make only 2000 entries.
// "d/p0.htm" stays the same under canonicalisation, so marking by path drains the pending list.
// The whole run must finish within 10 seconds.
TEST_F(LinksTest, LookupsStayFastAtCapacity) {
    for (int i = 0; i < 2000; ++i) WriteFile(dir_ / ("d/p" + std::to_string(i) + ".htm"), "x");
    CommonForgetListings(listings);
    auto start = std::chrono::steady_clock::now();
    context.directory = "d";
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(CrossLinkRegisterLink(registry, context, "P" + std::to_string(i) + ".htm"));
    context.directory.clear();
    int converted = 0;
    while (CrossLink* entry = CrossLinkNextPending(registry)) {
        CrossLinkMarkConverted(registry, context, CrossLinkPath(entry));
        ++converted;
    }
    EXPECT_EQ(2000, converted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Each document registers from a context of its own: one registry, two
// documents in different folders under different titles. A link is joined
// to its own document's directory, and an entry keeps the title of the
// document that made it, whatever registers it again later.
TEST_F(LinksTest, EachDocumentRegistersFromItsOwnContext) {
    WriteFile(dir_ / "a/x.htm", "x");
    WriteFile(dir_ / "b/x.htm", "x");
    LinkContext first;
    first.directory = "a";
    first.referringTitle = "First";
    LinkContext second;
    second.directory = "b";
    second.referringTitle = "Second";
    EXPECT_TRUE(CrossLinkRegisterLink(registry, first, "x.htm"));
    EXPECT_TRUE(CrossLinkRegisterLink(registry, second, "x.htm"));
    // "b" joined with "../a/x.htm" canonicalises to "a/x.htm", which is the entry the first
    // context made. Its title stays "First", and the count stays two.
    EXPECT_TRUE(CrossLinkRegisterLink(registry, second, "../a/x.htm"));
    ASSERT_EQ(2u, CrossLinkCount(registry));
    EXPECT_STREQ("First", CrossLinkTitle(CrossLinkFind(registry, "a/x.htm")));
    EXPECT_STREQ("Second", CrossLinkTitle(CrossLinkFind(registry, "b/x.htm")));
    // a sealed context (a book's) never looks at the disk: silently unavailable
    LinkContext book;
    // A sealed context gives false for a path that no earlier registration made, and prints no
    // report.
    book.sealed = true;
    CaptureStdout capture;
    EXPECT_FALSE(CrossLinkRegisterLink(registry, book, "a/x2.htm"));
    EXPECT_EQ("", capture.Finish());
}
