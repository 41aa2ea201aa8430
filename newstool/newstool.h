// newstool.h -- the news tool: turns a news cache into linked index pages and
// an indirect command file, runs the converter on them, and cleans up.
//
// run.cpp    the command line, "wfd.ini", the two output files, starting the
//            converter and removing every file the tool created;
// cache.cpp  one category of the cache: its filters, its category page, one
//            page per sub-category listing the news items' titles;
// feeds.cpp  a "feed" line: an RSS or Atom feed, from a file or the web,
//            becomes an index entry, a page of its items and a page per item;
// config.cpp small text helpers shared by all (pure functions).
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/common.h"
#include "fetch/fetch.h"

// The whole program; returns the exit status (255 for the usage text, a
// missing "wfd.ini", a misplaced "directory" line or an output file that
// cannot be created).
int WirefeedMain(int argc, char** argv);

// ---- The run ----
// What the command line and "wfd.ini" set, the two files being written and
// every file created: the tool's whole state, owned by WirefeedMain.
struct WirefeedRun {
    bool queryUser = false;           // "-q": ask before listing each item
    time_t startOfToday = 0;          // the last local midnight
    long dayCount = 1;                // the last "days" value
    time_t cutoffTime = 0;            // items modified before it are left out; 0 admits all
    std::string startDirectory;       // where the tool was started
    std::string cacheDirectory;       // the "directory" line's, as an absolute path
    FILE* indexFile = nullptr;        // "wfdindex.htm", open from the first output on
    FILE* indirectFile = nullptr;     // "parser.wfd", likewise
    bool documentLinePending = true;  // the indirect file's "document" line is still due
    std::vector<std::string> rememberedFiles;  // created, removed at the end
    // Lowercased filter texts; empty until a category has a filter file, and
    // kept for later categories that have none.
    std::vector<std::string> filters;
    // The directory listings every file name is looked up in.
    CommonListings listings;
};

// Remembers a created file for removal at the end: "%s/%s" of the directory
// (or, when directory is null, of the working directory) and the name.
void RememberFile(WirefeedRun& run, const char* directory, const std::string& name);
// Removes every remembered file in order of creation; reports failures.
void RemoveRememberedFiles(WirefeedRun& run);

// Creates one of the tool's pages afresh in the working directory and
// remembers it; prints "Failed to create ..." and gives nullptr on failure.
FILE* WirefeedCreatePage(WirefeedRun& run, const std::string& name);

// ---- Feeds ----
struct FeedSettings {
    FetchSettings fetch;    // limits, user agent and the cache directory ("cache")
    bool articles = false;  // "articles on": fetch each item's link too
    int feedCount = 0;      // feeds with pages so far; numbers their pages
    std::vector<std::string> articlePages;  // item pages that are fetched articles, not yet listed
};
// Reads or fetches the feed at location, writes its pages and its entry on
// the index page; a feed that fails is reported on one line and left out.
void ProcessFeed(WirefeedRun& run, FeedSettings& settings, const std::string& location,
                 const std::string& title);
// The cache directory named by a "cache" line: "~/" is the home directory,
// a relative path is taken from the start directory.
std::string WirefeedCachePath(const std::string& value, const std::string& startDirectory);

// ---- Cache scan ----
// Writes the category's index entry, its page and its sub-category pages.
// The working directory is the cache directory on entry and the category's
// directory on return (the caller changes back).
void ProcessCategory(WirefeedRun& run, const std::string& directory, const std::string& title);
// Replaces the filters with the lines of "wfd.flt" when that file exists.
void LoadFilters(CommonListings& listings, std::vector<std::string>& filters);
// Writes one sub-category: its line on the category page and its own page.
void ProcessSubCategory(WirefeedRun& run, FILE* categoryPage, const std::string& pattern,
                        const std::string& lidName);
// Asks about one title on standard input ("%s ? "); only an answer beginning
// with "y" or "Y" says yes, and the end of the input says no.
bool WirefeedUserAccepts(const std::string& title);
// Lists the titles of one news item that pass the filters and the user.
void ProcessItem(WirefeedRun& run, FILE* subCategoryPage, const std::string& itemName);

// ---- Helpers ----
// Decimal conversion of a leading optionally signed number; no digits give 0.
// Values beyond the int range are clamped to it.
long WirefeedDecimal(const std::string& text);
// Splits a category line into its directory (quotes dropped, backslashes
// turned into slashes) and its title.
void WirefeedParseCategoryLine(const std::string& line, std::string& directory,
                               std::string& title);
// The item pattern of a ".LID" file: "%c*.HTM" when its name holds "_ID.",
// else "*.HTM".
std::string WirefeedItemPattern(const std::string& lidName);
// The sub-category page of a ".LID" file: its name without directory, cut at
// the first ".", plus ".htm".
std::string WirefeedPageName(const std::string& lidName);
// The title held by one line of a news item; false when the line has no
// "<TITLE>" or "<title>".
bool WirefeedFindTitle(const std::string& line, std::string& title);
// True when the name matches the wildcard pattern ('*' any run, '?' any one
// byte), ignoring ASCII case.
bool WirefeedMatchPattern(const std::string& pattern, const std::string& name);
// The names in the working directory that match the pattern, in byte order.
std::vector<std::string> WirefeedListFiles(const std::string& pattern);
