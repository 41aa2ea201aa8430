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
#include "common/usage.h"
#include "converter/converter.h"
#include "converter/input.h"
#include "database/database.h"
#include "links/links.h"
#include "tokenizer/tokenizer.h"

namespace {

const int kExitFailure = 255;
// A run whose work was lost: no document stored, or a database not written.
const int kExitNothingWritten = 1;

const char kHelp[] =
    "Usage: leafconv [options] <HTML file or web address> ... [@<list file>] ...\n"
    "\n"
    "Converts HTML documents, and the local documents they link to, into one\n"
    "Pilot database file. Arguments are taken from left to right: an option\n"
    "applies to the documents that follow it, any other argument is a document\n"
    "converted at once. A document that begins with http:// or https:// is\n"
    "fetched, with the pages it links to on the same site within --depth.\n"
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
    "  --depth <n>          follow links at most n links away from a named\n"
    "                       document (default: no limit for files, 0 for web\n"
    "                       addresses: the page alone)\n"
    "  --below, --no-below  follow only documents in the named document's folder\n"
    "                       or below it, or anywhere (default: off for files, on\n"
    "                       for web addresses)\n"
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
    "  depth <n>            follow links at most n links away (as --depth)\n"
    "  below on|off         follow only documents below the named one's folder\n"
    "  document <file or web address> [<title>]\n"
    "                       convert a document (quote a path that holds blanks)\n"
    "\n"
    "Exit status: 0 when the database was written (documents that could not be\n"
    "read or fetched are reported and skipped); 1 when no document was named or\n"
    "converted, when the output file is one of the files read, or when the\n"
    "database could not be written, and then no file is changed; 255 for the\n"
    "usage text, a flag missing its value or an unknown option (then nothing is\n"
    "converted), or when the database cannot be made.\n";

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
        request.depth = entry->depth;
        request.root = entry->root;
        ProcessDocument(run, request);
        // Marked as the document left the registry: at its depth, under the
        // title the run carries on from it.
        CrossLinkMarkConverted(run.links, InputLinkContext(run, request, path), path);
        // Marking by path canonicalises it once more, which can name a
        // different entry ('a/../c.htm' becomes 'c.htm'); mark the entry taken
        // as well so that it is never offered again.
        CrossLinkMarkEntryConverted(entry);
        ChangeDirectory(run.listings, run.home);
    }
}

// "-h", "--help" or "--version" where an option may stand: the help or the
// version is printed and the run ends before anything is converted. Returns
// whether one was found.
bool runHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (CommonHelpOrVersion(argv[i], "leafconv", kHelp)) return true;
        if (OptionsTakesValue(argv[i])) ++i;
    }
    return false;
}

// Looks at every argument before anything is converted: a flag missing its
// value or an unknown "--" option is reported and false returned. Otherwise
// lastDocument is the place of the last document or command file (0 when
// there is none).
bool runCheckArguments(int argc, char** argv, int& lastDocument) {
    ConvertOptions scratch;
    lastDocument = 0;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (const char* missing = OptionsValueMissing(argc, argv, i)) {
            std::fputs(missing, stdout);
            return false;
        }
        if (OptionsReadArgument(scratch, argc, argv, i)) continue;
        if (OptionsIsUnknown(argument)) {
            std::printf("Unknown option '%s'; 'leafconv --help' lists the options.\n", argument.c_str());
            return false;
        }
        lastDocument = i;
    }
    return true;
}

// An option after the last document: the output file and the title apply to
// documents named after them, and none is.
void runReportLateOption(const std::string& argument) {
    for (const char* flag : {"-o", "-t"})
        if (argument.compare(0, 2, flag) == 0) std::printf("%s after the last document has no effect\n", flag);
}

// Writes the database and returns the exit status. Nothing is written, and
// an existing file stays as it was, when no document was named, when none
// was converted, or when the output file is one of the files read.
int runWriteDatabase(ConvertRun& run) {
    PilotDB*& database = run.database;
    if (database == nullptr) {
        std::fputs("No document was named; nothing was written.\n", stdout);
        return kExitNothingWritten;
    }
    std::string refusal;
    if (database->firstRecord == nullptr) {
        refusal = "No document was converted; '" + database->path + "' was not written.\n";
    } else {
        std::string real = CommonRealPath(database->path);
        if (!real.empty() && run.inputs.count(real) != 0)
            refusal = "'" + database->path + "' is one of the files read; it was not written over. " +
                      "Name another output file with -o.\n";
    }
    if (!refusal.empty()) {
        std::fputs(refusal.c_str(), stdout);
        PilotDBFree(database);
        database = nullptr;
        return kExitNothingWritten;
    }
    bool written = PilotDBWriteAndFree(database);
    if (!written) PilotDBFree(database);
    database = nullptr;
    return written ? 0 : kExitNothingWritten;
}

}  // namespace

int LeafconvMain(int argc, char** argv, const WebLimits& limits) {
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

    int lastDocument = 0;
    if (!runCheckArguments(argc, argv, lastDocument)) {
        std::fflush(stdout);
        return kExitFailure;
    }

    ConvertRun run;
    run.home = home;
    run.web.limits = limits;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (OptionsReadArgument(run.options, argc, argv, i)) {
            if (lastDocument > 0 && i > lastDocument) runReportLateOption(argument);
            continue;
        }
        if (!argument.empty() && argument[0] == '@') {
            ReadIndirectFile(run, argument.substr(1));
        } else {
            runDocumentArgument(run, argument);
        }
    }

    runCrossLinkPass(run);
    RecordsStoreAll(run);

    std::fflush(stdout);
    ChangeDirectory(run.listings, run.home);
    int status = runWriteDatabase(run);
    if (status == 0) {
        std::printf("Total uncompressed size   = %ld bytes\n", static_cast<long>(run.totalUncompressed));
        if (run.anyCompressed)
            std::printf("Compressed + uncompressed = %ld bytes\n", static_cast<long>(run.totalStored));
        CharsetReportTotals(run.charset);
    }
    std::fflush(stdout);
    return status;
}
