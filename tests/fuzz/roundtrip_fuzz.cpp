// roundtrip_fuzz.cpp -- Compress gives exactly the bytes of the plain-scan
// reference; those bytes, read code by code by the table of the format (not
// by Decompress), are well formed and stand for the input; and Decompress
// gives the input back. Inputs are cut to the 15,000 bytes that the
// converter ever compresses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/database.h"

namespace {
const size_t kLargestBody = 15000;

[[noreturn]] void fuzzFail(const char* what, size_t at) {
    fprintf(stderr, "compressed bytes: %s at offset %zu\n", what, at);
    __builtin_trap();
}

// Reads compressed codes: 0x01-0x08 a count of literal bytes, 0x80-0xBF a
// copy of 3 to 10 bytes from 1 to 2,047 back, 0xC0-0xFF a space and a
// character, any other byte itself. A cut code or a copy from before the
// start is a failure.
std::vector<unsigned char> fuzzExpand(const unsigned char* in, size_t length) {
    std::vector<unsigned char> out;
    for (size_t at = 0; at < length;) {
        unsigned char code = in[at];
        if (code >= 0x01 && code <= 0x08) {
            if (at + 1 + code > length) fuzzFail("count code cut off", at);
            out.insert(out.end(), in + at + 1, in + at + 1 + code);
            at += 1 + code;
        } else if (code >= 0x80 && code <= 0xBF) {
            if (at + 2 > length) fuzzFail("copy code cut off", at);
            unsigned value = static_cast<unsigned>(code) << 8 | in[at + 1];
            size_t distance = (value >> 3) & 0x7FF, count = (value & 7) + 3;
            if (distance == 0 || distance > out.size()) fuzzFail("copy from before the start", at);
            for (size_t i = 0; i < count; ++i) out.push_back(out[out.size() - distance]);
            at += 2;
        } else if (code >= 0xC0) {
            out.push_back(' ');
            out.push_back(code ^ 0x80);
            ++at;
        } else {
            out.push_back(code);
            ++at;
        }
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kLargestBody) size = kLargestBody;

    std::vector<unsigned char> reference = CompressPlainScan(data, size);

    CompressionBuffer body(static_cast<uint32_t>(kLargestBody));
    if (size > 0) memcpy(body.buffer, data, size);
    body.length = static_cast<uint32_t>(size);
    uint32_t compressedLength = body.Compress();
    if (compressedLength != reference.size() ||
        (compressedLength > 0 && memcmp(body.buffer, reference.data(), compressedLength) != 0)) {
        fprintf(stderr, "indexed and plain-scan compression differ (%u vs %zu bytes)\n",
                compressedLength, reference.size());
        __builtin_trap();
    }

    std::vector<unsigned char> expanded = fuzzExpand(body.buffer, compressedLength);
    if (expanded.size() != size || (size > 0 && memcmp(expanded.data(), data, size) != 0)) {
        fprintf(stderr, "the codes stand for other bytes than the input (%zu bytes in, %zu out)\n", size,
                expanded.size());
        __builtin_trap();
    }

    uint32_t expandedLength = body.Decompress();
    if (expandedLength != size || (size > 0 && memcmp(body.buffer, data, size) != 0)) {
        fprintf(stderr, "round trip lost data (%zu bytes in, %u out)\n", size, expandedLength);
        __builtin_trap();
    }
    return 0;
}
