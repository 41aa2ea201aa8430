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

// ---- Run state ----
std::string outputPath = "html.pdb";
bool compressRecords = false;
bool renderImages = true;
DocumentProfile documentProfile = PROFILE_AUTO;
bool readerMode = false;
bool readerClassicSaid = false;
std::string homeDirectory;
PilotDB* database = nullptr;
std::string currentDocumentName = "<UNKNOWN>";
int32_t totalUncompressed = 0;
int32_t totalStored = 0;
bool anyCompressed = false;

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
// any double quotes removed) becomes the current document directory.
void runDocumentArgument(const std::string& argument, const std::string* pendingTitle) {
    SetDocumentDirectory(nullptr);
    std::string directory, name;
    if (CommonSplitPath(argument, directory, name)) {
        std::string unquoted;
        for (char c : directory)
            if (c != '"') unquoted.push_back(c);
        SetDocumentDirectory(unquoted.c_str());
    }
    ProcessDocument(name, pendingTitle != nullptr ? pendingTitle->c_str() : nullptr, nullptr, false);
}

// Converts every registered document that exists and is not converted yet,
// including those that documents converted here link to in turn.
void runCrossLinkPass() {
    SetDocumentDirectory(nullptr);
    while (CrossLink* entry = CrossLinkNextPending()) {
        SetDocumentDirectory(nullptr);
        const char* entryTitle = CrossLinkTitle(entry);
        std::string referring = entryTitle != nullptr ? entryTitle : "";
        if (entryTitle != nullptr) SetReferringTitle(referring.c_str());
        std::string path = CrossLinkPath(entry);
        ProcessDocument(path, nullptr, entryTitle != nullptr ? referring.c_str() : nullptr, true);
        CrossLinkMarkConverted(path);
        // Marking by path canonicalises it once more, which can name a
        // different entry ('a/../c.htm' becomes 'c.htm'); mark the entry taken
        // as well so that it is never offered again.
        CrossLinkMarkEntryConverted(entry);
        ChangeDirectory(homeDirectory);
    }
}

// "-t" and "-o" given alone take the next argument as their value.
bool runTakesValue(const std::string& argument) { return argument == "-t" || argument == "-o"; }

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
        if (runTakesValue(argument)) ++i;
    }
    return false;
}

// Writes the database and returns the exit status. A run that stored no
// record writes nothing (an existing file stays as it was); a run that named
// no document has no database at all, which the write step reports.
int runWriteDatabase() {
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
    homeDirectory = CommonWorkingDirectory();
    std::fputs("\nQuillpage version 1.27 (32-bit) by Arno Quist\n", stdout);
    std::fputs("Compression courtesy of Lise Marrow & Tobe Hallam\n\n", stdout);
    if (argc < 2) {
        runPrintUsage();
        std::fflush(stdout);
        return kExitFailure;
    }

    bool havePendingTitle = false;
    std::string pendingTitle;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.compare(0, 2, "-c") == 0) {
            compressRecords = true;
        } else if (argument.compare(0, 2, "-t") == 0) {
            if (argument.size() > 2) {
                pendingTitle = argument.substr(2);
                havePendingTitle = true;
            } else if (runTakesValue(argument) && i + 1 < argc) {
                pendingTitle = argv[++i];
                havePendingTitle = true;
            } else {
                std::fputs("Title missing for -t flag\n", stdout);
            }
        } else if (argument.compare(0, 2, "-i") == 0) {
            renderImages = !renderImages;
        } else if (argument.compare(0, 2, "-o") == 0) {
            if (argument.size() > 2) {
                outputPath = argument.substr(2);
            } else if (runTakesValue(argument) && i + 1 < argc) {
                outputPath = CommonOutputPath(argv[++i]);
            } else {
                std::fputs("Output file path missing for -o flag\n", stdout);
            }
            CommonForwardSlashes(outputPath);
        } else if (argument == "--modern" || argument == "--classic" || argument == "--auto") {
            documentProfile = argument == "--modern" ? PROFILE_MODERN
                              : argument == "--classic" ? PROFILE_CLASSIC
                                                        : PROFILE_AUTO;
        } else if (argument == "--reader" || argument == "--no-reader") {
            readerMode = argument == "--reader";
        } else if (!argument.empty() && argument[0] == '@') {
            ReadIndirectFile(argument.substr(1), homeDirectory);
        } else {
            runDocumentArgument(argument, havePendingTitle ? &pendingTitle : nullptr);
            havePendingTitle = false;
        }
    }

    runCrossLinkPass();
    RecordsStoreAll();

    std::fputs("\r", stdout);
    std::fflush(stdout);
    ChangeDirectory(homeDirectory);
    int status = runWriteDatabase();
    std::printf("Total uncompressed size   = %ld bytes\n", static_cast<long>(totalUncompressed));
    if (anyCompressed) std::printf("Compressed + uncompressed = %ld bytes\n", static_cast<long>(totalStored));
    std::fflush(stdout);
    return status;
}
