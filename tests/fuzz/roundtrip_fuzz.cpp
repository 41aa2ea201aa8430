// roundtrip_fuzz.cpp -- Compress gives exactly the bytes of the plain-scan
// reference, and Decompress gives the input back. Inputs are cut to the
// 15,000 bytes that the converter ever compresses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/database.h"

namespace {
const size_t kLargestBody = 15000;
}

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
    if (compressedLength != body.length) __builtin_trap();
    if (compressedLength != reference.size() ||
        (compressedLength > 0 && memcmp(body.buffer, reference.data(), compressedLength) != 0)) {
        fprintf(stderr, "indexed and plain-scan compression differ (%u vs %zu bytes)\n",
                compressedLength, reference.size());
        __builtin_trap();
    }

    uint32_t expandedLength = body.Decompress();
    if (expandedLength != size || (size > 0 && memcmp(body.buffer, data, size) != 0)) {
        fprintf(stderr, "round trip lost data (%zu bytes in, %u out)\n", size, expandedLength);
        __builtin_trap();
    }
    return 0;
}
