// Pages from the web and how far links are followed: the real leafconv
// against the loopback site of tests/web_server.py (127.0.0.1, a free port,
// stopped with the test), its database read back and checked by leafview;
// --depth and --below for files; robots.txt and addresses read directly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fetch/fetch.h"
#include "tests/record_reader.h"
#include "tests/test_util.h"

namespace {

// The loopback site on a free port; stopped when the object goes away.
class WebServer : public LoopbackServer {
public:
    WebServer()
        : LoopbackServer(std::string(SOURCE_DIR) + "/tests/web_server.py",
                         std::string(TEST_DATA_DIR) + "/book/small.epub") {}
};

std::set<std::string> KeySet(const std::vector<StoredRecord>& records) {
    std::vector<std::string> keys = Keys(records);
    return std::set<std::string>(keys.begin(), keys.end());
}

const StoredRecord* RecordEnding(const std::vector<StoredRecord>& records, const std::string& tail) {
    for (const StoredRecord& record : records)
        if (record.key.size() >= tail.size() && record.key.compare(record.key.size() - tail.size(), tail.size(), tail) == 0)
            return &record;
    return nullptr;
}

// A loopback port nobody listens on: bound for a moment, then let go.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Web : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Running()); }
    RunResult Convert(const std::vector<std::string>& arguments) {
        return RunProgram(LEAFCONV_EXE, arguments, dir.path());
    }
    WebServer server;
    TempDir dir;
};

// The whole site: what is fetched, what is said about what is not, where
// each link leads, and leafview finds no broken link.
TEST_F(Web, SiteToADepth) {
    RunResult run = Convert({"--depth", "99", "-o", "site.pdb", server.Url("/site/")});
    ASSERT_EQ(0, run.status) << run.output;
    const std::string h = server.Host();
    const std::string said = run.output;
    EXPECT_TRUE(Has(said, "'" + server.Url("/site/private/secret.html") +
                              "' is not fetched: the site's robots.txt disallows it\n")) << said;
    EXPECT_TRUE(Has(said, "Sorry, I can't fetch '" + server.Url("/site/missing.html") + "': HTTP status 404\n"));
    EXPECT_TRUE(Has(said, "'" + server.Url("/site/picture.png") + "' is image/png, not a page\n"));
    EXPECT_FALSE(Has(said, "outside.html")) << "a page above the named one's folder is not fetched";
    EXPECT_FALSE(Has(said, "localhost")) << "another host is not fetched";
    EXPECT_FALSE(Has(said, "passwd"));

    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "site.pdb"));
    std::set<std::string> expected = {"Test site@@[" + h + "/site]"};
    for (const char* path : {"/site/intro", "/site/page.php?id=3&x=1", "/site/target.html", "/site/packed.html",
                             "/site/latin", "/site/chain/1", "/site/chain/2", "/site/chain/3", "/site/chain/4",
                             "/site/chain/5"})
        expected.insert("Test site::[" + h + path + "]");
    EXPECT_EQ(expected, KeySet(records));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ("Test site@@[" + h + "/site]", records.front().key);

    const std::string& index = records.front().body;
    // links are written with the record path of the page they lead to; the
    // redirected one with its final address, a fragment kept
    for (const char* path : {"/site/intro", "/site/intro#part", "/site/page.php?id=3&x=1", "/site/target.html",
                             "/site/latin", "/site/chain/1", "/site#top"})
        EXPECT_TRUE(Has(index, std::string(1, '\0') + h + path + std::string(1, '\0'))) << path;
    for (const char* lost : {"missing.html", "secret.html", "picture.png", "outside.html", "other.html", "passwd"})
        EXPECT_FALSE(Has(index, lost)) << lost;
    // the gzip-encoded page was decoded; the page whose charset is only in
    // the header was read in it (Cyrillic transliterated)
    EXPECT_TRUE(Has(RecordEnding(records, "/site/packed.html]")->body, "Packed words."));
    EXPECT_TRUE(Has(RecordEnding(records, "/site/latin]")->body, "Privet words."));

    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "site.pdb"}, dir.path());
    EXPECT_EQ(0, check.status) << check.output << check.errors;
    EXPECT_TRUE(Has(check.output, " 0 broken links")) << check.output;
}

// By default an address is the page alone; --depth counts links, for the
// chain as for any page.
TEST_F(Web, DepthCountsLinks) {
    struct Case {
        std::vector<std::string> options;
        size_t records;
    };
    const Case cases[] = {{{}, 1}, {{"--depth", "0"}, 1}, {{"--depth", "2"}, 3}, {{"--depth=4"}, 5}, {{"--depth", "9"}, 5}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(server.Url("/site/chain/1"));
        RunResult run = Convert(arguments);
        ASSERT_EQ(0, run.status) << run.output;
        std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
        EXPECT_EQ(c.records, records.size()) << (c.options.empty() ? "default" : c.options.back());
        // the link to the first page not fetched keeps only its label
        if (c.records < 5) {
            std::string last = "/site/chain/" + std::to_string(c.records + 1);
            EXPECT_FALSE(Has(ReadFile(dir / "html.pdb"), server.Host() + last)) << last;
        }
    }
}

// Each failure: one line naming the address and the reason, no database,
// exit status 1.
TEST_F(Web, FailuresAreSaidAndNothingIsWritten) {
    std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/site/";
    struct Case {
        std::string address;
        std::string line;
    };
    const Case cases[] = {
        {server.Url("/site/missing.html"), "Sorry, I can't fetch '" + server.Url("/site/missing.html") + "': HTTP status 404\n"},
        {server.Url("/site/picture.png"), "'" + server.Url("/site/picture.png") + "' is image/png, not a page\n"},
        {server.Url("/loop"), "Sorry, I can't fetch '" + server.Url("/loop") + "': Number of redirects hit maximum amount\n"},
        {server.Url("/to-file"), "Sorry, I can't fetch '" + server.Url("/to-file") + "': "},
        {server.Url("/huge"), "Sorry, I can't fetch '" + server.Url("/huge") + "': the response is larger than 10 MB\n"},
        {refused, "Sorry, I can't fetch '" + refused + "': Couldn't connect to server\n"},
    };
    for (const Case& c : cases) {
        RunResult run = Convert({c.address});
        EXPECT_EQ(1, run.status) << run.output;
        EXPECT_TRUE(Has(run.output, c.line)) << run.output;
        EXPECT_TRUE(Has(run.output, "No document was converted; 'html.pdb' was not written.\n")) << run.output;
        EXPECT_FALSE(FileExists(dir / "html.pdb"));
    }
}

// A run stops fetching at 2,000 documents and says so; the links to the
// pages not fetched keep their labels.
TEST_F(Web, RunLimit) {
    RunResult run = Convert({"--depth", "1", server.Url("/many/")});
    ASSERT_EQ(0, run.status) << run.output.substr(0, 2000);
    EXPECT_TRUE(Has(run.output, "Stopped fetching at 2000 documents; links to the pages not fetched are kept as "
                                "text.\n"));
    // Every transfer counts, a failed one too: on a busy machine the test
    // server may drop a connection now and then, and the run says so.
    size_t pages = 0, failed = 0;
    std::string others;  // every line but the pages', to show what went wrong
    for (size_t at = 0, end; at < run.output.size(); at = end + 1) {
        end = std::min(run.output.find('\n', at), run.output.size());
        std::string line = run.output.substr(at, end - at);
        if (line.rfind("Processing '", 0) == 0) ++pages;
        else others += line + "\n";
        if (line.rfind("Sorry, I can't fetch '", 0) == 0) ++failed;
    }
    EXPECT_EQ(2000u, pages + failed) << others;
    EXPECT_GT(pages, 1000u) << others;
    RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "html.pdb"}, dir.path());
    EXPECT_TRUE(Has(check.output, " 0 broken links")) << check.output;
}

// A redirect's final address is the base of the page's links, and the
// record path; a named page is fetched whatever robots.txt says.
TEST_F(Web, RedirectAndNamedPage) {
    RunResult run = Convert({"--depth", "1", server.Url("/site/moved"), server.Url("/site/private/secret.html")});
    ASSERT_EQ(0, run.status) << run.output;
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    std::set<std::string> expected = {"Target@@[" + server.Host() + "/site/target.html]",
                                      "Secret@@[" + server.Host() + "/site/private/secret.html]"};
    EXPECT_EQ(expected, KeySet(records));
    // its link back to "moved" leads to itself
    EXPECT_TRUE(Has(RecordEnding(records, "target.html]")->body, server.Host() + "/site/target.html"));
}

// A link written with letters beyond ASCII (the handheld's own and others)
// is asked for as browsers ask for it: its letters in UTF-8, percent-escaped.
TEST_F(Web, LinkWithLettersBeyondAscii) {
    RunResult run = Convert({"--depth", "1", server.Url("/site/accents")});
    ASSERT_EQ(0, run.status) << run.output;
    std::set<std::string> expected = {"Accents@@[" + server.Host() + "/site/accents]",
                                      "Accents::[" + server.Host() + "/site/caf%C3%A9.html]",
                                      "Accents::[" + server.Host() + "/site/%D0%BC%D0%B8%D1%80.html]"};
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    EXPECT_EQ(expected, KeySet(records));
    // the label is transliterated, the address it leads to is not
    const StoredRecord* accents = RecordEnding(records, "/site/accents]");
    ASSERT_NE(nullptr, accents);
    EXPECT_TRUE(Has(accents->body, "Mir")) << accents->body;
}

// A list file names addresses and sets depth and below; an EPUB address is
// a book.
TEST_F(Web, ListFileAndBook) {
    WriteFile(dir / "list.txt", "depth 1\nbelow off\ndocument " + server.Url("/site/chain/3") + " Chain\n" +
                                    "document " + server.Url("/site/book.epub") + "\n");
    RunResult run = Convert({"@list.txt"});
    ASSERT_EQ(0, run.status) << run.output;
    std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
    std::set<std::string> keys = KeySet(records);
    EXPECT_EQ(1u, keys.count("Chain@@[" + server.Host() + "/site/chain/3]"));
    EXPECT_EQ(1u, keys.count("Chain::[" + server.Host() + "/site/chain/4]"));
    EXPECT_EQ(0u, keys.count("Chain::[" + server.Host() + "/site/chain/5]"));
    EXPECT_TRUE(Has(run.output, "Book '")) << run.output;
    EXPECT_GT(records.size(), 3u);
}

// --depth and --below for files; without them a run is as it was.
TEST(Scope, FilesToADepthAndBelow) {
    TempDir dir;
    WriteFile(dir / "book/index.html", "<!DOCTYPE html><p><a href=\"a.html\">A</a> <a href=\"../other/x.html\">X</a>");
    WriteFile(dir / "book/a.html", "<!DOCTYPE html><p><a href=\"sub/b.html\">B</a>");
    WriteFile(dir / "book/sub/b.html", "<!DOCTYPE html><p><a href=\"c.html\">C</a>");
    WriteFile(dir / "book/sub/c.html", "<!DOCTYPE html><p>C");
    WriteFile(dir / "other/x.html", "<!DOCTYPE html><p>X");
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> paths;  // in the record keys
    };
    const Case cases[] = {
        {{}, {"book/index.html", "book/a.html", "book/sub/b.html", "book/sub/c.html", "other/x.html"}},
        {{"--below"}, {"book/index.html", "book/a.html", "book/sub/b.html", "book/sub/c.html"}},
        {{"--depth", "1"}, {"book/index.html", "book/a.html", "other/x.html"}},
        {{"--depth", "2", "--below"}, {"book/index.html", "book/a.html", "book/sub/b.html"}},
        {{"--depth", "0"}, {"book/index.html"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back("book/index.html");
        RunResult run = RunProgram(LEAFCONV_EXE, arguments, dir.path());
        ASSERT_EQ(0, run.status) << run.output;
        std::vector<StoredRecord> records = SplitRecords(ReadFile(dir / "html.pdb"));
        std::vector<std::string> keys = Keys(records);
        EXPECT_EQ(c.paths.size(), keys.size()) << ::testing::PrintToString(keys);
        for (const std::string& path : c.paths)
            EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return Has(key, "[" + path + "]"); }))
                << path << " in " << ::testing::PrintToString(keys);
        EXPECT_FALSE(Has(run.output, "unavailable")) << "a link not followed is not a missing file";
        RunResult check = RunProgram(LEAFVIEW_EXE, {"--check", "html.pdb"}, dir.path());
        EXPECT_TRUE(Has(check.output, " 0 broken links")) << check.output;
    }
    // the same from a list file; a bad depth is refused like a bad option
    WriteFile(dir / "list.txt", "below on\ndepth 1\ndocument book/index.html\n");
    RunResult listed = RunProgram(LEAFCONV_EXE, {"@list.txt"}, dir.path());
    EXPECT_EQ(2u, SplitRecords(ReadFile(dir / "html.pdb")).size()) << listed.output;
    RunResult bad = RunProgram(LEAFCONV_EXE, {"--depth", "x", "book/index.html"}, dir.path());
    EXPECT_EQ(255, bad.status);
    EXPECT_TRUE(Has(bad.output, "--depth takes a number of links: 0 or more\n")) << bad.output;
}

// robots.txt as read for leafconv: its own group, else "*"; the longest
// pattern decides, Allow winning a tie; "*" and "$".
TEST(Robots, Rules) {
    const std::string text =
        "# comment\nUser-agent: other\nDisallow: /\n\nUser-agent: *\nDisallow: /private/\nAllow: /private/open\n"
        "Disallow: /*.cgi$\nDisallow:\n";
    FetchRobots robots = FetchRobotsRead(text, "leafconv");
    struct Case {
        const char* path;
        bool allowed;
    } cases[] = {{"/", true}, {"/private/x", false}, {"/private/open/y", true}, {"/a/run.cgi", false},
                 {"/a/run.cgi?x", true}, {"/privat", true}};
    for (const Case& c : cases) EXPECT_EQ(c.allowed, FetchRobotsAllow(robots, c.path)) << c.path;
    FetchRobots own = FetchRobotsRead("User-agent: *\nDisallow: /\nUser-agent: LeafConv/1.0\nDisallow: /x\n", "leafconv");
    EXPECT_TRUE(FetchRobotsAllow(own, "/y"));
    EXPECT_FALSE(FetchRobotsAllow(own, "/x/1"));
    FetchRobots none;
    none.disallowAll = true;
    EXPECT_FALSE(FetchRobotsAllow(none, "/"));
}

// Addresses resolved as a browser resolves them; nothing but http(s) comes out.
TEST(Addresses, Resolve) {
    FetchAddress base;
    ASSERT_TRUE(FetchAddressRead("HTTP://Example.COM:80/docs/a/page.html?q=1#f", base));
    EXPECT_EQ("http://example.com/docs/a/page.html?q=1", base.url);
    EXPECT_EQ("80", base.port);
    struct Case {
        const char* reference;
        const char* url;  // nullptr: refused
    } cases[] = {{"b.html", "http://example.com/docs/a/b.html"},
                 {"../c", "http://example.com/docs/c"},
                 {"/root", "http://example.com/root"},
                 {"?x=2", "http://example.com/docs/a/page.html?x=2"},
                 {"//other.org/p", "http://other.org/p"},
                 {"https://s.org/", "https://s.org/"},
                 {"", "http://example.com/docs/a/page.html?q=1"},
                 {"caf%c3%a9 x.html?k=%e2%82%ac", "http://example.com/docs/a/caf%C3%A9%20x.html?k=%E2%82%AC"},
                 {"caf\xC3\xA9.html", "http://example.com/docs/a/caf%C3%A9.html"},
                 {"100%.html", "http://example.com/docs/a/100%.html"},  // a lone "%" stays, as browsers keep it
                 {"file:///etc/passwd", nullptr},
                 {"javascript:alert(1)", nullptr},
                 {"mailto:a@b.c", nullptr}};
    for (const Case& c : cases) {
        FetchAddress address;
        bool ok = FetchAddressResolve(base, c.reference, address);
        EXPECT_EQ(c.url != nullptr, ok) << c.reference;
        if (ok && c.url != nullptr) {
            EXPECT_EQ(c.url, address.url) << c.reference;
        }
    }
    FetchAddress other;
    EXPECT_FALSE(FetchAddressRead("ftp://example.com/", other));
    EXPECT_FALSE(FetchAddressRead("/local/file.html", other));
}

}  // namespace
