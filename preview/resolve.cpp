// resolve.cpp -- where each link of the preview leads. The converter writes a
// link's href joined to its document's directory, so it is relative to the
// folder the conversion ran in, as the record keys' paths are: the href's
// canonical form names the first record whose key path is that text; failing
// that, the first record whose path, canonicalised once more, equals the
// href's form canonicalised once more (the canonical form is not idempotent,
// and the converter stored some paths after a second pass). The fragment
// leads to the named anchor of that name when the target page has one.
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
        totals.anchors += static_cast<long>(record.drawing.anchors.size());
        if (!record.problems.empty()) totals.damaged++;
    }
    return totals;
}
