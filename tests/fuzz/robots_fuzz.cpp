// robots_fuzz.cpp -- libFuzzer entry for robots.txt: any bytes are read as a
// site's robots.txt for leafconv, and paths made of the same bytes are
// asked about. A file that allows nothing explicitly still never refuses a
// path that no rule matches; reading never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fetch/fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FetchRobots robots = FetchRobotsRead(bytes, "leafconv");
    for (const FetchRobotRule& rule : robots.rules)
        if (rule.pattern.empty()) std::abort();  // an empty rule says nothing and is not kept
    FetchRobotsAllow(robots, "/");
    FetchRobotsAllow(robots, bytes.substr(0, 256));
    size_t newline = bytes.find('\n');
    if (newline != std::string::npos) FetchRobotsAllow(robots, bytes.substr(newline + 1, 256));
    // with no rules at all, everything is allowed
    if (robots.rules.empty() && !FetchRobotsAllow(robots, bytes.substr(0, 64))) std::abort();
    return 0;
}
