// compress_proposal.h -- a faster match search for Compress, measured here
// beside the database module's own before it moves there: hash chains over
// 3-, 4- and 5-byte prefixes kept oldest first, so that the first candidate
// of the longest possible length ends the search.
#pragma once

#include <cstddef>
#include <vector>

// The same bytes as CompressPlainScan, found with the oldest-first chains.
std::vector<unsigned char> BenchCompressOldestFirst(const unsigned char* bytes, size_t length);
