// config.cpp -- small text helpers of the news tool: blanks, numbers,
// category lines, ".LID" names, title tags and wildcard patterns.
#include <dirent.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/common.h"
#include "newstool/newstool.h"

// Parses a decimal number the way atol does: leading white space, an optional sign, then digits,
// stopping at the first non-digit, with 0 when there are none. The result is clamped to the int
// range, so "99999999999" gives INT_MAX.
long WirefeedDecimal(const std::string& text) {
    size_t at = 0;
    // The usual conversion also skips leading white space.
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Capping at INT_MAX + 1 keeps long long from overflowing on long digit runs, and still
        // lets "-2147483648" negate to exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<long>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The directory is read first; then blanks and at most one opening quote are skipped, and the
// title runs to the next quote, or to the end of the line if there is none.
void WirefeedParseCategoryLine(const std::string& line, std::string& directory,
                               std::string& title) {
    size_t at = CommonSkipBlanks(line, CommonReadQuotedPath(line, 0, directory));
    if (at < line.size() && line[at] == '"') ++at;
    at = CommonSkipBlanks(line, at);
    size_t end = line.find('"', at);
    title = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A ".LID" name containing "_ID." narrows its items to names sharing its first character:
// "A_ID.LID" gives "A*.HTM". Any other name gives every ".HTM" file.
std::string WirefeedItemPattern(const std::string& lidName) {
    if (lidName.find("_ID.") == std::string::npos || lidName.empty()) return "*.HTM";
    return std::string(1, lidName[0]) + "*.HTM";
}

// Both the directory part and everything from the first dot are dropped: "dir/news.v2.LID" gives
// "news.htm".
std::string WirefeedPageName(const std::string& lidName) {
    size_t slash = lidName.find_last_of("/\\");
    std::string page = slash == std::string::npos ? lidName : lidName.substr(slash + 1);
    size_t dot = page.find('.');
    if (dot != std::string::npos) page.resize(dot);
    return page + ".htm";
}

// Only "<TITLE>" and "<title>" are recognised, the upper-case one first. The title ends at the
// earliest newline or closing tag, or at the end of the line.
bool WirefeedFindTitle(const std::string& line, std::string& title) {
    size_t tag = line.find("<TITLE>");
    if (tag == std::string::npos) tag = line.find("<title>");
    if (tag == std::string::npos) return false;
    size_t start = tag + 7;
    size_t end = line.size();
    for (const char* stop : {"\n", "</TITLE>", "</title>"}) {
        size_t found = line.find(stop, start);
        if (found != std::string::npos) end = std::min(end, found);
    }
    title = line.substr(start, end - start);
    return true;
}

// Letters match case-insensitively and '?' matches any one character, so "a*.htm" matches
// "A12.HTM".
bool WirefeedMatchPattern(const std::string& pattern, const std::string& name) {
    // Greedy matching with one backtrack point: the last '*' seen.
    size_t p = 0, n = 0, starAt = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || CommonLowerChar(pattern[p]) == CommonLowerChar(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            // Backtracks so the last '*' absorbs one more character of the name, then retries from
            // just after that star.
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Only trailing stars may be left unmatched, so "*.HTM" does not match "x.HTML".
    return p == pattern.size();
}

// Lists the working directory, leaving out "." and ".."; a directory that cannot be opened gives
// an empty list.
std::vector<std::string> WirefeedListFiles(const std::string& pattern) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return names;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (WirefeedMatchPattern(pattern, name)) names.push_back(name);
    }
    ::closedir(dir);
    // Sorting by byte order fixes the listing order, which ProcessSubCategory's stable sort keeps
    // for items with equal times.
    std::sort(names.begin(), names.end());
    return names;
}
