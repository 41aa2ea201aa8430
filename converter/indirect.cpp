// indirect.cpp -- the indirect command file ("@file" on the command line).
//
// A text file of commands, acted on line by line as it is read:
//   images on|off      compress on|off      output <path>
//   document <path> [<title>]      profile auto|modern|classic
//   reader on|off
// Keywords are case-sensitive prefixes of the line (after leading blanks);
// lines starting with '#' or ';' are comments. Each listed document is
// converted before the next line is read.
#include <cerrno>
#include <cstdio>
#include <string>

#include "common/common.h"
#include "converter/converter.h"
#include "links/links.h"

namespace {

// "document <path> [<title>]": the path ends at the first blank outside
// double quotes (the quotes themselves are dropped); the title is the rest of
// the line, up to a closing quote when it starts with one.
void indirectDocument(ConvertRun& run, const std::string& value) {
    std::string path;
    size_t at = CommonSkipBlanks(value, CommonReadQuotedPath(value, 0, path));
    if (at < value.size() && value[at] == '"') ++at;
    size_t close = value.find('"', at);
    std::string title = value.substr(at, close == std::string::npos ? std::string::npos : close - at);

    std::fputs("\n", stdout);
    DocumentRequest request;
    CommonSplitPath(path, request.directory, request.name);
    if (!title.empty()) request.title = title.c_str();
    ProcessDocument(run, request);
    ChangeDirectory(run.listings, run.home);
}

}  // namespace

void ReadIndirectFile(ConvertRun& run, const std::string& path) {
    FILE* file = CommonOpenRead(run.listings, path);
    if (file == nullptr) {
        int error = errno;
        std::printf("Sorry, I can't read the command file '%s'; error is %s\n", path.c_str(),
                    CommonErrorText(error).c_str());
        return;
    }
    run.inputs.insert(CommonRealPath(CommonResolvePath(run.listings, path)));

    // Documents listed in the file are found relative to the file itself.
    size_t separator = path.rfind('/');
    if (separator == std::string::npos) separator = path.rfind('\\');
    if (separator != std::string::npos) {
        // A file in the root directory ("/list.txt") has the root as its
        // directory, not an empty name.
        std::string directory = separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
        if (ChangeDirectory(run.listings, directory)) run.home = CommonWorkingDirectory();
        else std::printf("Failed to change directory to '%s'\n", directory.c_str());
    }

    std::string line;
    int lineNumber = 0;
    while (CommonReadTextPiece(file, line, 999)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        size_t at = CommonSkipBlanks(line, 0);
        if (at == line.size() || line[at] == '#' || line[at] == ';') continue;

        if (CommonStartsWith(line, "document", at)) {
            indirectDocument(run, line.substr(CommonSkipBlanks(line, at + 8)));
        } else if (!OptionsReadKeyword(run.options, line, at)) {
            std::printf("Unknown command '%s' at line %d of '%s' ignored\n", line.c_str() + at, lineNumber,
                        path.c_str());
        }
    }
    std::fclose(file);
}
