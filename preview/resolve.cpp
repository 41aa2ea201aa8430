// resolve.cpp -- where each link of the preview leads. The converter writes a
// link's href joined to its document's directory, so it is relative to the
// folder the conversion ran in, as the record keys' paths are: the href's
// canonical form names the first record whose key path is that text; failing
// that, the first record whose path, canonicalised once more, equals the
// href's form canonicalised once more (the canonical form is not idempotent,
// and the converter stored some paths after a second pass). The fragment
// leads to the named anchor of that name when the target page has one.
//
// A long document is stored as parts: part 1 under the document's path, part
// k under "<path>/<k>", each with navigation links to its neighbours.
#include <string>
#include <unordered_map>

#include "links/links.h"
#include "preview/preview.h"

namespace {

// The converter handles references in 1000-byte buffers; a longer href (or
// path) cannot come from it and is not canonicalised.
const size_t kReferenceLimit = 999;

std::string resolveCanonical(const std::string& text) {
    std::string canonical = text;
    MakeCanonical(canonical);
    return canonical;
}

std::string resolveFragment(const std::string& href) {
    size_t hash = href.find('#');
    std::string fragment;
    if (hash == std::string::npos) return fragment;
    for (size_t i = hash + 1; i < href.size(); ++i)
        if (href[i] != '"' && href[i] != '\'') fragment += href[i];
    return fragment;
}

// The number k of a path "<document>/<k>" (k of 2 or more, in decimal
// without leading zeros), and the document's path; 0 for any other path.
int resolvePartNumber(const std::string& path, std::string& document) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size() || path[slash + 1] == '0' ||
        path.size() - slash - 1 > 5)
        return 0;
    int number = 0;
    for (size_t i = slash + 1; i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') return 0;
        number = number * 10 + (path[i] - '0');
    }
    document = path.substr(0, slash);
    return number >= 2 ? number : 0;
}

// The part number a navigation link's text names, or 0.
int resolveNavigationTarget(const std::string& text, int count) {
    std::string tail = " of " + std::to_string(count);
    std::string number;
    if (text.rfind("<< Part ", 0) == 0 && text.size() > 8 + tail.size() &&
        text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        number = text.substr(8, text.size() - 8 - tail.size());
    else if (text.rfind("Part ", 0) == 0 && text.size() > 5 + tail.size() + 3 &&
             text.compare(text.size() - tail.size() - 3, tail.size() + 3, tail + " >>") == 0)
        number = text.substr(5, text.size() - 5 - tail.size() - 3);
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(number);
}

// Tells which records are parts of one document: part 1 is the record of the
// path, part k the first record of "<path>/<k>", for k from 2 up to the first
// number that has no record.
void resolveParts(PreviewDatabase& database, const std::unordered_map<std::string, int>& byPath) {
    for (PreviewRecord& record : database.records) {
        record.part = record.partCount = 0;
        record.parts.clear();
    }
    for (size_t i = 0; i < database.records.size(); ++i) {
        PreviewRecord& first = database.records[i];
        if ((!first.named && !first.followed) || first.part != 0) continue;
        std::string document;
        if (resolvePartNumber(first.path, document) != 0 && byPath.count(document) != 0) continue;
        std::vector<int> parts = {static_cast<int>(i)};
        for (int k = 2;; ++k) {
            auto found = byPath.find(first.path + "/" + std::to_string(k));
            if (found == byPath.end()) break;
            parts.push_back(found->second);
        }
        if (parts.size() < 2) continue;
        for (size_t k = 0; k < parts.size(); ++k) {
            PreviewRecord& part = database.records[static_cast<size_t>(parts[k])];
            part.part = static_cast<int>(k + 1);
            part.partCount = static_cast<int>(parts.size());
        }
        first.parts = parts;
    }
}

// The part (1-based) of the document whose part 1 is first that holds the
// named anchor, or 0.
int resolvePartHolding(const PreviewDatabase& database, const PreviewRecord& first, const std::string& name) {
    for (size_t k = 0; k < first.parts.size(); ++k)
        for (const std::string& anchor : database.records[static_cast<size_t>(first.parts[k])].drawing.anchors)
            if (anchor == name) return static_cast<int>(k + 1);
    return 0;
}

// The record of part 1 of the document that record is a part of.
const PreviewRecord* resolveFirstPart(const PreviewDatabase& database, const PreviewRecord& record,
                                      const std::unordered_map<std::string, int>& byPath) {
    if (record.part == 0) return nullptr;
    if (record.part == 1) return &record;
    std::string document;
    resolvePartNumber(record.path, document);
    auto found = byPath.find(document);
    return found == byPath.end() ? nullptr : &database.records[static_cast<size_t>(found->second)];
}

void resolveCheckParts(PreviewDatabase& database, const std::unordered_map<std::string, int>& byPath) {
    for (PreviewRecord& record : database.records) {
        int forward = 0, back = 0;  // navigation links found
        for (PreviewLink& link : record.drawing.links) {
            link.partProblem.clear();
            if (link.target < 0) continue;
            const PreviewRecord& target = database.records[static_cast<size_t>(link.target)];
            // a navigation link between parts
            if (record.part != 0) {
                int named = resolveNavigationTarget(link.text, record.partCount);
                if (named != 0) {
                    (link.text.rfind("<<", 0) == 0 ? back : forward) = named;
                    const PreviewRecord* first = resolveFirstPart(database, record, byPath);
                    if (first == nullptr || named > static_cast<int>(first->parts.size()) ||
                        first->parts[static_cast<size_t>(named - 1)] != link.target)
                        link.partProblem = "it says part " + std::to_string(named) + " but leads to record " +
                                           std::to_string(target.number);
                    continue;
                }
            }
            // a link to a named place in a document stored as parts
            if (link.fragment.empty() || link.fragmentFound || target.part == 0) continue;
            const PreviewRecord* first = resolveFirstPart(database, target, byPath);
            if (first == nullptr) continue;
            int holder = resolvePartHolding(database, *first, link.fragment);
            if (holder != 0)
                link.partProblem = "it leads to the top of part " + std::to_string(target.part) + " of " +
                                   std::to_string(target.partCount) + "; '" + link.fragment + "' is in part " +
                                   std::to_string(holder);
        }
        if (record.part == 0 || !record.problems.empty()) continue;
        if (record.part < record.partCount && forward != record.part + 1)
            record.problems.push_back("part " + std::to_string(record.part) + " of " +
                                      std::to_string(record.partCount) + " has no link to part " +
                                      std::to_string(record.part + 1));
        if (record.part > 1 && back != record.part - 1)
            record.problems.push_back("part " + std::to_string(record.part) + " of " +
                                      std::to_string(record.partCount) + " has no link to part " +
                                      std::to_string(record.part - 1));
    }
}

}  // namespace

void PreviewResolveLinks(PreviewDatabase& database) {
    // Path -> first record with it, and the same for the paths canonicalised.
    std::unordered_map<std::string, int> byPath, byCanonicalPath;
    for (size_t i = 0; i < database.records.size(); ++i) {
        const PreviewRecord& record = database.records[i];
        if (!record.named && !record.followed) continue;
        byPath.emplace(record.path, static_cast<int>(i));
        if (record.path.size() <= kReferenceLimit)
            byCanonicalPath.emplace(resolveCanonical(record.path), static_cast<int>(i));
    }
    for (PreviewRecord& record : database.records) {
        for (PreviewLink& link : record.drawing.links) {
            link.target = -1;
            link.fragment = resolveFragment(link.href);
            link.fragmentFound = false;
            if (link.href.size() > kReferenceLimit) {
                link.problem = "the reference is longer than " + std::to_string(kReferenceLimit) +
                               " characters";
                continue;
            }
            std::string once = resolveCanonical(link.href);
            auto found = byPath.find(once);
            if (found != byPath.end()) {
                link.target = found->second;
            } else {
                auto again = byCanonicalPath.find(resolveCanonical(once));
                if (again != byCanonicalPath.end()) link.target = again->second;
            }
            if (link.target < 0) {
                link.problem = "no record has the path '" + once + "'";
                continue;
            }
            link.problem.clear();
            if (link.fragment.empty()) continue;
            for (const std::string& anchor : database.records[static_cast<size_t>(link.target)].drawing.anchors)
                if (anchor == link.fragment) link.fragmentFound = true;
        }
    }
    resolveParts(database, byPath);
    resolveCheckParts(database, byPath);
}

int PreviewBrokenLinks(const PreviewRecord& record) {
    int broken = 0;
    for (const PreviewLink& link : record.drawing.links)
        if (link.target < 0) ++broken;
    return broken;
}

PreviewTotals PreviewCount(const PreviewDatabase& database) {
    PreviewTotals totals;
    for (const PreviewRecord& record : database.records) {
        totals.records++;
        totals.stored += record.storedLength;
        totals.body += static_cast<long>(record.body.size());
        totals.lines += static_cast<long>(record.drawing.lineCount);
        totals.screens += PreviewScreens(record.drawing.height);
        totals.links += static_cast<long>(record.drawing.links.size());
        totals.broken += PreviewBrokenLinks(record);
        for (const PreviewLink& link : record.drawing.links)
            if (!link.partProblem.empty()) totals.misled++;
        totals.anchors += static_cast<long>(record.drawing.anchors.size());
        if (!record.problems.empty()) totals.damaged++;
    }
    return totals;
}
