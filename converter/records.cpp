// records.cpp -- the records of the run, built once. Each record waits here
// with its body as rendered, in the order the documents were converted,
// until every document is converted. Then each link to a named place in a
// document stored as parts is pointed at the part that holds the name
// ("page.htm#x" becomes "page.htm/3#x"), and each body is compressed when
// asked and laid out as a record: the one place where records are assembled
// and the totals kept.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/common.h"
#include "converter/converter.h"
#include "database/database.h"
#include "links/links.h"
#include "render/render.h"

namespace {

// Room left for the "/k" a link to a named place of a document not yet
// converted may gain: part numbers of up to three digits.
const size_t kUnknownTargetRoom = 4;


std::string recordsWithoutQuotes(const char* text) {
    std::string result;
    for (; *text != 0; ++text)
        if (*text != '"') result.push_back(*text);
    return result;
}

// The two spellings a document is noted under: its path and that path
// canonicalised.
std::vector<std::string> recordsSpellings(const std::string& path) {
    std::string canonical = path;
    MakeCanonical(canonical);
    return {path, canonical};
}

// The document stored as parts that a link leads to, or none.
const StoredParts* recordsTargetDocument(const RecordsState& records, const std::string& href) {
    std::string canonical = href;
    MakeCanonical(canonical);
    auto document = records.parts.find(canonical);
    if (document == records.parts.end()) {
        MakeCanonical(canonical);
        document = records.parts.find(canonical);
    }
    return document == records.parts.end() ? nullptr : &document->second;
}

// The part a link to a named place leads to: 0 when it is not a link to a
// named place of a document stored as parts, or the name is in part 1.
size_t recordsTargetPart(const RecordsState& records, const std::string& href) {
    size_t hash = href.find('#');
    if (hash == std::string::npos) return 0;
    const StoredParts* document = recordsTargetDocument(records, href);
    if (document == nullptr) return 0;
    auto name = document->part.find(recordsWithoutQuotes(href.c_str() + hash + 1));
    return name == document->part.end() ? 0 : name->second;
}

// What a link to part k gains: "/k".
size_t recordsPartRoom(size_t part) { return part <= 1 ? 0 : 1 + std::to_string(part).size(); }

// Whether a link leads to the document at path: the link canonicalised once
// or twice against the path as given or canonicalised.
bool recordsLeadsTo(const std::string& href, const std::string& path) {
    std::vector<std::string> spellings = recordsSpellings(path);
    std::string canonical = href;
    for (int round = 0; round < 2; ++round) {
        MakeCanonical(canonical);
        for (const std::string& spelling : spellings)
            if (canonical == spelling) return true;
    }
    return false;
}

bool recordsIsWhole(const RecordsState& records, const std::string& href) {
    std::string canonical = href;
    MakeCanonical(canonical);
    if (records.whole.count(canonical) != 0) return true;
    MakeCanonical(canonical);
    return records.whole.count(canonical) != 0;
}

// Rewrites the links of one stream to lead to the parts holding their names;
// false when none changes.
bool recordsSettleStream(const RecordsState& records, const std::string& stream, std::string& out) {
    out.clear();
    bool changed = false;
    const unsigned char* start = reinterpret_cast<const unsigned char*>(stream.data());
    const unsigned char* end = start + stream.size();
    const unsigned char* copied = start;
    for (const unsigned char* item = start; item != nullptr; item = NextItem(item, end)) {
        if (*item != ITEM_ANCHOR) continue;
        const unsigned char* next = NextItem(item, end);
        const unsigned char* itemEnd = next != nullptr ? next : end;
        const char* name = reinterpret_cast<const char*>(item + 1);
        size_t nameBytes = strnlen(name, static_cast<size_t>(itemEnd - item - 1));
        const char* href = name + nameBytes + 1;
        if (reinterpret_cast<const unsigned char*>(href) >= itemEnd) continue;
        size_t hrefBytes = strnlen(href, static_cast<size_t>(itemEnd - reinterpret_cast<const unsigned char*>(href)));
        std::string reference(href, hrefBytes);
        size_t part = recordsTargetPart(records, reference);
        if (part <= 1) continue;
        size_t hash = reference.find('#');
        out.append(reinterpret_cast<const char*>(copied), static_cast<size_t>(reinterpret_cast<const unsigned char*>(href) - copied));
        out.append(reference, 0, hash);
        out.push_back('/');
        out.append(std::to_string(part));
        out.append(reference, hash, std::string::npos);
        copied = reinterpret_cast<const unsigned char*>(href) + hrefBytes;
        changed = true;
    }
    if (changed) out.append(reinterpret_cast<const char*>(copied), static_cast<size_t>(end - copied));
    return changed;
}

void recordsReportTooLong(const std::string& name, size_t length) {
    std::printf("Document '%s' (%ld) exceeds %ld bytes! It will not be compressed.\n", name.c_str(),
                static_cast<long>(length), static_cast<long>(kCompressLimit));
}

// Compresses a body; false (the body to be stored plain) when compression
// cannot get its memory, which it reports itself.
bool recordsCompress(CompressIndex& index, const std::string& body, CompressionBuffer& compressed) {
    const unsigned char* before = compressed.buffer;
    if (before == nullptr) return false;
    if (!body.empty()) std::memcpy(compressed.buffer, body.data(), body.size());
    compressed.length = static_cast<uint32_t>(body.size());
    compressed.Compress(index);
    return compressed.buffer != before;
}

// Lays out one record from its final body, compressed when asked and it
// fits, stores it and counts it in the totals.
void recordsStore(ConvertRun& run, const PendingRecord& record, const std::string& body) {
    if (record.compress && body.size() > kCompressLimit && record.stream.size() <= kCompressLimit)
        recordsReportTooLong(record.name, body.size());  // grown past the limit by its links
    CompressionBuffer compressed(static_cast<uint32_t>(kCompressLimit));
    bool isCompressed = record.compress && body.size() <= kCompressLimit && recordsCompress(run.compressIndex, body, compressed);
    const unsigned char* bytes = isCompressed ? compressed.buffer : reinterpret_cast<const unsigned char*>(body.data());
    long length = isCompressed ? static_cast<long>(compressed.length) : static_cast<long>(body.size());
    run.totalUncompressed += static_cast<int32_t>(body.size());
    run.totalStored += static_cast<int32_t>(length);
    if (isCompressed) run.anyCompressed = true;
    CreateHTMLRecord(run.database, bytes, record.key, length, isCompressed, record.follows);
}

}  // namespace

void RecordsAdd(ConvertRun& run, const std::string& key, const std::string& name, std::string stream) {
    if (run.options.compress && stream.size() > kCompressLimit) recordsReportTooLong(name, stream.size());
    run.records.pending.push_back(PendingRecord{key, name, std::move(stream), run.options.compress, false});
}

void RecordsKeepTogether(RecordsState& records, size_t first) {
    for (size_t i = first + 1; i < records.pending.size(); ++i) records.pending[i].follows = true;
}

void RecordsNoteParts(RecordsState& records, const std::string& path, const std::vector<std::string>& parts) {
    if (records.parts.count(path) != 0) return;
    StoredParts stored;
    for (size_t k = 1; k <= parts.size(); ++k) {
        const unsigned char* start = reinterpret_cast<const unsigned char*>(parts[k - 1].data());
        const unsigned char* end = start + parts[k - 1].size();
        for (const unsigned char* item = start; item != nullptr; item = NextItem(item, end)) {
            if (*item != ITEM_ANCHOR || item + 1 >= end || item[1] == 0) continue;
            stored.part.emplace(recordsWithoutQuotes(reinterpret_cast<const char*>(item + 1)), k);
        }
    }
    for (const std::string& spelling : recordsSpellings(path))
        if (records.parts.count(spelling) == 0) records.parts.emplace(spelling, stored);
}

void RecordsNoteWhole(RecordsState& records, const std::string& path) {
    for (const std::string& spelling : recordsSpellings(path)) records.whole.insert(spelling);
}

size_t RecordsLinkRoom(const RecordsState& records, const std::string& href, const std::string& path, size_t ownParts) {
    if (href.find('#') == std::string::npos) return 0;
    if (recordsTargetDocument(records, href) != nullptr) return recordsPartRoom(recordsTargetPart(records, href));
    if (recordsLeadsTo(href, path)) return recordsPartRoom(ownParts);
    if (recordsIsWhole(records, href)) return 0;
    return kUnknownTargetRoom;
}

void RecordsStoreAll(ConvertRun& run) {
    std::string settled;
    const RecordsState& records = run.records;
    for (const PendingRecord& record : records.pending) {
        bool changed = !records.parts.empty() && record.stream.find('#') != std::string::npos &&
                       recordsSettleStream(records, record.stream, settled);
        recordsStore(run, record, changed ? settled : record.stream);
    }
    run.records = RecordsState();
}

bool CreateHTMLRecord(PilotDB* db, const unsigned char* body, const std::string& key, long bodyLength,
                      bool compressed, bool follows) {
    if (db == nullptr) return false;
    std::string digits;
    FormatDecimal(digits, bodyLength);
    size_t size = key.size() + digits.size() + static_cast<size_t>(bodyLength) + (compressed ? 3 : 2);
    if (size > kMaxRecordSize) {
        // The database counts record sizes in 16 bits; a bigger record
        // would be stored cut short.
        ReportMessage("CreateHTMLRecord() -- record too large");
        return false;
    }
    std::vector<unsigned char> record;
    try {
        record.reserve(size);
    } catch (const std::bad_alloc&) {
        ReportMessage("CreateHTMLRecord() -- failed to allocate memory for record");
        return false;
    }
    record.insert(record.end(), key.begin(), key.end());
    record.push_back(0);
    if (compressed) record.push_back('X');
    record.insert(record.end(), digits.begin(), digits.end());
    record.push_back(0);
    if (bodyLength > 0) record.insert(record.end(), body, body + bodyLength);
    PilotDBAddRecord(db, record.data(), static_cast<uint16_t>(record.size()), follows);
    return true;
}
