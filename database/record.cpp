// record.cpp -- telling the parts of a document record apart when reading a
// database: the key, its terminating zero, an optional "X" for a compressed
// body, the body length in decimal digits and a zero, then the body.
#include <cstring>

#include "database/database.h"

bool PilotDBSplitRecord(const unsigned char* bytes, size_t size, PilotDBDocumentRecord& record) {
    record = PilotDBDocumentRecord{};
    const unsigned char* end = bytes + size;
    const unsigned char* keyEnd = static_cast<const unsigned char*>(std::memchr(bytes, 0, size));
    if (keyEnd == nullptr) return false;
    record.key.assign(reinterpret_cast<const char*>(bytes), keyEnd - bytes);
    const unsigned char* at = keyEnd + 1;
    if (at < end && *at == 'X') {
        record.compressed = true;
        at++;
    }
    const unsigned char* digits = at;
    long length = 0;
    while (at < end && *at >= '0' && *at <= '9' && at - digits < 9) length = length * 10 + (*at++ - '0');
    if (at == digits || at >= end || *at != 0) return false;
    record.declaredLength = length;
    record.body = at + 1;
    record.bodyBytes = static_cast<size_t>(end - record.body);
    return true;
}
