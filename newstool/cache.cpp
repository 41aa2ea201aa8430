// cache.cpp -- one category of the news cache becomes linked pages.
//
// A category is a directory. Each ".LID" file in it describes a sub-category
// (its display name lies at byte offset 16) and the ".HTM" files are the news
// items. The category gets a page "wfd.htm" listing its sub-categories, and
// each sub-category a page listing the titles of its items, newest first,
// narrowed by the cutoff time, the filters of "wfd.flt" and, with "-q", the
// user's answers.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/common.h"
#include "newstool/newstool.h"

namespace {

struct CacheItem {
    std::string name;
    time_t created;  // the modification time stands in for the creation time
};

bool cacheIsBlankLine(const std::string& line) {
    for (char c : line) {
        if (c == '\n') return true;
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

void cacheDropLineFeed(std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
}

// A title is a candidate when no filters are loaded or one occurs in it.
bool cachePassesFilters(const std::vector<std::string>& filters, const std::string& title) {
    if (filters.empty()) return true;
    std::string lowered = title;
    LowerCase(lowered);
    for (const std::string& filter : filters)
        if (lowered.find(filter) != std::string::npos) return true;
    return false;
}

// The display name of a sub-category: the zero-terminated text at offset 16.
std::string cacheDisplayName(FILE* lid) {
    std::string name;
    if (std::fseek(lid, 16, SEEK_SET) != 0) return name;
    int c;
    while (name.size() < 999 && (c = std::getc(lid)) != EOF && c != 0)
        name.push_back(static_cast<char>(c));
    return name;
}

}  // namespace

void LoadFilters(CommonListings& listings, std::vector<std::string>& filters) {
    FILE* file = CommonOpenRead(listings, "wfd.flt");
    if (file == nullptr) return;
    filters.clear();

    std::string line;
    int counted = 0;
    while (CommonReadTextPiece(file, line))
        if (!cacheIsBlankLine(line)) ++counted;

    std::rewind(file);
    while (static_cast<int>(filters.size()) < counted) {
        if (!CommonReadTextPiece(file, line)) {
            std::printf("Whoops!  There are less filters than I originally counted!\n");
            break;
        }
        if (cacheIsBlankLine(line)) continue;
        cacheDropLineFeed(line);
        LowerCase(line);
        filters.push_back(line);
    }
    std::fclose(file);

    int count = static_cast<int>(filters.size());
    if (count == 1) std::printf("There is %d filter\n\n", count);
    else std::printf("There are %d filters\n\n", count);
}

bool WirefeedUserAccepts(const std::string& title) {
    std::printf("%s ? ", title.c_str());
    std::fflush(stdout);
    std::string answer;
    if (!CommonReadTextPiece(stdin, answer)) return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void ProcessItem(WirefeedRun& run, FILE* subCategoryPage, const std::string& itemName) {
    FILE* item = CommonOpenRead(run.listings, itemName);
    if (item == nullptr) {
        std::printf("WFD: failed to read '%s'; error is %s\n", itemName.c_str(),
                    CommonErrorText(errno).c_str());
        return;
    }
    std::string line, title;
    while (CommonReadTextPiece(item, line)) {
        if (!WirefeedFindTitle(line, title)) continue;
        if (!cachePassesFilters(run.filters, title)) continue;
        if (run.queryUser && !WirefeedUserAccepts(title)) continue;
        std::fprintf(subCategoryPage, "    <li><a href=\"%s\">%s</a>\n", itemName.c_str(),
                     title.c_str());
    }
    std::fclose(item);
}

void ProcessSubCategory(WirefeedRun& run, FILE* categoryPage, const std::string& pattern,
                        const std::string& lidName) {
    FILE* lid = CommonOpenRead(run.listings, lidName);
    if (lid == nullptr) return;
    std::string displayName = cacheDisplayName(lid);
    std::fclose(lid);

    std::printf("Sub-category \"%s\" ...\n", displayName.c_str());
    std::string pageName = WirefeedPageName(lidName);
    std::fprintf(categoryPage, "<a href=\"%s\">%s</a><br>\n", pageName.c_str(),
                 displayName.c_str());

    FILE* page = std::fopen(pageName.c_str(), "w");
    RememberFile(run, nullptr, pageName);
    if (page == nullptr) return;
    CommonForgetListings(run.listings);
    std::fprintf(page, "\n<h1><center>%s</center></h1>\n\n<p>\n\n<ul>\n\n", displayName.c_str());

    std::vector<CacheItem> items;
    for (const std::string& name : WirefeedListFiles(pattern)) {
        if (name == pageName || name.compare(0, 3, "wfd") == 0) continue;
        struct stat status;
        if (::stat(name.c_str(), &status) != 0) {
            std::printf("stat(\"%s\") failed; error is %s\n", name.c_str(),
                        CommonErrorText(errno).c_str());
            continue;
        }
        // A cutoff of 0 means none: items of any time, even before 1970, pass.
        if (run.cutoffTime == 0 || status.st_mtime >= run.cutoffTime)
            items.push_back({name, status.st_mtime});
    }
    // Newest first; items of equal time keep their listing order.
    std::stable_sort(items.begin(), items.end(),
                     [](const CacheItem& a, const CacheItem& b) { return a.created > b.created; });
    for (const CacheItem& item : items) ProcessItem(run, page, item.name);

    std::fputs("\n</ul>\n\n", page);
    std::fclose(page);
}

void ProcessCategory(WirefeedRun& run, const std::string& directory, const std::string& title) {
    if (!ChangeDirectory(run.listings, directory)) {
        int error = errno;
        std::printf("Failed to change directory to '%s'; error is %s\n", directory.c_str(),
                    CommonErrorText(error).c_str());
        return;
    }
    std::printf("Category '%s\" ...\n", title.c_str());
    LoadFilters(run.listings, run.filters);

    FILE* page = std::fopen("wfd.htm", "w");
    int error = errno;
    RememberFile(run, directory.c_str(), "wfd.htm");
    if (page == nullptr) {
        std::printf("Failed to create \"%s\"; error is %s\n", "wfd.htm",
                    CommonErrorText(error).c_str());
        return;
    }
    CommonForgetListings(run.listings);
    std::fprintf(run.indexFile, "<a href=\"%s/wfd.htm\">%s</a><p>\n", directory.c_str(), title.c_str());
    std::fprintf(page, "\n<h1><center>%s</center></h1>\n\n<p>\n\n<nl>\n\n", title.c_str());

    for (const std::string& lidName : WirefeedListFiles("*.LID")) {
        // "wfd.LID" (in any case) would name its page after the category page
        // still being written here: skip it rather than lose either page.
        std::string pageName = WirefeedPageName(lidName);
        LowerCase(pageName);
        if (pageName == "wfd.htm") {
            std::printf("Skipping '%s': its page would replace the category page\n",
                        lidName.c_str());
            continue;
        }
        ProcessSubCategory(run, page, WirefeedItemPattern(lidName), lidName);
    }

    std::fputs("\n</nl>\n\n", page);
    std::fclose(page);
}
