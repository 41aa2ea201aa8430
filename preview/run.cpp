// run.cpp -- the leafview command line.
//
//   leafview [-o DIR] FILE.pdb     writes the preview into DIR (default: FILE
//                                  without ".pdb", plus "_view", beside FILE)
//                                  and prints the path of DIR/index.html
//   leafview --check FILE.pdb      writes nothing; lists each broken link and
//                                  each damaged record
//
// Exit status: 0 when done (with --check: nothing wrong), 1 when --check
// found something, 2 with one line on standard error for a usage error, a
// file that cannot be read or is not such a database, or a DIR that cannot
// be written.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/usage.h"
#include "preview/preview.h"

namespace {

const char kUsage[] = "usage: leafview [-o DIR] FILE.pdb | leafview --check FILE.pdb";

const char kHelp[] =
    "Usage: leafview [-o DIR] FILE.pdb\n"
    "       leafview --check FILE.pdb\n"
    "\n"
    "Draws every record of a database file that leafconv wrote as the handheld\n"
    "shows it: an index page and one page per record, with working links, and\n"
    "checks every link.\n"
    "\n"
    "  -o DIR       write the pages into DIR (created when missing; default: FILE\n"
    "               without \".pdb\", plus \"_view\", beside FILE) and print the path\n"
    "               of DIR/index.html. DIR keeps the list of the pages written\n"
    "               (.leafview-pages); only listed pages of an earlier preview\n"
    "               that are no longer records are removed.\n"
    "  --check      write nothing; list each broken link and each damaged record\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Exit status: 0 when done (with --check: nothing wrong); 1 when --check found\n"
    "something; 2, with one line on standard error, for a usage error, a file\n"
    "that cannot be read or is not such a database, or a DIR that cannot be\n"
    "written.\n";

int runFail(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "leafview: %s\n", message.c_str());
    return 2;
}

// FILE without a final ".pdb" (any case), plus "_view".
std::string runDefaultDirectory(const std::string& file) {
    std::string base = file;
    if (base.size() > 4) {
        std::string tail = base.substr(base.size() - 4);
        LowerCase(tail);
        if (tail == ".pdb") base.resize(base.size() - 4);
    }
    return base + "_view";
}

}  // namespace

int LeafviewMain(int argc, char** argv) {
    std::string file, directory;
    bool check = false, haveDirectory = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (CommonHelpOrVersion(argv[i], "leafview", kHelp)) return 0;
        if (argument == "--check") {
            check = true;
        } else if (argument == "-o") {
            if (i + 1 >= argc || haveDirectory) return runFail(kUsage);
            directory = argv[++i];
            haveDirectory = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return runFail("unknown option '" + argument + "'; " + kUsage);
        } else if (file.empty() && !argument.empty()) {
            file = argument;
        } else {
            return runFail(kUsage);
        }
    }
    if (file.empty() || (check && haveDirectory) || (haveDirectory && directory.empty()))
        return runFail(kUsage);

    PreviewDatabase database;
    std::string why;
    switch (PreviewLoad(file, database, why)) {
        case PREVIEW_UNREADABLE: return runFail("cannot read '" + file + "': " + why);
        case PREVIEW_NOT_A_DATABASE: return runFail("'" + file + "' is not a database of this kind: " + why);
        case PREVIEW_LOADED: break;
    }
    if (check) return PreviewCheck(database) > 0 ? 1 : 0;

    if (!haveDirectory) directory = runDefaultDirectory(file);
    if (!PreviewWrite(database, directory, why)) return runFail(why);
    std::printf("%s/index.html\n", directory.c_str());
    PreviewTotals totals = PreviewCount(database);
    long damaged = totals.damaged + (database.listProblem.empty() ? 0 : 1);
    if (totals.broken > 0 || damaged > 0)
        std::fprintf(stderr, "leafview: %ld broken link%s, %ld damaged record%s (listed on the index page)\n",
                     totals.broken, totals.broken == 1 ? "" : "s", damaged, damaged == 1 ? "" : "s");
    return 0;
}
