// store.cpp -- the one recipe that renders and stores a page, whatever kind
// of input gave it: the page is rendered with the run's settings, its stream
// cut into parts when it passes what one record holds, and each body kept
// under a key that ties it to its title and to the document that led to it;
// the records themselves are compressed and laid out once every document is
// converted (records.cpp).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/common.h"
#include "converter/converter.h"
#include "converter/input.h"
#include "database/database.h"
#include "render/render.h"
#include "tokenizer/tokenizer.h"

namespace {

// What one record of this document may hold, and the room its links to
// named places may need once settled.
PartLimits storeLimits(const ConvertRun& run, const std::string& name) {
    PartLimits limits;
    if (run.options.compress) limits.bytes = kCompressLimit;
    const RecordsState* records = &run.records;
    limits.linkRoom = [records, name](const std::string& href, size_t ownParts) {
        return RecordsLinkRoom(*records, href, name, ownParts);
    };
    return limits;
}

// Whether a document must be stored as parts. A document read in the classic
// profile is looked at only when it passed the line or byte mark while it
// was rendered, and then not for its named anchors; a page of the modern
// profile is always measured, named anchors and settled links included.
bool storeNeedsParts(const RenderStream& rendered, const unsigned char* stream, size_t length,
                     const PartLimits& limits, bool modern) {
    if (!modern && !rendered.lineLimitReached && !rendered.displayLimitReached) return false;
    PartLimits trigger = limits;
    if (!modern) trigger.namedAnchors = 0;
    return !RenderStreamFits(stream, length, trigger);
}

// Leaves room in every part for the line of links each one ends with (an
// empty line, then the links).
void storeReserve(PartLimits& limits, const std::string& ending) {
    if (ending.empty()) return;
    if (limits.bytes != 0) limits.bytes -= std::min(limits.bytes - 1, ending.size());
    if (limits.lines != 0) limits.lines = std::max(1, limits.lines - 2);
}

// Puts the ending in front of the stream's closing ITEM_EOT.
void storeAppendEnding(std::string& body, const std::string& ending) {
    if (ending.empty() || body.empty() || static_cast<unsigned char>(body.back()) != ITEM_EOT) return;
    body.insert(body.size() - 1, ending);
}

}  // namespace

const unsigned char* StoreRender(ConvertRun& run, const InputPage& page) {
    const std::string& text = *page.text;
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    RenderSettings settings(run.options.images, page.name);
    settings.modern = page.modern;
    settings.reader = page.reader;
    settings.selfReference = page.selfReference;
    settings.links = &run.links;
    settings.linkContext = page.linkContext;
    settings.utf8 = page.utf8;
    settings.xhtml = page.xhtml;
    settings.resolveLink = page.resolveLink;
    return RenderDocument(run.render, text.c_str() + mark, settings);
}

void StoreKeep(ConvertRun& run, const unsigned char* stream, size_t length, bool modern, const std::string& key,
               const std::string& keyTitle, const std::string& path, const std::string& name,
               const std::vector<RenderLink>& links) {
    std::string ending = links.empty() ? std::string() : RenderLinkLine({}) + RenderLinkLine(links);
    PartLimits limits = storeLimits(run, path);
    storeReserve(limits, ending);
    std::string whole(reinterpret_cast<const char*>(stream), length);
    if (storeNeedsParts(run.render.stream, stream, length, limits, modern)) {
        std::vector<std::string> parts = RenderSplitParts(stream, length, limits, path);
        if (parts.size() > 1) {
            std::printf("This document is stored in %d parts.\n\n", static_cast<int>(parts.size()));
            RecordsNoteParts(run.records, path, parts);
            for (size_t k = 1; k <= parts.size(); ++k) {
                storeAppendEnding(parts[k - 1], ending);
                RecordsAdd(run, k == 1 ? key : keyTitle + "::[" + RenderPartReference(path, k) + "]", name,
                           std::move(parts[k - 1]));
            }
            return;
        }
        // One part: the stream, or the stream with its overlong lines made
        // smaller.
        whole.swap(parts.front());
    }
    storeAppendEnding(whole, ending);
    RecordsNoteWhole(run.records, path);
    RecordsAdd(run, key, name, std::move(whole));
}

std::string DocumentRecordKey(std::string name, const char* title, const char* referringTitle, bool crossLinked,
                              const std::string* registeredPath) {
    std::string titlePart = crossLinked ? "[" + name + "]" : name;
    if (title != nullptr) titlePart = title;
    if (referringTitle != nullptr) return std::string(referringTitle) + "::" + titlePart;
    LowerCase(name);
    return titlePart + "@@[" + (registeredPath != nullptr ? *registeredPath : name) + "]";
}
