// options.cpp -- the settings that apply to the documents that follow, read
// by one parser whether they stand on the command line ("-c", "--modern") or
// in an indirect command file ("compress on", "profile modern"). Each setting
// is one row of kSettings: its keyword and how its value sets it; a flag of
// the command line is read as the keyword and value it stands for.
#include <cstdio>
#include <string>

#include "common/common.h"
#include "converter/converter.h"

namespace {

// "on" begins the value ("on", "only"); anything else is off.
bool optionsOn(const std::string& value) { return CommonStartsWith(value, "on"); }

bool optionsCompress(ConvertOptions& options, const std::string& value, OptionSource) {
    options.compress = optionsOn(value);
    return true;
}

bool optionsImages(ConvertOptions& options, const std::string& value, OptionSource) {
    options.images = optionsOn(value);
    return true;
}

// "-ofile" is taken as written; "-o file" and "output file" gain ".pdb" when
// the name has no "."; a path from the command line has forward slashes, one
// from a file is announced.
bool optionsOutput(ConvertOptions& options, const std::string& value, OptionSource source) {
    options.output = source == OPTION_ATTACHED ? value : CommonOutputPath(value);
    if (source == OPTION_KEYWORD)
        std::printf("Output file is \"%s\"\n", options.output.c_str());
    else
        CommonForwardSlashes(options.output);
    return true;
}

bool optionsProfile(ConvertOptions& options, const std::string& value, OptionSource) {
    if (CommonStartsWith(value, "modern")) options.profile = PROFILE_MODERN;
    else if (CommonStartsWith(value, "classic")) options.profile = PROFILE_CLASSIC;
    else if (CommonStartsWith(value, "auto")) options.profile = PROFILE_AUTO;
    else return false;
    return true;
}

bool optionsReader(ConvertOptions& options, const std::string& value, OptionSource) {
    options.reader = optionsOn(value);
    return true;
}

// "depth N": a number of links, 0 or more.
bool optionsDepth(ConvertOptions& options, const std::string& value, OptionSource) {
    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos) return false;
    options.depth = std::stoi(value);
    return true;
}

bool optionsBelow(ConvertOptions& options, const std::string& value, OptionSource) {
    options.below = optionsOn(value) ? 1 : 0;
    return true;
}

struct OptionSetting {
    const char* keyword;
    bool (*set)(ConvertOptions& options, const std::string& value, OptionSource source);
};

// In the order an indirect file's line is matched against them.
const OptionSetting kSettings[] = {
    {"images", optionsImages}, {"compress", optionsCompress}, {"output", optionsOutput},
    {"profile", optionsProfile}, {"reader", optionsReader}, {"depth", optionsDepth}, {"below", optionsBelow},
};

// "-t": the title of the next document.
void optionsTitle(ConvertOptions& options, int argc, char** argv, int& i) {
    std::string argument = argv[i];
    if (argument.size() > 2) {
        options.title = argument.substr(2);
    } else if (OptionsTakesValue(argument) && i + 1 < argc) {
        options.title = argv[++i];
    } else {
        std::fputs(OptionsValueMissing(argc, argv, i), stdout);
        return;
    }
    options.haveTitle = true;
}

// "-o": the database file, attached or as the next argument.
void optionsOutputFlag(ConvertOptions& options, int argc, char** argv, int& i) {
    std::string argument = argv[i];
    if (argument.size() > 2) {
        OptionsSet(options, "output", argument.substr(2), OPTION_ATTACHED);
    } else if (OptionsTakesValue(argument) && i + 1 < argc) {
        OptionsSet(options, "output", argv[++i], OPTION_ARGUMENT);
    } else {
        std::fputs(OptionsValueMissing(argc, argv, i), stdout);
        CommonForwardSlashes(options.output);
    }
}

}  // namespace

bool OptionsSet(ConvertOptions& options, const std::string& keyword, const std::string& value,
                OptionSource source) {
    for (const OptionSetting& setting : kSettings)
        if (keyword == setting.keyword) return setting.set(options, value, source);
    return false;
}

bool OptionsReadKeyword(ConvertOptions& options, const std::string& line, size_t at) {
    for (const OptionSetting& setting : kSettings) {
        if (!CommonStartsWith(line, setting.keyword, at)) continue;
        std::string value = line.substr(CommonSkipBlanks(line, at + std::char_traits<char>::length(setting.keyword)));
        return setting.set(options, value, OPTION_KEYWORD);
    }
    return false;
}

bool OptionsReadArgument(ConvertOptions& options, int argc, char** argv, int& i) {
    std::string argument = argv[i];
    // -c, -i, -o and -t are known by their first two characters.
    if (argument.compare(0, 2, "-c") == 0) return OptionsSet(options, "compress", "on", OPTION_ARGUMENT);
    if (argument.compare(0, 2, "-i") == 0)
        return OptionsSet(options, "images", options.images ? "off" : "on", OPTION_ARGUMENT);
    if (argument.compare(0, 2, "-t") == 0) {
        optionsTitle(options, argc, argv, i);
        return true;
    }
    if (argument.compare(0, 2, "-o") == 0) {
        optionsOutputFlag(options, argc, argv, i);
        return true;
    }
    if (argument == "--modern" || argument == "--classic" || argument == "--auto")
        return OptionsSet(options, "profile", argument.substr(2), OPTION_ARGUMENT);
    if (argument == "--reader" || argument == "--no-reader")
        return OptionsSet(options, "reader", argument == "--reader" ? "on" : "off", OPTION_ARGUMENT);
    if (argument == "--below" || argument == "--no-below")
        return OptionsSet(options, "below", argument == "--below" ? "on" : "off", OPTION_ARGUMENT);
    if (argument == "--depth") return i + 1 < argc && OptionsSet(options, "depth", argv[++i], OPTION_ARGUMENT);
    if (CommonStartsWith(argument, "--depth=")) return OptionsSet(options, "depth", argument.substr(8), OPTION_ARGUMENT);
    return false;
}

bool OptionsTakesValue(const std::string& argument) {
    return argument == "-t" || argument == "-o" || argument == "--depth";
}

const char* OptionsValueMissing(int argc, char** argv, int i) {
    std::string argument = argv[i];
    if (argument == "--depth" || CommonStartsWith(argument, "--depth=")) {
        ConvertOptions scratch;
        std::string value = argument == "--depth" ? (i + 1 < argc ? argv[i + 1] : "") : argument.substr(8);
        if (!OptionsSet(scratch, "depth", value, OPTION_ARGUMENT))
            return "--depth takes a number of links: 0 or more\n";
        return nullptr;
    }
    if (i + 1 < argc) return nullptr;
    if (argument == "-t") return "Title missing for -t flag\n";
    if (argument == "-o") return "Output file path missing for -o flag\n";
    return nullptr;
}

bool OptionsIsUnknown(const std::string& argument) { return CommonStartsWith(argument, "--"); }
