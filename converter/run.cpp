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
std::string homeDirectory;
PilotDB* database = nullptr;
std::string currentDocumentName = "<UNKNOWN>";
int32_t totalUncompressed = 0;
int32_t totalStored = 0;
bool anyCompressed = false;

namespace {

const int kExitFailure = 255;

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

}  // namespace

int LeafconvMain(int argc, char** argv) {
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
            } else if (i + 1 < argc) {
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
            } else if (i + 1 < argc) {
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
    SettleFragmentLinks();

    std::fputs("\r", stdout);
    std::fflush(stdout);
    ChangeDirectory(homeDirectory);
    PilotDBWriteAndFree(database);
    database = nullptr;
    std::printf("Total uncompressed size   = %ld bytes\n", static_cast<long>(totalUncompressed));
    if (anyCompressed) std::printf("Compressed + uncompressed = %ld bytes\n", static_cast<long>(totalStored));
    std::fflush(stdout);
    return 0;
}
