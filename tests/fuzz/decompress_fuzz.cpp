// decompress_fuzz.cpp -- CompressionBuffer::Decompress over any bytes, as a
// damaged or hostile record body would hand them over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "database/database.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CompressionBuffer compressed(static_cast<uint32_t>(size));
    if (size > 0) memcpy(compressed.buffer, data, size);
    compressed.length = static_cast<uint32_t>(size);
    uint32_t length = compressed.Decompress();
    if (length != compressed.length) __builtin_trap();
    // Every byte reported as valid must be readable.
    unsigned sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += compressed.buffer[i];
    if (sum == 0xFFFFFFFFu) fputs("", stdout);
    return 0;
}
