// compress_proposal.cpp -- Compress with the database module's 3-byte hash
// chains, but a search that does not walk a whole chain when the answer is
// plain. The wanted match is the longest and, of those, the one furthest
// back. In runs and short periods every position of the window matches the
// longest possible length, and a newest-to-oldest walk visits all 2,047 of
// them to reach the furthest back. Here the chains are linked both ways:
// the oldest in-window candidate is tried first, and when it reaches the
// longest possible length it is the answer at once; otherwise the chain is
// walked newest to oldest as before. Positions that fell out of the window
// are dropped from the front of their chain once, as the window moves on.
// The coding of the two passes is the database module's, repeated here so
// that the search can be measured on its own.
#include "bench/compress_proposal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const size_t kWindow = 2047;
const size_t kLongestCopy = 10;
const size_t kShortestCopy = 3;
const unsigned kHashBits = 15;

// Chains over 3-byte prefixes, linked both ways: newest to oldest for the
// walk, oldest to newest so that the oldest in-window position of a chain is
// at hand.
struct ProposalChains {
    std::vector<int32_t> newest;    // per hash
    std::vector<int32_t> oldest;    // per hash: not yet known to be out of the window
    std::vector<int32_t> previous;  // per position: the next older one with the same hash
    std::vector<int32_t> next;      // per position: the next newer one with the same hash
    size_t entered = 0;
};

unsigned proposalHash(const unsigned char* at) {
    return ((unsigned(at[0]) << 10) ^ (unsigned(at[1]) << 5) ^ unsigned(at[2])) &
           ((1u << kHashBits) - 1);
}

// Length of the common prefix of candidate and target, at most limit; eight
// bytes at a time when wide (both have eight readable bytes). On a
// little-endian machine the lowest set byte of the XOR is the first that differs.
size_t proposalMatchLength(const unsigned char* candidate, const unsigned char* target,
                           size_t limit, bool wide) {
    size_t length = 0;
    if (wide) {
        uint64_t a, b;
        std::memcpy(&a, candidate, 8);
        std::memcpy(&b, target, 8);
        uint64_t difference = a ^ b;
        if (difference != 0) return std::min(limit, size_t(__builtin_ctzll(difference)) / 8);
        length = std::min<size_t>(8, limit);
    }
    while (length < limit && candidate[length] == target[length]) length++;
    return length;
}

size_t proposalFind(ProposalChains& chains, const unsigned char* in, size_t end, size_t p,
                    size_t limit, size_t* match) {
    for (; chains.entered < p; chains.entered++) {
        unsigned h = proposalHash(in + chains.entered);
        int32_t q = static_cast<int32_t>(chains.entered);
        chains.previous[q] = chains.newest[h];
        chains.next[q] = -1;
        if (chains.newest[h] >= 0) {
            chains.next[chains.newest[h]] = q;
        } else {
            chains.oldest[h] = q;
        }
        chains.newest[h] = q;
    }
    size_t windowStart = p > kWindow ? p - kWindow : 0;
    unsigned h = proposalHash(in + p);
    int32_t oldest = chains.oldest[h];
    while (oldest >= 0 && size_t(oldest) < windowStart) oldest = chains.next[oldest];
    chains.oldest[h] = oldest;
    if (oldest < 0) {
        chains.newest[h] = -1;
        return 0;
    }

    const unsigned char* target = in + p;
    bool wide = p + 8 <= end;
    // The oldest candidate first: when it reaches the longest possible
    // length it is the answer, and in runs and short periods it does.
    size_t best = proposalMatchLength(in + oldest, target, limit, wide);
    if (best == limit) {
        *match = size_t(oldest);
        return best;
    }
    if (best >= kShortestCopy) {
        *match = size_t(oldest);
    } else {
        best = 0;
    }
    // Then newest to oldest, keeping the furthest back of the longest.
    for (int32_t q = chains.newest[h]; q > oldest; q = chains.previous[q]) {
        const unsigned char* candidate = in + q;
        if (best > 0 && candidate[best - 1] != target[best - 1]) continue;
        size_t length = proposalMatchLength(candidate, target, limit, wide);
        if (length >= kShortestCopy && length >= best) {
            // An equal length found here is newer than the oldest one,
            // which was looked at first and already holds it.
            if (length == best && size_t(oldest) == *match) continue;
            best = length;
            *match = size_t(q);
        }
    }
    return best;
}

size_t proposalCodeByte(unsigned char* out, size_t at, unsigned char c, bool& spacePending) {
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

size_t proposalJoinCounts(unsigned char* bytes, size_t length) {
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

template <typename Find>
std::vector<unsigned char> proposalCompress(const unsigned char* in, size_t length, Find find) {
    std::vector<unsigned char> out(2 * length);
    size_t at = 0;
    bool spacePending = false;
    size_t p = 0;
    while (p < length) {
        size_t limit = std::min(kLongestCopy, length - 1 - p);
        size_t match = 0;
        size_t found = limit >= kShortestCopy ? find(in, length, p, limit, &match) : 0;
        if (found >= kShortestCopy) {
            if (spacePending) {
                out[at++] = 0x20;
                spacePending = false;
            }
            unsigned v = 0x8000 + (unsigned(p - match) << 3) + unsigned(found - 3);
            out[at++] = static_cast<unsigned char>(v >> 8);
            out[at++] = static_cast<unsigned char>(v);
            p += found;
        } else {
            at = proposalCodeByte(out.data(), at, in[p], spacePending);
            p++;
        }
    }
    if (spacePending) out[at++] = 0x20;
    out.resize(proposalJoinCounts(out.data(), at));
    return out;
}

}  // namespace

std::vector<unsigned char> BenchCompressProbeOldest(const unsigned char* in, size_t length) {
    // Kept from call to call, as a module would keep it: fresh tables of this
    // size come from the system with a page fault per page.
    static ProposalChains chains;
    chains.newest.assign(size_t(1) << kHashBits, -1);
    chains.oldest.assign(size_t(1) << kHashBits, -1);
    if (chains.previous.size() < length) chains.previous.resize(length);
    if (chains.next.size() < length) chains.next.resize(length);
    chains.entered = 0;
    return proposalCompress(in, length, [](const unsigned char* bytes, size_t end, size_t p,
                                           size_t limit, size_t* match) {
        return proposalFind(chains, bytes, end, p, limit, match);
    });
}
