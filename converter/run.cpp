// run.cpp -- the converter's command line and run.
//
// Arguments are taken strictly from left to right: options change the run
// state from where they stand, "@file" reads an indirect command file, and
// anything else is a document converted at once. Afterwards every available
// document the converted ones link to is converted (the cross-link pass),
// links to named places in documents stored as parts are pointed at their
// parts, the database is written and the size totals are printed.
#include <cstdio>
#include <string>

#include "common/common.h"
#include "converter/converter.h"
#include "database/database.h"
#include "links/links.h"

namespace {

const int kExitFailure = 255;
// A run whose work was lost: no document stored, or a database not written.
const int kExitNothingWritten = 1;

const char kHelp[] =
    "Usage: leafconv [options] <HTML file> ... [@<list file>] ...\n"
    "\n"
    "Converts HTML documents, and the local documents they link to, into one\n"
    "Pilot database file. Arguments are taken from left to right: an option\n"
    "applies to the documents that follow it, any other argument is a document\n"
    "converted at once.\n"
    "\n"
    "  -c                   compress the records (bodies of at most 15000 bytes)\n"
    "  -i                   switch image labels off (given again: on again)\n"
    "  -o <file>, -o<file>  the database file to write (default html.pdb); after\n"
    "                       -o <file>, \".pdb\" is added when the name has no \".\"\n"
    "  -t <title>, -t<title>\n"
    "                       the title of the next document only\n"
    "  --modern             read the documents that follow as a browser reads them\n"
    "  --classic            read them as pages of the handheld's own era\n"
    "  --auto               choose by each page's doctype and markup (the default)\n"
    "  --reader             keep only the article of the pages that follow (read\n"
    "                       the modern way unless --classic is given)\n"
    "  --no-reader          keep the whole page (the default)\n"
    "  @<file>              read settings and documents from an indirect command file\n"
    "  -h, --help           show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "-c, -i, -o and -t are known by their first two characters (-cx is -c).\n"
    "\n"
    "An indirect command file holds one command a line; blank lines and lines\n"
    "beginning with # or ; are ignored:\n"
    "  images on|off        show image labels or not\n"
    "  compress on|off      compress the records or not\n"
    "  output <file>        the database file (\".pdb\" added when it has no \".\")\n"
    "  profile modern|classic|auto\n"
    "                       how the documents that follow are read\n"
    "  reader on|off        keep only the article of modern pages, or the whole page\n"
    "  document <file> [<title>]\n"
    "                       convert a document (quote a path that holds blanks)\n"
    "\n"
    "Exit status: 0 when the database was written (documents that could not be\n"
    "read are reported and skipped) or when no document was named; 1 when no\n"
    "document was converted or the database could not be written, and then no\n"
    "file is changed; 255 for the usage text or when the database cannot be made.\n";

void runPrintUsage() {
    static const char* const lines[] = {
        "\n",
        ("Usage: parser [-o <output file>] [-c] [-t <title>] <HTML file>\n"
         "              [<HTML file> ...]\n\n"),
        "where \"-c\" turns compression on, \"-t\" specifies a title for\n",
        "the document, and \"-o\" defines where the output will go.\n\n",
        "You can also use the syntax \"@file\" to have the document list\n",
        "read from a file.  In that case, the syntax of the file is ...\n\n",
        "        compress off | on\n",
        "        output <output file path>\n",
        "        document <file path> [<title>]\n\n",
        "Blank lines and those beginning with '#' are ignored.\n\n",
        "Note that if no title is specified for a document then the file\n",
        "path is used.\n\n",
    };
    for (const char* line : lines) std::fputs(line, stdout);
}

// A document argument: a directory part (before the last forward slash, with
// any double quotes removed) is the directory it is named in.
void runDocumentArgument(ConvertRun& run, const std::string& argument) {
    DocumentRequest request;
    std::string directory;
    if (CommonSplitPath(argument, directory, request.name)) {
        for (char c : directory)
            if (c != '"') request.directory.push_back(c);
    }
    if (run.options.haveTitle) request.title = run.options.title.c_str();
    ProcessDocument(run, request);
    run.options.haveTitle = false;
}

// Converts every registered document that exists and is not converted yet,
// including those that documents converted here link to in turn.
void runCrossLinkPass(ConvertRun& run) {
    while (CrossLink* entry = CrossLinkNextPending(run.links)) {
        const char* entryTitle = CrossLinkTitle(entry);
        std::string referring = entryTitle != nullptr ? entryTitle : "";
        std::string path = CrossLinkPath(entry);
        DocumentRequest request;
        request.name = path;
        request.referringTitle = entryTitle != nullptr ? referring.c_str() : nullptr;
        request.crossLinked = true;
        ProcessDocument(run, request);
        CrossLinkMarkConverted(run.links, path);
        // Marking by path canonicalises it once more, which can name a
        // different entry ('a/../c.htm' becomes 'c.htm'); mark the entry taken
        // as well so that it is never offered again.
        CrossLinkMarkEntryConverted(entry);
        ChangeDirectory(run.home);
    }
}

// "-h", "--help" or "--version" where an option may stand: the help or the
// version is printed and the run ends before anything is converted. Returns
// whether one was found.
bool runHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (argument == "--version") {
            std::printf("leafconv %s\n", CommonPackageVersion());
            return true;
        }
        if (OptionsTakesValue(argument)) ++i;
    }
    return false;
}

// Writes the database and returns the exit status. A run that stored no
// record writes nothing (an existing file stays as it was); a run that named
// no document has no database at all, which the write step reports.
int runWriteDatabase(PilotDB*& database) {
    if (database != nullptr && database->firstRecord == nullptr) {
        std::printf("No document was converted; '%s' was not written.\n", database->path.c_str());
        PilotDBFree(database);
        database = nullptr;
        return kExitNothingWritten;
    }
    if (database == nullptr) {
        PilotDBWriteAndFree(database);
        return 0;
    }
    bool written = PilotDBWriteAndFree(database);
    if (!written) PilotDBFree(database);
    database = nullptr;
    return written ? 0 : kExitNothingWritten;
}

}  // namespace

int LeafconvMain(int argc, char** argv) {
    if (runHelpOrVersion(argc, argv)) {
        std::fflush(stdout);
        return 0;
    }
    std::string home = CommonWorkingDirectory();
    std::fputs("\nQuillpage version 1.27 (32-bit) by Arno Quist\n", stdout);
    std::fputs("Compression courtesy of Lise Marrow & Tobe Hallam\n\n", stdout);
    if (argc < 2) {
        runPrintUsage();
        std::fflush(stdout);
        return kExitFailure;
    }

    ConvertRun run;
    run.home = home;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (OptionsReadArgument(run.options, argc, argv, i)) continue;
        if (!argument.empty() && argument[0] == '@') {
            ReadIndirectFile(run, argument.substr(1));
        } else {
            runDocumentArgument(run, argument);
        }
    }

    runCrossLinkPass(run);
    RecordsStoreAll(run);

    std::fputs("\r", stdout);
    std::fflush(stdout);
    ChangeDirectory(run.home);
    int status = runWriteDatabase(run.database);
    std::printf("Total uncompressed size   = %ld bytes\n", static_cast<long>(run.totalUncompressed));
    if (run.anyCompressed) std::printf("Compressed + uncompressed = %ld bytes\n", static_cast<long>(run.totalStored));
    std::fflush(stdout);
    return status;
}
