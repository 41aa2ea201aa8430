// run.cpp -- the news tool's command line, its configuration file "wfd.ini",
// the index page and the indirect command file it writes, starting the
// converter on them, and removing every file it created.
//
// The converter is started directly, without a command interpreter, so that
// nothing in a cache directory's name can be taken for a command.
#include <sys/types.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/usage.h"
#include "newstool/newstool.h"

namespace {

const char* const kIndexName = "wfdindex.htm";
const char* const kIndirectName = "parser.wfd";
const char* const kDefaultTitle = "PointCast News";

// What one reading of "wfd.ini" carries from line to line besides the
// tool's run state: the feeds' settings, the number of the line being
// obeyed (for messages) and the title the database is given.
struct RunConfig {
    explicit RunConfig(WirefeedRun& given) : run(given) {}
    WirefeedRun& run;
    FeedSettings feeds;
    long lineNumber = 0;
    bool lineEnded = false;  // the last piece read ended its line
    std::string databaseTitle = kDefaultTitle;
};

const char* const kUsage[] = {
    "Usage: wfd [-q]\n\n",
    "where -q means query the user before including an\n",
    "item.\n\n",
    "The title of the document created will look like\n",
    "\"PointCast: <news category>\".  Don't forget to\n",
    "put quotes around the news category!\n\n",
    "If there is a file called \"wfd.flt\" in the current\n",
    "directory, it will be used to filter the news items.\n\n",
    "If a filter file exists, and an item contains any\n",
    "of the strings listed in it, then the item is\n",
    "considered for inclusion.  If there is no filter\n",
    "file then all items are considered.\n\n",
    "Note that if there is a filter file and the  \"-q\"\n",
    "option is specified on the command line then only\n",
    "those items that contain one of the filters will be\n",
    "passed to the user for a final decision.\n\n",
    "It may be easier to leave off the \"-q\", edit the\n",
    "file \"index.htm\" that is produced, and then run the\n",
    "command ...\n\n",
    "  parser -t \"PointCast: <news category>\" index.htm\n\n",
    "by hand.  It's up to you :-) !!\n\n",
};

const char kHelp[] =
    "Usage: wirefeed [-q]\n"
    "\n"
    "Turns a PointCast news cache, and RSS and Atom feeds, into linked HTML pages,\n"
    "converts them with the leafconv installed beside this program (or found on\n"
    "the search path) and removes every file it created. It reads wfd.ini from\n"
    "the current directory.\n"
    "\n"
    "  -q           ask, item by item, whether to include it (y or n)\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Lines of wfd.ini (a keyword begins the line; blank lines and lines beginning\n"
    "with #, ; or // are ignored):\n"
    "  directory <path>     the cache directory; must come before every other\n"
    "                       command but days\n"
    "  compress on|off      compress the records or not\n"
    "  days <n>             from here on, only items of the last n days (since\n"
    "                       midnight n-1 days ago)\n"
    "  output <file>        the database file, in the directory wirefeed was\n"
    "                       started from unless the path is absolute (\".pdb\"\n"
    "                       added when it has no \".\")\n"
    "  title \"<text>\"       the database's title (default \"PointCast News\");\n"
    "                       before the first category or feed line\n"
    "  feed <path or URL> [\"<title>\"]\n"
    "                       a category made from an RSS or Atom feed: a file, or an\n"
    "                       http:// or https:// URL fetched now (the feed's own\n"
    "                       title when none is given)\n"
    "  articles on|off      for the feed lines that follow: also fetch each item's\n"
    "                       page and keep its article (off by default)\n"
    "  cache <directory>    where fetched feeds and articles are kept between runs\n"
    "                       (default ~/.cache/wirefeed)\n"
    "  <directory> [\"]<title>[\"]\n"
    "                       any other line: a category of the cache and its title\n"
    "\n"
    "A file wfd.flt in a category's directory lists one text a line; only items\n"
    "whose title holds one of them (in any case) are taken.\n"
    "\n"
    "Exit status: 0 when the run reached its end; 1 when the converter failed;\n"
    "255 for the usage text, a missing wfd.ini, a misplaced directory command,\n"
    "a days line without a number or an output file that cannot be created.\n";

int runUsage() {
    for (const char* piece : kUsage) std::fputs(piece, stderr);
    return 255;
}

// The user's home directory: $HOME, else the password database's entry.
std::string runHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    struct passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

// The last local midnight: now minus the local time of day.
time_t runStartOfToday() {
    time_t now = std::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local) == nullptr) return now;
    return now - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

// Closes whatever output file is still open and removes every file created
// so far; used when the run has to stop early. Returns the exit status.
int runAbandon(WirefeedRun& run) {
    if (run.indexFile != nullptr) std::fclose(run.indexFile);
    if (run.indirectFile != nullptr) std::fclose(run.indirectFile);
    run.indexFile = run.indirectFile = nullptr;
    RemoveRememberedFiles(run);
    return 255;
}

// Opens the index page and the indirect file the first time output is due.
// False when one of them cannot be created.
bool OpenOutputFiles(WirefeedRun& run) {
    if (run.indexFile != nullptr) return true;
    run.indexFile = WirefeedCreatePage(run, kIndexName);
    if (run.indexFile == nullptr) return false;
    std::fputs("<html>\n<center>\n<h1>PointCast News</h1>\n<p>\n<br>\n<center>\n", run.indexFile);
    run.indirectFile = WirefeedCreatePage(run, kIndirectName);
    return run.indirectFile != nullptr;
}

// The converter next to this program, else the one found on the search path.
std::string runConverterPath() {
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length > 0 && static_cast<size_t>(length) < buffer.size()) {
        std::string self(buffer.data(), static_cast<size_t>(length));
        size_t slash = self.rfind('/');
        if (slash != std::string::npos) {
            std::string beside = self.substr(0, slash + 1) + "leafconv";
            if (::access(beside.c_str(), X_OK) == 0) return beside;
        }
    }
    return "leafconv";
}

// Runs the converter on the indirect file with one argument and waits for it.
// False, said on a line, when it could not be started or did not succeed.
bool runConverter(const std::string& indirectPath) {
    std::string program = runConverterPath();
    std::string argument = "@" + indirectPath;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = ::fork();
    if (child == 0) {
        char* argv[] = {const_cast<char*>("leafconv"), argument.data(), nullptr};
        if (program.find('/') != std::string::npos) ::execv(program.c_str(), argv);
        else ::execvp(program.c_str(), argv);
        std::printf("Failed to start '%s'; error is %s\n", program.c_str(),
                    CommonErrorText(errno).c_str());
        std::fflush(stdout);
        ::_exit(127);
    }
    if (child < 0) {
        std::printf("Failed to start '%s'; error is %s\n", program.c_str(),
                    CommonErrorText(errno).c_str());
        return false;
    }
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (waited == child && WIFSIGNALED(status))
        std::printf("The converter failed (signal %d)\n", WTERMSIG(status));
    else
        std::printf("The converter failed (exit status %d)\n", waited == child ? WEXITSTATUS(status) : -1);
    return false;
}

// The indirect file's "document" line, once, before the first category or feed.
void runDocumentLine(const RunConfig& config) {
    WirefeedRun& run = config.run;
    if (!run.documentLinePending) return;
    std::fprintf(run.indirectFile, "document \"%s\" \"%s\"\n\n", kIndexName, config.databaseTitle.c_str());
    run.documentLinePending = false;
}

void runCategoryLine(const RunConfig& config, const std::string& line) {
    WirefeedRun& run = config.run;
    std::string directory, title;
    WirefeedParseCategoryLine(line, directory, title);
    ChangeDirectory(run.listings, run.cacheDirectory);
    runDocumentLine(config);
    ProcessCategory(run, directory, title);
    ChangeDirectory(run.listings, run.cacheDirectory);
}

// A keyword of the feed lines: the word followed by a blank, a tab or the
// end of the line, so that a category directory such as "feeds" or
// "cached" stays a category.
bool runFeedKeyword(const std::string& line, const char* word) {
    size_t length = std::strlen(word);
    return CommonStartsWith(line, word) &&
           (line.size() == length || line[length] == ' ' || line[length] == '\t');
}

void runFeedLine(RunConfig& config, const std::string& line) {
    WirefeedRun& run = config.run;
    FeedSettings& feeds = config.feeds;
    std::string location, title;
    WirefeedParseCategoryLine(line.substr(CommonSkipBlanks(line, 4)), location, title);
    ChangeDirectory(run.listings, run.cacheDirectory);
    runDocumentLine(config);
    ProcessFeed(run, feeds, location, title);
    // Fetched articles are read in reader mode, and only they.
    if (!feeds.articlePages.empty()) {
        std::fputs("reader on\n", run.indirectFile);
        for (const std::string& page : feeds.articlePages) std::fprintf(run.indirectFile, "document \"%s\"\n", page.c_str());
        std::fputs("reader off\n", run.indirectFile);
        feeds.articlePages.clear();
    }
    ChangeDirectory(run.listings, run.cacheDirectory);
}

// A "title" line: the text in double quotes (or the rest of the line).
void runTitleLine(RunConfig& config, const std::string& line) {
    std::string value = CommonTrim(line.substr(CommonSkipBlanks(line, 5)));
    if (!value.empty() && value[0] == '"') {
        size_t close = value.find('"', 1);
        value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (value.empty() || value.find('"') != std::string::npos)
        std::printf("wfd.ini line %ld: 'title' needs a text in double quotes\n", config.lineNumber);
    else if (!config.run.documentLinePending)
        std::printf("wfd.ini line %ld: 'title' must come before the first category or feed\n", config.lineNumber);
    else
        config.databaseTitle = value;
}

// The lines that read feeds ("feed", "articles", "cache") and "title".
// Returns false when the line is none of them.
bool runObeyFeedLine(RunConfig& config, const std::string& line, int& status) {
    WirefeedRun& run = config.run;
    FeedSettings& feeds = config.feeds;
    status = -1;
    if (runFeedKeyword(line, "feed")) {
        if (!OpenOutputFiles(run)) status = runAbandon(run);
        else runFeedLine(config, line);
    } else if (runFeedKeyword(line, "title")) {
        runTitleLine(config, line);
    } else if (runFeedKeyword(line, "articles")) {
        feeds.articles = CommonStartsWith(line, "on", CommonSkipBlanks(line, 8));
    } else if (runFeedKeyword(line, "cache")) {
        feeds.fetch.cacheDirectory = WirefeedCachePath(line.substr(CommonSkipBlanks(line, 5)), run.startDirectory);
    } else {
        return false;
    }
    return true;
}

// True when a "days" value is a number: empty (one day), or an optional
// sign and a digit first.
bool runDaysValueIsNumber(const std::string& value) {
    size_t at = value.empty() || (value[0] != '+' && value[0] != '-') ? 0 : 1;
    return value.empty() || (at < value.size() && value[at] >= '0' && value[at] <= '9');
}

// The database's path on an "output" line: an absolute one as it stands,
// any other in the directory the tool was started from.
std::string runOutputPath(const WirefeedRun& run, const std::string& value) {
    return value[0] == '/' ? value : run.startDirectory + "/" + value;
}

// Obeys one line of "wfd.ini" (line feed dropped, leading blanks skipped).
// Returns -1 to go on, or the exit status that ends the run.
int runObeyLine(RunConfig& config, const std::string& line) {
    WirefeedRun& run = config.run;
    if (line.empty() || line[0] == '#' || line[0] == ';' || CommonStartsWith(line, "//")) return -1;
    int feedStatus = -1;

    if (CommonStartsWith(line, "compress")) {
        if (!OpenOutputFiles(run)) return runAbandon(run);
        std::string value = line.substr(CommonSkipBlanks(line, 8));
        std::fprintf(run.indirectFile, "compress %s\n", CommonStartsWith(value, "on") ? "on" : "off");
    } else if (CommonStartsWith(line, "directory")) {
        if (run.indexFile != nullptr) {
            std::printf("You must place the \"directory\" command as the first in your "
                        "wfd.ini file.\n");
            return runAbandon(run);
        }
        // The cache directory is wherever this leaves us, as an absolute path, so
        // that returning to it works from inside a category. When the change
        // fails the run goes on in the old directory, which then holds the
        // pages and the indirect file the converter is pointed at.
        ChangeDirectory(run.listings, line.substr(CommonSkipBlanks(line, 9)));
        run.cacheDirectory = CommonWorkingDirectory();
    } else if (CommonStartsWith(line, "days")) {
        std::string value = line.substr(CommonSkipBlanks(line, 4));
        if (!runDaysValueIsNumber(value)) {
            std::printf("wfd.ini line %ld: 'days' needs a number, not '%s'\n", config.lineNumber, value.c_str());
            return runAbandon(run);
        }
        run.dayCount = WirefeedDecimal(value);
        if (run.dayCount == 0) run.dayCount = 1;
        run.cutoffTime = run.startOfToday - static_cast<time_t>(run.dayCount - 1) * 86400;
    } else if (CommonStartsWith(line, "output")) {
        std::string value = line.substr(CommonSkipBlanks(line, 6));
        if (value.empty()) {
            std::printf("Missing output file name\n");
            return -1;
        }
        if (!OpenOutputFiles(run)) return runAbandon(run);
        std::fprintf(run.indirectFile, "output %s\n", runOutputPath(run, value).c_str());
    } else if (runObeyFeedLine(config, line, feedStatus)) {
        return feedStatus;
    } else {
        if (!OpenOutputFiles(run)) return runAbandon(run);
        runCategoryLine(config, line);
    }
    return -1;
}

}  // namespace

// Only a file of exactly this name is replaced: one whose name differs in
// case is another file, the user's, and stays. Removing first (rather than
// truncating) gives a new file even where the old name was a link to
// somewhere else.
FILE* WirefeedCreatePage(WirefeedRun& run, const std::string& name) {
    if (::unlink(name.c_str()) == 0) CommonForgetListings(run.listings);
    FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr) {
        std::printf("Failed to create \"%s\"; error is %s\n", name.c_str(), CommonErrorText(errno).c_str());
        return nullptr;
    }
    CommonForgetListings(run.listings);
    RememberFile(run, nullptr, name);
    return file;
}

std::string WirefeedCachePath(const std::string& value, const std::string& start) {
    if (value == "~" || CommonStartsWith(value, "~/")) return runHomeDirectory() + value.substr(1);
    if (!value.empty() && value[0] == '/') return value;
    return start + "/" + value;
}

void RememberFile(WirefeedRun& run, const char* directory, const std::string& name) {
    std::string base = directory != nullptr ? std::string(directory) : CommonWorkingDirectory();
    run.rememberedFiles.push_back(base + "/" + name);
}

void RemoveRememberedFiles(WirefeedRun& run) {
    // Each path names a file this run created under exactly that name: its
    // directory is found as any other, but the name itself must match as
    // written, so that a file differing only in case is never removed.
    for (const std::string& path : run.rememberedFiles) {
        size_t slash = path.rfind('/');
        std::string exact = slash == std::string::npos
                                ? path
                                : CommonResolvePath(run.listings, path.substr(0, slash)) + path.substr(slash);
        if (std::remove(exact.c_str()) != 0)
            std::printf("Failed to remove '%s'; error is %s\n\n", path.c_str(),
                        CommonErrorText(errno).c_str());
    }
    run.rememberedFiles.clear();
    CommonForgetListings(run.listings);
}

namespace {

// Reads the options into the run: -1 when they are sound, else the exit
// status of the usage message printed.
int runReadArguments(WirefeedRun& run, int argc, char** argv) {
    bool leftOver = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            leftOver = true;
            continue;
        }
        if (std::strcmp(argv[i], "-q") != 0) return runUsage();
        run.queryUser = true;
    }
    run.startOfToday = runStartOfToday();
    if (leftOver) return runUsage();
    return -1;
}

// Obeys wfd.ini line by line: -1 when every line was obeyed, else the exit
// status the run ends with.
int runReadConfiguration(WirefeedRun& run) {
    FILE* ini = CommonOpenRead(run.listings, "wfd.ini");
    if (ini == nullptr) {
        std::printf("Failed to read '%s'; error is %s\n", "wfd.ini", CommonErrorText(errno).c_str());
        return 255;
    }
    run.startDirectory = run.cacheDirectory = CommonWorkingDirectory();
    RunConfig config(run);
    config.feeds.fetch = FetchDefaultSettings();
    config.feeds.fetch.cacheDirectory = runHomeDirectory() + "/.cache/wirefeed";

    std::string line;
    int status = -1;
    while (status < 0 && CommonReadTextPiece(ini, line)) {
        // a piece that ends a line (or the file) closes the line counted
        if (config.lineNumber == 0 || config.lineEnded) ++config.lineNumber;
        config.lineEnded = !line.empty() && line.back() == '\n';
        if (!line.empty() && line.back() == '\n') line.pop_back();
        status = runObeyLine(config, line.substr(CommonSkipBlanks(line, 0)));
    }
    std::fclose(ini);
    return status;
}

// Closes the pages written, runs the converter on them and removes what the
// run made: the exit status.
int runConvertAndClean(WirefeedRun& run) {
    std::fclose(run.indirectFile);
    run.indirectFile = nullptr;
    std::fputs("</center>\n</html>\n", run.indexFile);
    std::fclose(run.indexFile);
    run.indexFile = nullptr;

    std::string indirectPath = run.cacheDirectory + "/" + kIndirectName;
    std::string command = "leafconv @\"" + indirectPath + "\"";
    ChangeDirectory(run.listings, run.startDirectory);
    std::printf("Executing '%s' ...\n", command.c_str());
    bool converted = runConverter(indirectPath);

    ChangeDirectory(run.listings, run.cacheDirectory);
    RemoveRememberedFiles(run);
    return converted ? 0 : 1;
}

}  // namespace

int WirefeedMain(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (CommonHelpOrVersion(argv[i], "wirefeed", kHelp)) return 0;
    }
    std::printf("\nNewsloom version 1.17 (beta) 32-bit by Arno Quist\n\n");
    WirefeedRun run;
    int status = runReadArguments(run, argc, argv);
    if (status < 0) status = runReadConfiguration(run);
    if (status >= 0) return status;
    // Nothing was written: there is nothing to convert and nothing to remove.
    if (run.indexFile == nullptr) return 0;
    return runConvertAndClean(run);
}
