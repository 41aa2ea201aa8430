// input.cpp -- one named document, whatever its kind: the database is made
// with the first one (named by its title), the file is opened and handed to
// the first reader of kReaders that takes it; a file that no reader takes
// (plainly binary) is refused rather than stored as noise.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "charset/charset.h"
#include "common/common.h"
#include "converter/converter.h"
#include "converter/input.h"
#include "database/database.h"
#include "links/links.h"

namespace {

// In the order they are asked: a book is a zip, a page is any other text.
const InputReader* const kReaders[] = {&kBookReader, &kPageReader};

const InputReader* inputReaderFor(FILE* file) {
    for (const InputReader* reader : kReaders)
        if (reader->takes(file)) return reader;
    return nullptr;
}

// The title the document at path gives the database ("" for none).
std::string inputPeekTitle(ConvertRun& run, const std::string& path) {
    FILE* file = CommonOpenRead(run.listings, path);
    if (file == nullptr) return std::string();
    const InputReader* reader = inputReaderFor(file);
    std::string title = reader != nullptr ? reader->peekTitle(run.options, file) : std::string();
    std::fclose(file);
    return title;
}

// Makes the database with the first document; a database that cannot be
// made ends the run.
void inputCreateDatabase(ConvertRun& run, const DocumentRequest& request, const std::string& path) {
    // a name in UTF-8 names the database in the handheld's letters
    std::string databaseName =
        request.title != nullptr ? request.title : CharsetTitleToHandheld(request.name, run.charset);
    if (request.title == nullptr && !request.crossLinked) {
        std::string own = inputPeekTitle(run, path);
        if (!own.empty()) databaseName = own;
    }
    InputCreateDatabase(run, databaseName);
}

// Converts a document on disk: opened and handed to the first reader that
// takes it.
void inputConvert(ConvertRun& run, DocumentContext& context, const DocumentRequest& request,
                  const std::string& path) {
    if (run.database == nullptr) inputCreateDatabase(run, request, path);
    std::printf("Processing '%s' ... \n", request.name.c_str());
    std::fflush(stdout);

    FILE* file = CommonOpenRead(run.listings, path);
    if (file == nullptr) {
        int error = errno;
        std::printf("Sorry, I can't read '%s'; error is %s\n", path.c_str(), CommonErrorText(error).c_str());
        std::printf("Current directory is '%s'\n", CommonWorkingDirectory().c_str());
        return;
    }
    run.inputs.insert(CommonRealPath(CommonResolvePath(run.listings, path)));
    const InputReader* reader = inputReaderFor(file);
    if (reader != nullptr)
        reader->convert(run, context, file, path, request);
    else
        std::printf("'%s' is not an HTML document\n", path.c_str());
    std::fclose(file);
}

}  // namespace

// How far the links of the document are followed: from a named document,
// the run's depth and folder rule for files (no limit, any folder, unless
// asked for); a linked one carries its chain's.
LinkContext InputLinkContext(ConvertRun& run, const DocumentRequest& request, const std::string& path) {
    LinkContext links;
    links.directory = request.directory;
    links.referringTitle = request.referringTitle != nullptr ? request.referringTitle : run.referringTitle;
    links.maxDepth = run.options.depth;
    links.below = run.options.below == 1;
    links.depth = request.crossLinked ? request.depth : 0;
    links.root = request.crossLinked ? request.root : CrossLinkFolder(path);
    links.listings = &run.listings;
    return links;
}

void InputCreateDatabase(ConvertRun& run, const std::string& databaseName) {
    run.database = PilotDBCreate(run.options.output, "LFCV", "DATA", databaseName, 0, 0, 0);
    if (run.database == nullptr) {
        std::fflush(stdout);
        std::exit(255);
    }
}

void ProcessDocument(ConvertRun& run, const DocumentRequest& given) {
    // A title given in UTF-8 (a terminal's, a command file's) reaches the
    // records and the database in the handheld's letters.
    DocumentRequest request = given;
    std::string title;
    if (given.title != nullptr) {
        title = CharsetTitleToHandheld(given.title, run.charset);
        request.title = title.c_str();
    }
    std::string path = request.directory.empty() ? request.name : request.directory + "/" + request.name;
    // A web address is no folder of the disk: the web reader follows its
    // links by rules of its own.
    const bool web = !request.crossLinked && WebIsAddress(path);
    DocumentContext context{request.name, run.options, InputLinkContext(run, request, web ? std::string() : path)};
    if (web)
        WebConvert(run, context, path, request);
    else
        inputConvert(run, context, request, path);
    // The referring title is carried on to the next document (ConvertRun).
    run.referringTitle = context.links.referringTitle;
}
