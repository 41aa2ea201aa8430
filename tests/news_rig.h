// news_rig.h -- wirefeed run beside a stand-in converter, for the news
// tool's tests: the stand-in copies the directory of the indirect file it is
// given (pages and "parser.wfd") aside before wirefeed removes them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_util.h"

// A copy of wirefeed with a stand-in converter beside it, a working
// directory "work" to start it in, and "snap" where the stand-in copies the
// cache directory it was pointed at.
struct NewsRig {
    TempDir root;
    std::string work = root / "work";
    std::string snap = root / "snap";
    std::string program = root / "bin/wirefeed";

    // extra: shell lines the stand-in converter runs after copying the cache.
    explicit NewsRig(const std::string& extra = "") {
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(root / "bin");
        std::filesystem::copy_file(WIREFEED_EXE, program);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        std::string script = "#!/bin/sh\n"
                             "snap='" + snap + "'\n"
                             "mkdir -p \"$snap\"\n"
                             "printf '%s\\n' \"$#\" \"$@\" > \"$snap/args\"\n"
                             "pwd > \"$snap/cwd\"\n"
                             "f=\"${1#@}\"\n"
                             "cp -R \"${f%/*}/.\" \"$snap/\"\n" + extra;
        WriteFile(root / "bin/leafconv", script);
        std::filesystem::permissions(root / "bin/leafconv", std::filesystem::perms::owner_all);
    }

    RunResult Run(const std::string& ini, const std::vector<std::string>& arguments = {},
                  const std::string& input = "") {
        WriteFile(work + "/wfd.ini", ini);
        return RunProgram(program, arguments, work, input);
    }
    std::string Snap(const std::string& name) const { return ReadFile(snap + "/" + name); }
    bool ConverterRan() const { return FileExists(snap + "/args"); }
};

