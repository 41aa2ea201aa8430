// The shared helpers: names found ignoring case component by component, the
// working directory, and text read in pieces the way a text-mode read works.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/common.h"
#include "tests/test_util.h"

namespace {

// Runs the body with the working directory set to dir, then goes back; the
// listings, read in another working directory, are forgotten both times.
class InDirectory {
public:
    InDirectory(CommonListings& listings, const std::string& dir)
        : listings_(listings), saved_(CommonWorkingDirectory()) {
        EXPECT_EQ(0, ::chdir(dir.c_str()));
        CommonForgetListings(listings_);
    }
    ~InDirectory() {
        EXPECT_EQ(0, ::chdir(saved_.c_str()));
        CommonForgetListings(listings_);
    }

private:
    CommonListings& listings_;
    std::string saved_;
};

std::vector<std::string> Pieces(const std::string& bytes, size_t maxChars = 999) {
    TempDir dir;
    WriteFile(dir / "t.txt", bytes);
    FILE* file = std::fopen((dir / "t.txt").c_str(), "rb");
    std::vector<std::string> pieces;
    std::string piece;
    while (CommonReadTextPiece(file, piece, maxChars)) pieces.push_back(piece);
    std::fclose(file);
    return pieces;
}

}  // namespace

TEST(CommonResolvePath, ComponentsIgnoreCase) {
    CommonListings listings;
    TempDir dir;
    WriteFile(dir / "Index.HTM", "1");
    WriteFile(dir / "index.HTM", "2");
    WriteFile(dir / "Sub/Page.htm", "3");
    WriteFile(dir / "file.txt", "4");
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        {"index.htm", "Index.HTM"},               // first in byte order
        {"index.HTM", "index.HTM"},               // the exact name wins
        {"SUB/PAGE.HTM", "Sub/Page.htm"},
        {"SUB/./PAGE.HTM", "Sub/./Page.htm"},     // '.' stays as it is
        {"sub/../INDEX.htm", "Sub/../Index.HTM"}, // so does '..'
        {"sub/", "Sub/"},                         // a trailing slash is kept
        {"sub//page.htm", "Sub//Page.htm"},
        {"FILE.TXT/x", "FILE.TXT/x"},             // a file is no directory: unresolved
        {"missing/page.htm", "missing/page.htm"},
        {"Sub/missing", "Sub/missing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dir / c.found, CommonResolvePath(listings, dir / c.asked)) << c.asked;
        InDirectory in(listings, dir.path());
        EXPECT_EQ(c.found, CommonResolvePath(listings, c.asked)) << c.asked;
        EXPECT_EQ(std::string("./") + c.found, CommonResolvePath(listings, std::string("./") + c.asked)) << c.asked;
    }
    InDirectory in(listings, dir / "Sub");
    EXPECT_EQ("../Index.HTM", CommonResolvePath(listings, "../INDEX.HTM"));
    EXPECT_EQ("", CommonResolvePath(listings, ""));
    EXPECT_EQ("/", CommonResolvePath(listings, "/"));
}

TEST(CommonResolvePath, ExistenceAndOpening) {
    CommonListings listings;
    TempDir dir;
    WriteFile(dir / "Sub/Page.htm", "page\n");
    WriteFile(dir / "file.txt", "x");
    EXPECT_TRUE(CommonPathExists(listings, dir / "SUB"));
    EXPECT_TRUE(CommonPathExists(listings, dir / "sub/"));
    EXPECT_TRUE(CommonPathExists(listings, dir / "sub/page.HTM"));
    EXPECT_FALSE(CommonPathExists(listings, dir / "file.txt/"));
    EXPECT_FALSE(CommonPathExists(listings, dir / "FILE.TXT/x"));
    EXPECT_FALSE(CommonPathExists(listings, ""));

    FILE* file = CommonOpenRead(listings, dir / "SUB/PAGE.HTM");
    ASSERT_NE(nullptr, file);
    std::fclose(file);
    errno = 0;
    EXPECT_EQ(nullptr, CommonOpenRead(listings, dir / "SUB"));
    EXPECT_EQ(EISDIR, errno);
    EXPECT_EQ(nullptr, CommonOpenRead(listings, dir / "nothing"));
    EXPECT_EQ(ENOENT, errno);
}

TEST(ChangeDirectoryTest, ResolvesCaseAndReportsFailure) {
    CommonListings listings;
    TempDir dir;
    WriteFile(dir / "Lists/x.txt", "x");
    WriteFile(dir / "file.txt", "x");
    InDirectory in(listings, dir.path());
    EXPECT_TRUE(ChangeDirectory(listings, "LISTS/"));
    EXPECT_EQ(dir / "Lists", CommonWorkingDirectory());
    EXPECT_TRUE(ChangeDirectory(listings, ".."));
    EXPECT_EQ(dir.path(), CommonWorkingDirectory());

    for (const char* path : {"file.txt", "", "nowhere"}) {
        CaptureStdout capture;
        EXPECT_FALSE(ChangeDirectory(listings, path));
        EXPECT_EQ(std::string("Failed to change directory to '") + path + "' (cwd = '" + dir.path() + "')\n",
                  capture.Finish());
        EXPECT_EQ(dir.path(), CommonWorkingDirectory());
    }
}

// Names in the working directory are looked up in the listing of the
// directory entered last, whichever way it was entered; a directory named
// with a different case is entered as it exists.
TEST(ChangeDirectoryTest, ListingsFollowTheWorkingDirectory) {
    CommonListings listings;
    TempDir dir;
    WriteFile(dir / "A/Page.htm", "a");
    WriteFile(dir / "B/PAGE.htm", "b");
    WriteFile(dir / "B/Sub/Item.HTM", "c");
    InDirectory in(listings, dir.path());
    const struct {
        std::string enter;
        const char* page;
        bool item;
    } steps[] = {
        {dir / "A", "Page.htm", false}, {"../b", "PAGE.htm", true}, {dir / "a", "Page.htm", false},
        {dir / "B/SUB/..", "PAGE.htm", true}, {"../A/", "Page.htm", false}, {dir / "B", "PAGE.htm", true},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(ChangeDirectory(listings, step.enter)) << step.enter;
        EXPECT_EQ(step.page, CommonResolvePath(listings, "page.HTM")) << step.enter;
        EXPECT_EQ(step.item, CommonPathExists(listings, "sub/item.htm")) << step.enter;
        FILE* file = CommonOpenRead(listings, "PAGE.HTM");
        ASSERT_NE(nullptr, file) << step.enter;
        std::fclose(file);
    }
}

TEST(CommonReadTextPiece, TextModeLinesOf999Characters) {
    std::string q999(999, 'q');
    const struct {
        std::string bytes;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {}},
        {"a\r\nb\rc\n", {"a\n", "b\rc\n"}},       // CR LF is LF, a lone CR stays
        {"x\r", {"x\r"}},
        {"\r\r\n", {"\r\n"}},
        {q999 + "\n", {q999, "\n"}},               // a full piece, then the line end alone
        {q999 + "\r\n", {q999, "\n"}},
        {std::string(998, 'q') + "\r\nz", {std::string(998, 'q') + "\n", "z"}},
        {std::string(1000, 'q'), {q999, "q"}},
        {std::string("ab\0cd\nef", 8), {"ab", "ef"}},  // a zero byte ends its piece
        {std::string("\0\n", 2), {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pieces, Pieces(c.bytes)) << Hex(c.bytes);
}

// The whole text read at once must be the pieces joined, each piece's line
// feed turned into the given line end: CR LF pairs across the 999-character
// mark, zero bytes near it, lone CRs at the end, and random mixtures.
TEST(CommonReadText, SameAsThePiecesJoined) {
    std::vector<std::string> inputs = {
        "", "a\r\nb\rc\n", "x\r", "\r\r\n", "\n\n", std::string(999, 'q') + "\r\n",
        std::string(998, 'q') + "\r\nz", std::string(2500, 'q'), std::string("ab\0cd\nef", 8),
        std::string("\0\n", 2), std::string(997, 'q') + std::string("\0xy\nz", 6),
        std::string(999, 'q') + std::string("\0z\nw", 5),
    };
    uint32_t seed = 7;
    for (int trial = 0; trial < 40; ++trial) {
        std::string bytes;
        static const char kAlphabet[] = {'a', '\r', '\n', '\0', ' '};
        size_t length = 500 + trial * 97;
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // mostly letters, so that pieces also fill up to the limit
            unsigned pick = (seed >> 16) % 64;
            bytes.push_back(pick < 5 ? kAlphabet[pick] : 'a');
        }
        inputs.push_back(bytes);
    }
    for (const std::string& bytes : inputs) {
        for (size_t maxChars : {size_t(999), size_t(7)}) {
            std::string expected;
            for (std::string piece : Pieces(bytes, maxChars)) {
                if (!piece.empty() && piece.back() == '\n') piece.back() = '\r';
                expected += piece;
            }
            TempDir dir;
            WriteFile(dir / "t.txt", bytes);
            FILE* file = std::fopen((dir / "t.txt").c_str(), "rb");
            std::string text = "left over";
            CommonReadText(file, text, '\r', maxChars);
            std::fclose(file);
            EXPECT_EQ(Hex(expected), Hex(text)) << Hex(bytes);
        }
    }
}

TEST(LowerCaseTest, OnlyAsciiLetters) {
    std::string text = "AZaz09@[`{\xC4\xE4";
    LowerCase(text);
    EXPECT_EQ("azaz09@[`{\xC4\xE4", text);
    char buffer[] = "MiXeD \xC0";
    LowerCase(buffer);
    EXPECT_STREQ("mixed \xC0", buffer);
}

TEST(CommonPathHelpers, OutputPathSplitAndPrefix) {
    const struct {
        const char* given;
        const char* output;
    } outputs[] = {
        {"out", "out.pdb"}, {"out.bin", "out.bin"}, {"dir\\out", "dir/out.pdb"}, {"a.b\\out", "a.b/out"},
        {"news ", "news .pdb"}, {"", ".pdb"},
    };
    for (const auto& c : outputs) EXPECT_EQ(c.output, CommonOutputPath(c.given)) << c.given;

    const struct {
        const char* path;
        bool split;
        const char* directory;
        const char* name;
    } splits[] = {
        {"a.htm", false, "", "a.htm"},
        {"docs/a.htm", true, "docs", "a.htm"},
        {"a/b/c.htm", true, "a/b", "c.htm"},
        {"/a.htm", true, "", "a.htm"},
        {"dir/", true, "dir", ""},
        {"dir\\a.htm", false, "", "dir\\a.htm"},
    };
    for (const auto& c : splits) {
        std::string directory = "old", name = "old";
        EXPECT_EQ(c.split, CommonSplitPath(c.path, directory, name)) << c.path;
        EXPECT_EQ(c.directory, directory) << c.path;
        EXPECT_EQ(c.name, name) << c.path;
    }

    EXPECT_TRUE(CommonStartsWith("compress on", "compress"));
    EXPECT_TRUE(CommonStartsWith("  on", "on", 2));
    EXPECT_FALSE(CommonStartsWith("o", "on"));
    EXPECT_FALSE(CommonStartsWith("Compress", "compress"));
    EXPECT_FALSE(CommonStartsWith("ab", "b", 3));
    EXPECT_TRUE(CommonStartsWith("ab", "", 2));
}
