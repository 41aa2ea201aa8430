// compress_proposal.h -- a faster match search for Compress, measured here
// beside the database module's own before it moves there.
#pragma once

#include <cstddef>
#include <vector>

// The same bytes as CompressPlainScan: 3-byte chains as in the database
// module, but the oldest in-window candidate is tried first and ends the
// search when it reaches the longest possible length.
std::vector<unsigned char> BenchCompressProbeOldest(const unsigned char* bytes, size_t length);
