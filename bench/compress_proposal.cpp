// compress_proposal.cpp -- Compress with hash chains walked from the oldest
// position in the window to the newest. The wanted match is the longest and,
// of those, the one furthest back, so walking oldest first
//   - keeps a candidate only when it is strictly longer than the best so far
//     (an older one of equal length was already seen), which lets a single
//     byte, the one just past the best length, reject most candidates, and
//   - stops at the first candidate that reaches the longest possible length,
//     which on runs and short periods is the first one looked at.
// Positions that fell out of the window are dropped from the front of their
// chain once, as the window moves on. The coding of the two passes is the
// database module's, repeated here so the search can be measured on its own.
#include "bench/compress_proposal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const size_t kWindow = 2047;
const size_t kLongestCopy = 10;
const size_t kShortestCopy = 3;
const unsigned kHashBits = 15;

struct ProposalChains {
    std::vector<int32_t> oldest;  // per hash: oldest position not yet known to be out of the window
    std::vector<int32_t> newest;  // per hash: newest position
    std::vector<int32_t> next;    // per position: the next newer one with the same hash
    size_t entered = 0;
};

unsigned proposalHash(const unsigned char* at) {
    // Multiplicative hashing spreads the few byte values of text over the
    // whole table; shifting and XOR-ing the bytes folds letters together.
    uint32_t key = (uint32_t(at[0]) << 16) | (uint32_t(at[1]) << 8) | at[2];
    return (key * 2654435761u) >> (32 - kHashBits);
}

size_t proposalFind(ProposalChains& chains, const unsigned char* in, size_t end, size_t p,
                    size_t limit, size_t* match) {
    for (; chains.entered < p; chains.entered++) {
        unsigned h = proposalHash(in + chains.entered);
        int32_t q = static_cast<int32_t>(chains.entered);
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
    int32_t q = chains.oldest[h];
    while (q >= 0 && size_t(q) < windowStart) q = chains.next[q];
    chains.oldest[h] = q;
    if (q < 0) chains.newest[h] = -1;

    const unsigned char* target = in + p;
    // Eight bytes at a time where the input has them: the first differing
    // byte gives the match length at once.
    bool wide = p + 8 <= end;
    uint64_t targetWord = 0;
    if (wide) std::memcpy(&targetWord, target, 8);
    size_t best = 0;
    for (; q >= 0; q = chains.next[q]) {
        const unsigned char* candidate = in + q;
        if (best > 0 && candidate[best] != target[best]) continue;
        size_t length = 0;
        if (wide) {
            uint64_t candidateWord;
            std::memcpy(&candidateWord, candidate, 8);
            uint64_t difference = candidateWord ^ targetWord;
            length = difference != 0 ? size_t(__builtin_ctzll(difference)) / 8 : 8;
            if (length > limit) length = limit;
            if (length == 8) {
                while (length < limit && candidate[length] == target[length]) length++;
            }
        } else {
            while (length < limit && candidate[length] == target[length]) length++;
        }
        if (length > best && length >= kShortestCopy) {
            best = length;
            *match = size_t(q);
            if (best == limit) break;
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

}  // namespace

std::vector<unsigned char> BenchCompressOldestFirst(const unsigned char* in, size_t length) {
    ProposalChains chains;
    chains.oldest.assign(size_t(1) << kHashBits, -1);
    chains.newest.assign(size_t(1) << kHashBits, -1);
    chains.next.resize(length);
    std::vector<unsigned char> out(2 * length);
    size_t at = 0;
    bool spacePending = false;
    size_t p = 0;
    while (p < length) {
        size_t limit = std::min(kLongestCopy, length - 1 - p);
        size_t match = 0;
        size_t found = limit >= kShortestCopy ? proposalFind(chains, in, length, p, limit, &match) : 0;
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
