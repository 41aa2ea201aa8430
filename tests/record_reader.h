// record_reader.h -- reading back what leafconv wrote, for the converter's
// end-to-end tests: the records of a database file in file order, each split
// into key, compression mark, length field and body.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "database/database.h"
#include "render/render.h"

struct StoredRecord {
    std::string key;
    bool compressed = false;
    std::string length;  // the decimal length field as stored
    std::string body;
};

// Splits database bytes into records (offsets from the entries, the last
// record running to the end). An empty vector for anything malformed.
inline std::vector<StoredRecord> SplitRecords(const std::string& file) {
    std::vector<StoredRecord> records;
    if (file.size() < 78) return records;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(file[i]); };
    size_t count = byte(76) << 8 | byte(77);
    if (file.size() < 78 + 8 * count) return records;
    std::vector<size_t> offsets;
    for (size_t i = 0; i < count; ++i) {
        size_t e = 78 + 8 * i;
        offsets.push_back(static_cast<size_t>(byte(e)) << 24 | byte(e + 1) << 16 | byte(e + 2) << 8 | byte(e + 3));
    }
    offsets.push_back(file.size());
    for (size_t i = 0; i < count; ++i) {
        std::string data = file.substr(offsets[i], offsets[i + 1] - offsets[i]);
        StoredRecord record;
        size_t zero = data.find('\0');
        record.key = data.substr(0, zero);
        size_t at = zero + 1;
        if (at < data.size() && data[at] == 'X') {
            record.compressed = true;
            ++at;
        }
        size_t zero2 = data.find('\0', at);
        record.length = data.substr(at, zero2 - at);
        record.body = data.substr(zero2 + 1);
        records.push_back(record);
    }
    return records;
}

inline std::vector<std::string> Keys(const std::vector<StoredRecord>& records) {
    std::vector<std::string> keys;
    for (const StoredRecord& record : records) keys.push_back(record.key);
    return keys;
}

// The renderer's storage that the tests render with, kept from one
// render to the next as a run keeps it.
inline RenderWork& TestRenderWork() {
    static RenderWork work;
    return work;
}

// The stream the renderer makes of a document text (line ends as in a file).
inline std::string RenderedBody(const std::string& html) {
    std::string text = html;
    for (char& c : text)
        if (c == '\n') c = '\r';
    const unsigned char* start = RenderDocument(TestRenderWork(), text.c_str());
    return std::string(reinterpret_cast<const char*>(start), TestRenderWork().stream.end);
}
