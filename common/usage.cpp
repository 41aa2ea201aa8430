// usage.cpp -- "-h", "--help" and "--version", answered alike by every program.
#include "common/usage.h"

#include <cstdio>
#include <cstring>

#include "common/common.h"

bool CommonHelpOrVersion(const char* argument, const char* program, const char* help) {
    // The help text goes out through fputs, so any percent signs in it print as they are and no
    // line feed is added.
    if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
        std::fputs(help, stdout);
        return true;
    }
    if (std::strcmp(argument, "--version") == 0) {
        std::printf("%s %s\n", program, CommonPackageVersion());
        return true;
    }
    // Any other argument, including one that merely starts with "-h", prints nothing.
    return false;
}
