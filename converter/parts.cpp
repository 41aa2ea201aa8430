// parts.cpp -- links to named places in documents stored as parts. While the
// documents are converted, the parts of each long document and the records
// that may hold links to named places are noted; once all are stored, each
// such link is pointed at the part that holds its name, before the database
// is written.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "converter/converter.h"
#include "database/database.h"
#include "links/links.h"
#include "render/render.h"

namespace {

// Streams longer than this are stored plain even when compression is on.
const size_t kCompressLimit = 15000;
const size_t kMaxRecordSize = 65535;

struct StoredParts {
    std::string path;                              // the path of part 1's key
    std::unordered_map<std::string, size_t> part;  // name (without quotes) -> part number
};

// Path of part 1's key, and that path canonicalised -> the document stored
// as parts under it (the first one). The canonical form is not idempotent:
// a link is looked up by its canonical form, then by that form canonicalised
// again, as a viewer resolves it.
std::unordered_map<std::string, StoredParts> storedParts;
std::vector<PilotDBRecord*> fragmentRecords;

std::string partsWithoutQuotes(const char* text) {
    std::string result;
    for (; *text != 0; ++text)
        if (*text != '"') result.push_back(*text);
    return result;
}

// The part a link leads to (0 when it is not a link to a named place of a
// document stored as parts, or the name is in part 1).
size_t partsTargetPart(const std::string& href) {
    size_t hash = href.find('#');
    if (hash == std::string::npos) return 0;
    std::string canonical = href;
    MakeCanonical(canonical);
    auto document = storedParts.find(canonical);
    if (document == storedParts.end()) {
        MakeCanonical(canonical);
        document = storedParts.find(canonical);
    }
    if (document == storedParts.end()) return 0;
    auto name = document->second.part.find(partsWithoutQuotes(href.c_str() + hash + 1));
    return name == document->second.part.end() ? 0 : name->second;
}

// Rewrites the links of one stream; false when none changes.
bool partsSettleStream(const unsigned char* stream, size_t length, std::string& out) {
    out.clear();
    bool changed = false;
    const unsigned char* end = stream + length;
    const unsigned char* copied = stream;
    for (const unsigned char* item = stream; item != nullptr; item = NextItem(item, end)) {
        if (*item != ITEM_ANCHOR) continue;
        const unsigned char* next = NextItem(item, end);
        const unsigned char* itemEnd = next != nullptr ? next : end;
        const char* name = reinterpret_cast<const char*>(item + 1);
        size_t nameBytes = strnlen(name, static_cast<size_t>(itemEnd - item - 1));
        const char* href = name + nameBytes + 1;
        if (reinterpret_cast<const unsigned char*>(href) >= itemEnd) continue;
        size_t hrefBytes = strnlen(href, static_cast<size_t>(itemEnd - reinterpret_cast<const unsigned char*>(href)));
        std::string reference(href, hrefBytes);
        size_t part = partsTargetPart(reference);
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

void partsSettleRecord(PilotDBRecord* record) {
    PilotDBDocumentRecord parts;
    size_t size = std::min<size_t>(record->size, record->data.size());
    if (!PilotDBSplitRecord(record->data.data(), size, parts)) return;
    std::vector<unsigned char> expanded;
    const unsigned char* stream = parts.body;
    size_t length = parts.bodyBytes;
    if (parts.compressed) {
        DecompressBytes(parts.body, parts.bodyBytes, expanded);
        stream = expanded.data();
        length = expanded.size();
    }
    std::string settled;
    if (!partsSettleStream(stream, length, settled)) return;

    // The body again, compressed when it was and still may be.
    const unsigned char* body = reinterpret_cast<const unsigned char*>(settled.data());
    size_t bodyLength = settled.size();
    CompressionBuffer compressed(static_cast<uint32_t>(std::max<size_t>(bodyLength, 1)));
    bool isCompressed = false;
    if (parts.compressed && bodyLength <= kCompressLimit && compressed.buffer != nullptr) {
        const unsigned char* before = compressed.buffer;
        std::memcpy(compressed.buffer, settled.data(), bodyLength);
        compressed.length = static_cast<uint32_t>(bodyLength);
        compressed.Compress();
        if (compressed.buffer != before) {
            body = compressed.buffer;
            bodyLength = compressed.length;
            isCompressed = true;
        }
    }
    std::string digits;
    FormatDecimal(digits, static_cast<long>(bodyLength));
    std::vector<unsigned char> bytes(parts.key.begin(), parts.key.end());
    bytes.push_back(0);
    if (isCompressed) bytes.push_back('X');
    bytes.insert(bytes.end(), digits.begin(), digits.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), body, body + bodyLength);
    if (bytes.size() > kMaxRecordSize) return;  // the record stays as it was

    totalUncompressed += static_cast<int32_t>(settled.size()) - static_cast<int32_t>(length);
    totalStored += static_cast<int32_t>(bodyLength) - static_cast<int32_t>(parts.bodyBytes);
    record->data.swap(bytes);
    record->size = static_cast<uint16_t>(record->data.size());
}

}  // namespace

void RememberDocumentParts(const std::string& path, const std::vector<std::string>& parts) {
    if (storedParts.count(path) != 0) return;
    StoredParts& stored = storedParts[path];
    stored.path = path;
    for (size_t k = 1; k <= parts.size(); ++k) {
        const unsigned char* start = reinterpret_cast<const unsigned char*>(parts[k - 1].data());
        const unsigned char* end = start + parts[k - 1].size();
        for (const unsigned char* item = start; item != nullptr; item = NextItem(item, end)) {
            if (*item != ITEM_ANCHOR || item + 1 >= end || item[1] == 0) continue;
            stored.part.emplace(partsWithoutQuotes(reinterpret_cast<const char*>(item + 1)), k);
        }
    }
    std::string canonical = path;
    MakeCanonical(canonical);
    if (storedParts.count(canonical) == 0) storedParts.emplace(canonical, storedParts[path]);
}

void RememberFragmentLinks(PilotDBRecord* record, const unsigned char* stream, size_t length) {
    if (record != nullptr && length > 0 && std::memchr(stream, '#', length) != nullptr)
        fragmentRecords.push_back(record);
}

void SettleFragmentLinks() {
    if (!storedParts.empty())
        for (PilotDBRecord* record : fragmentRecords) partsSettleRecord(record);
    ForgetDocumentParts();
}

void ForgetDocumentParts() {
    storedParts.clear();
    fragmentRecords.clear();
}
