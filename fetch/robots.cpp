// robots.cpp -- a site's robots.txt, read for one agent: lines of
// "field: value" ("#" starts a comment), grouped under one or more
// "User-agent" lines; the groups that name the agent's product token apply,
// or, when none does, those for "*". A path is allowed unless the longest
// pattern that matches it disallows it ("*" matches any run of characters,
// a "$" at the end only the end of the path; an allowing pattern wins a tie).
#include <string>
#include <vector>

#include "common/common.h"
#include "fetch/fetch.h"

namespace {

std::string robotsTrim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// One "field: value" line, the field lower-cased; false for a line without one.
bool robotsLine(const std::string& raw, std::string& field, std::string& value) {
    std::string line = raw.substr(0, raw.find('#'));
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    field = robotsTrim(line.substr(0, colon));
    LowerCase(field);
    value = robotsTrim(line.substr(colon + 1));
    return !field.empty();
}

// Whether the pattern matches the start of the path (the whole of it with
// "$" at the pattern's end). Iterative, so a long pattern of stars costs no
// recursion.
bool robotsMatch(const std::string& pattern, const std::string& path) {
    std::string body = pattern;
    bool anchored = !body.empty() && body.back() == '$';
    if (anchored) body.pop_back();
    size_t p = 0, s = 0, starP = std::string::npos, starS = 0;
    while (true) {
        if (p == body.size() && (!anchored || s == path.size())) return true;
        if (p < body.size() && body[p] == '*') {
            starP = p++;
            starS = s;
        } else if (p < body.size() && s < path.size() && body[p] == path[s]) {
            ++p;
            ++s;
        } else if (starP != std::string::npos && starS < path.size()) {
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
}

}  // namespace

FetchRobots FetchRobotsRead(const std::string& text, const std::string& agent) {
    std::string token = agent;
    LowerCase(token);
    std::vector<FetchRobotRule> mine, anyone;
    bool inAgents = false;           // the last field line was a User-agent
    bool forMe = false, forAnyone = false;
    bool named = false;              // some group names the agent
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string field, value;
        if (robotsLine(text.substr(start, end - start), field, value)) {
            if (field == "user-agent") {
                if (!inAgents) forMe = forAnyone = false;
                inAgents = true;
                std::string name = value;
                LowerCase(name);
                if (name == "*") forAnyone = true;
                else if (!token.empty() && name.find(token) != std::string::npos) forMe = named = true;
            } else {
                inAgents = false;
                bool allow = field == "allow";
                if ((allow || field == "disallow") && !value.empty()) {
                    if (forMe) mine.push_back({value, allow});
                    if (forAnyone) anyone.push_back({value, allow});
                }
            }
        }
        start = end + 1;
    }
    FetchRobots robots;
    robots.rules = named ? mine : anyone;
    return robots;
}

bool FetchRobotsAllow(const FetchRobots& robots, const std::string& pathAndQuery) {
    if (robots.disallowAll) return false;
    size_t best = 0;
    bool allowed = true, matched = false;
    for (const FetchRobotRule& rule : robots.rules) {
        if (!robotsMatch(rule.pattern, pathAndQuery)) continue;
        size_t length = rule.pattern.size();
        if (!matched || length > best || (length == best && rule.allow)) {
            best = length;
            allowed = rule.allow;
            matched = true;
        }
    }
    return allowed;
}
