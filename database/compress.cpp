// compress.cpp -- compression of record bodies: a byte-oriented LZ77 with a
// 2,047-byte window and copies of 3 to 10 bytes, in which a space followed by
// a character from 0x40 to 0x7F takes one byte. The handheld viewer expands it.
//
// Codes, told by their first byte:
//   00, 09..7F    the byte itself
//   01..08        a count n, then n bytes that stand for themselves
//   80..BF        a copy: 16 bits, distance (v >> 3) & 0x7FF, length (v & 7) + 3
//   C0..FF        a space followed by the byte XOR 0x80
//
// Compress finds, at each position, the longest match of up to 10 bytes in the
// window and, among the longest, the one furthest back. The plain scan of the
// window is kept as the reference (CompressPlainScan); Compress itself finds
// the same match through hash chains over 3-byte prefixes, since only matches
// of 3 bytes or more change the output.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "database/database.h"

namespace {

const size_t kWindow = 2047;
const size_t kLongestCopy = 10;
const size_t kShortestCopy = 3;
// Output arrays start at what one compressed body expands to.
const size_t kLeastOutput = kCompressLimit;

// ---- The indexed search ----
//
// The positions of the window are kept in chains of positions whose first
// three bytes hash alike, linked from oldest to newest. Walking a chain from
// its oldest end, the first candidate that reaches a length is the furthest
// back of that length; so a candidate counts only when it is strictly
// longer, and the walk ends as soon as one reaches the longest length
// possible (at once in runs and short periods).
//
// Positions are stored as base + offset, and base moves past every input
// compressed with the same CompressIndex, so whatever an earlier input left
// in the tables is below base and reads as stale: nothing needs clearing
// between inputs, and positions that have left the window are skipped
// lazily, only in the chains that are looked up. 0 means no position.
const unsigned kHashBits = 12;

// The hash of the three bytes at at; the byte after them is read as well, so
// at + 3 must lie inside the input.
unsigned compressHash(const unsigned char* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word &= 0x00FFFFFFu;
    else word >>= 8;
    return (word * 2654435761u) >> (32 - kHashBits);
}

// Makes the index ready for an input of length bytes; false when its memory
// cannot be had.
bool compressIndexReset(CompressIndex& index, size_t length) {
    try {
        if (index.next.size() < length) index.next.resize(length);
        // Positions must stay representable: start afresh long before they wrap.
        if (index.oldest.empty() || index.base > 0xC0000000u - length) {
            index.oldest.assign(size_t(1) << kHashBits, 0);
            index.newest.assign(size_t(1) << kHashBits, 0);
            index.base = 0;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    index.base += kWindow + 1;  // clear of every position of the input before
    index.entered = 0;
    return true;
}

// Moves the base past the input just compressed.
void compressIndexDone(CompressIndex& index, size_t length) { index.base += static_cast<uint32_t>(length); }

uint64_t compressLoad64(const unsigned char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Length of the common prefix of a and b, at most limit bytes. Both may be
// read for 8 bytes when limit is at least 8.
size_t compressMatchLength(const unsigned char* a, const unsigned char* b, size_t limit) {
    size_t length = 0;
    if (limit >= 8) {
        uint64_t difference = compressLoad64(a) ^ compressLoad64(b);
        if (difference != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return size_t(std::countr_zero(difference)) / 8;
            else
                return size_t(std::countl_zero(difference)) / 8;
        }
        length = 8;
    }
    while (length < limit && a[length] == b[length]) length++;
    return length;
}

// The longest match for the bytes at p (at most limit bytes, 3 <= limit,
// p + limit < input length), the smallest start among those of that length;
// 0 when none reaches 3.
size_t compressFindIndexed(CompressIndex& index, const unsigned char* in, size_t p, size_t limit, size_t* match) {
    const uint32_t base = index.base;
    uint32_t* chainOldest = index.oldest.data();
    uint32_t* chainNewest = index.newest.data();
    uint32_t* chainNext = index.next.data();
    for (; index.entered < p; index.entered++) {
        unsigned h = compressHash(in + index.entered);
        uint32_t position = base + static_cast<uint32_t>(index.entered);
        chainNext[index.entered] = 0;
        if (chainNewest[h] >= base) chainNext[chainNewest[h] - base] = position;
        else chainOldest[h] = position;
        chainNewest[h] = position;
    }

    // Skip the positions of this chain that have left the window.
    unsigned h = compressHash(in + p);
    uint32_t windowStart = base + static_cast<uint32_t>(p > kWindow ? p - kWindow : 0);
    uint32_t q = chainOldest[h];
    if (q < base) return 0;  // nothing of this input in the chain
    while (q != 0 && q < windowStart) q = chainNext[q - base];
    chainOldest[h] = q;
    if (q == 0) {
        chainNewest[h] = 0;
        return 0;
    }

    const unsigned char* here = in + p;
    size_t best = 0;
    for (; q != 0; q = chainNext[q - base]) {
        const unsigned char* candidate = in + (q - base);
        // Only a strictly longer match counts: it must agree at the best length.
        if (best > 0 && candidate[best] != here[best]) continue;
        size_t length = compressMatchLength(candidate, here, limit);
        if (length > best && length >= kShortestCopy) {
            best = length;
            *match = size_t(q - base);
            if (best == limit) break;
        }
    }
    return best;
}

// The plain scan: for each length from 1 upward, the first occurrence in the
// window, starting from the occurrence found for the length before.
size_t compressFindPlain(CompressIndex&, const unsigned char* in, size_t p, size_t limit, size_t* match) {
    size_t from = p > kWindow ? p - kWindow : 0;
    size_t best = 0;
    for (size_t length = 1; length <= limit; length++) {
        size_t m = from;
        while (m < p && !(in[m] == in[p] && std::memcmp(in + m, in + p, length) == 0)) m++;
        if (m == p) break;  // only the bytes at p themselves: no occurrence of this length
        best = length;
        from = m;
    }
    *match = from;
    return best;
}


// ---- The two passes ----

// Codes one byte c, with the pending space if there is one.
size_t compressCodeByte(unsigned char* out, size_t at, unsigned char c, bool& spacePending) {
    if (spacePending) {
        spacePending = false;
        if (c >= 0x40 && c <= 0x7F) {
            out[at++] = c ^ 0x80;
            return at;
        }
        out[at++] = 0x20;
        if (c == 0x20) {
            out[at++] = 0x20;
            return at;
        }
    } else if (c == 0x20) {
        spacePending = true;
        return at;
    }
    if ((c >= 0x01 && c <= 0x08) || c >= 0x80) out[at++] = 0x01;
    out[at++] = c;
    return at;
}

size_t compressCodeCopy(unsigned char* out, size_t at, size_t distance, size_t length) {
    if (distance > kWindow) std::printf("\n!! error dist overflow");
    if (length > kLongestCopy) std::printf("\n!! error dist overflow");
    unsigned v = 0x8000 + ((unsigned(distance) & 0x7FF) << 3) + ((unsigned(length) - 3) & 7);
    out[at++] = static_cast<unsigned char>(v >> 8);
    out[at++] = static_cast<unsigned char>(v);
    return at;
}

// First pass: every byte that needs a count gets its own count 0x01.
// out must hold 2 * length bytes. Returns the number of bytes written.
// find(index, in, p, limit, &match) is the match search, the indexed or the
// plain one (which has no use for the index).
typedef size_t MatchFinder(CompressIndex& index, const unsigned char* in, size_t p, size_t limit, size_t* match);
template <MatchFinder find>
size_t compressFirstPass(CompressIndex& index, const unsigned char* in, size_t length, unsigned char* out) {
    size_t at = 0;
    bool spacePending = false;
    size_t p = 0;
    while (p < length) {
        size_t limit = std::min(kLongestCopy, length - 1 - p);
        size_t match = 0;
        size_t found = limit >= kShortestCopy ? find(index, in, p, limit, &match) : 0;
        if (found >= kShortestCopy) {
            if (spacePending) {
                out[at++] = 0x20;
                spacePending = false;
            }
            at = compressCodeCopy(out, at, p - match, found);
            p += found;
        } else {
            at = compressCodeByte(out, at, in[p], spacePending);
            p++;
        }
    }
    if (spacePending) out[at++] = 0x20;
    return at;
}

// Second pass, in place: neighbouring 0x01 codes are joined into runs of up
// to 8 bytes behind one count. The result never grows.
size_t compressJoinCounts(unsigned char* bytes, size_t length) {
    size_t read = 0, write = 0;
    while (read < length) {
        unsigned char code = bytes[read];
        if (code >= 0x80 && code <= 0xBF && read + 1 < length) {
            bytes[write++] = bytes[read++];
            bytes[write++] = bytes[read++];
        } else if (code == 0x01 && read + 1 < length) {
            unsigned char run[8];
            size_t count = 0;
            while (read + 1 < length && bytes[read] == 0x01 && count < 8) {
                run[count++] = bytes[read + 1];
                read += 2;
            }
            bytes[write++] = static_cast<unsigned char>(count);
            for (size_t i = 0; i < count; i++) bytes[write++] = run[i];
        } else {
            bytes[write++] = bytes[read++];
        }
    }
    return write;
}

}  // namespace

std::vector<unsigned char> CompressPlainScan(const unsigned char* bytes, size_t length) {
    std::vector<unsigned char> out(2 * length);
    CompressIndex unused;
    size_t written = compressFirstPass<compressFindPlain>(unused, bytes, length, out.data());
    out.resize(compressJoinCounts(out.data(), written));
    return out;
}

CompressionBuffer::CompressionBuffer(uint32_t capacity)
    : buffer(new (std::nothrow) unsigned char[capacity]), length(capacity) {
    if (buffer == nullptr) length = 0;
}

CompressionBuffer::~CompressionBuffer() { delete[] buffer; }

uint32_t CompressionBuffer::Compress() {
    CompressIndex index;
    return Compress(index);
}

uint32_t CompressionBuffer::Compress(CompressIndex& index) {
    size_t size = std::max<size_t>(kLeastOutput, 2 * size_t(length));
    unsigned char* out = nullptr;
    if (compressIndexReset(index, length)) out = new (std::nothrow) unsigned char[size];
    if (out == nullptr) {
        std::printf("Failed to allocate output buffer!\n");
        return length;
    }
    size_t written = compressFirstPass<compressFindIndexed>(index, buffer, length, out);
    compressIndexDone(index, length);
    written = compressJoinCounts(out, written);
    delete[] buffer;
    buffer = out;
    length = static_cast<uint32_t>(written);
    return length;
}

size_t DecompressBytes(const unsigned char* bytes, size_t length, std::vector<unsigned char>& out) {
    // The expansion stops at the first malformed code (a count or copy cut off
    // by the end, a copy reaching before the start of the output) and keeps
    // what it expanded so far.
    out.clear();
    out.reserve(kLeastOutput);
    size_t read = 0;
    while (read < length) {
        size_t codeStart = read;
        unsigned char code = bytes[read++];
        if (code >= 0x01 && code <= 0x08) {
            if (length - read < code) return codeStart;
            out.insert(out.end(), bytes + read, bytes + read + code);
            read += code;
        } else if (code >= 0x80 && code <= 0xBF) {
            if (read >= length) return codeStart;
            unsigned v = (unsigned(code) << 8) | bytes[read++];
            size_t distance = (v >> 3) & 0x7FF;
            size_t count = (v & 7) + 3;
            if (distance == 0 || distance > out.size()) return codeStart;
            for (size_t i = 0; i < count; i++) out.push_back(out[out.size() - distance]);
        } else if (code >= 0xC0) {
            out.push_back(0x20);
            out.push_back(code ^ 0x80);
        } else {
            out.push_back(code);
        }
    }
    return read;
}

uint32_t CompressionBuffer::Decompress() {
    std::vector<unsigned char> out;
    try {
        DecompressBytes(buffer, length, out);
    } catch (const std::bad_alloc&) {
        return length;
    }
    unsigned char* result = new (std::nothrow) unsigned char[std::max<size_t>(out.size(), 1)];
    if (result == nullptr) return length;
    if (!out.empty()) std::memcpy(result, out.data(), out.size());
    delete[] buffer;
    buffer = result;
    length = static_cast<uint32_t>(out.size());
    return length;
}

uint32_t CompressionBuffer::ExpandNewlines() {
    unsigned char* result = new (std::nothrow) unsigned char[std::max<size_t>(2 * size_t(length), 1)];
    if (result == nullptr) return length;
    size_t written = 0;
    for (uint32_t i = 0; i < length; i++) {
        if (buffer[i] == 0x0A) result[written++] = 0x0D;
        result[written++] = buffer[i];
    }
    delete[] buffer;
    buffer = result;
    length = static_cast<uint32_t>(written);
    return length;
}
