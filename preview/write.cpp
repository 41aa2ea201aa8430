// write.cpp -- puts the preview on disk (the index page and one page per
// record) and lists what is wrong with a database for the check.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "preview/preview.h"

namespace {

// One page, written with a single system call where the system allows:
// the pages are many and large, and a stdio buffer would only copy them.
bool writeFile(const std::string& path, const std::string& text, std::string& why) {
    int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        why = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    int error = 0;
    for (size_t done = 0; done < text.size() && error == 0;) {
        ssize_t wrote = ::write(file, text.data() + done, text.size() - done);
        if (wrote > 0) done += static_cast<size_t>(wrote);
        else if (wrote < 0 && errno != EINTR) error = errno;
        else if (wrote == 0) error = EIO;
    }
    if (::close(file) != 0 && error == 0) error = errno;
    if (error != 0) why = "cannot write '" + path + "': " + std::strerror(error);
    return error == 0;
}

// The number of a page name this program writes ("0012.html"), or 0.
long writePageNumber(const std::string& name) {
    const std::string suffix = ".html";
    if (name.size() < 4 + suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    long number = 0;
    for (size_t i = 0; i + suffix.size() < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || i >= 6) return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// The list of the pages this program wrote into a directory, kept there so
// that a later preview removes only its own pages, never a file of the
// user's that merely has a page's name.
const char kPageList[] = ".leafview-pages";

// The page names of the list in the directory (none when there is no list).
// Only names of the form this program writes count, so a list that was
// edited cannot make it remove anything else.
std::vector<std::string> writeListedPages(const std::string& directory) {
    std::vector<std::string> names;
    std::ifstream list(directory + "/" + kPageList);
    for (std::string name; std::getline(list, name);)
        if (writePageNumber(name) > 0) names.push_back(name);
    return names;
}

bool writePageList(const std::string& directory, const std::vector<std::string>& names, std::string& why) {
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return writeFile(directory + "/" + kPageList, text, why);
}

// Removes the listed pages of an earlier preview that this one did not write.
void writeRemoveStalePages(const std::string& directory, const std::vector<std::string>& listed,
                           const std::set<std::string>& written) {
    std::error_code error;
    for (const std::string& name : listed)
        if (written.count(name) == 0) std::filesystem::remove(directory + "/" + name, error);
}

// Text of a key or link for a terminal: the handheld's characters, quoted.
std::string checkQuoted(const std::string& bytes) {
    std::string quoted(1, '\'');
    quoted += PreviewUtf8(bytes);
    quoted += '\'';
    return quoted;
}

}  // namespace

bool PreviewWrite(const PreviewDatabase& database, const std::string& directory, std::string& why) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (!std::filesystem::is_directory(directory)) {
        why = "cannot write '" + directory + "': " +
              (error ? error.message() : std::string("it is not a directory"));
        return false;
    }
    // The list names every page that may be there before any is written, so
    // that a run cut short leaves none unlisted; stale ones go at the end.
    std::vector<std::string> listed = writeListedPages(directory);
    std::set<std::string> written;
    std::vector<std::string> pages;
    for (const PreviewRecord& record : database.records) {
        pages.push_back(PreviewPageName(record.number));
        written.insert(pages.back());
    }
    std::vector<std::string> both = pages;
    for (const std::string& name : listed)
        if (written.count(name) == 0) both.push_back(name);
    if (!writePageList(directory, both, why)) return false;
    std::string page;
    for (size_t i = 0; i < database.records.size(); ++i) {
        PreviewRecordPage(database, i, page);
        if (!writeFile(directory + "/" + pages[i], page, why)) return false;
    }
    if (!writeFile(directory + "/index.html", PreviewIndexPage(database), why)) return false;
    writeRemoveStalePages(directory, listed, written);
    return writePageList(directory, pages, why);
}

long PreviewCheck(const PreviewDatabase& database) {
    long problems = 0;
    if (!database.listProblem.empty()) {
        std::printf("%s: %s\n", database.file.c_str(), database.listProblem.c_str());
        ++problems;
    }
    for (const PreviewRecord& record : database.records) {
        std::string who = "record " + std::to_string(record.number);
        if (record.document) {
            who += ' ';
            who += checkQuoted(record.key);
        }
        for (const std::string& problem : record.problems) {
            std::printf("%s: damaged: %s\n", who.c_str(), problem.c_str());
            ++problems;
        }
        for (const PreviewLink& link : record.drawing.links) {
            if (!link.partProblem.empty()) {
                std::printf("%s: link %s to %s: %s\n", who.c_str(), checkQuoted(link.text).c_str(),
                            checkQuoted(link.href).c_str(), PreviewUtf8(link.partProblem).c_str());
                ++problems;
            }
            if (link.target >= 0) continue;
            std::printf("%s: broken link %s to %s: %s\n", who.c_str(), checkQuoted(link.text).c_str(),
                        checkQuoted(link.href).c_str(), PreviewUtf8(link.problem).c_str());
            ++problems;
        }
    }
    PreviewTotals totals = PreviewCount(database);
    long damaged = totals.damaged + (database.listProblem.empty() ? 0 : 1);
    auto plural = [](long count) { return count == 1 ? "" : "s"; };
    std::printf("%s: %ld record%s, %ld link%s, %ld broken link%s, %ld damaged record%s\n", database.file.c_str(),
                totals.records, plural(totals.records), totals.links, plural(totals.links), totals.broken,
                plural(totals.broken), damaged, plural(damaged));
    if (totals.misled == 1)
        std::printf("%s: 1 link between parts leads elsewhere than it says\n", database.file.c_str());
    else if (totals.misled > 1)
        std::printf("%s: %ld links between parts lead elsewhere than they say\n", database.file.c_str(),
                    totals.misled);
    return problems;
}
