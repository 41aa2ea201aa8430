// compress_bench.cpp -- the indexed Compress against the plain-scan
// reference on 15,000-byte bodies, both as bytes per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_site.h"
#include "database/database.h"

namespace {

const size_t kBodyLength = 15000;

struct BenchBody {
    const char* name;
    std::vector<unsigned char> (*make)(size_t);
};

std::vector<unsigned char> benchPeriod2(size_t length) { return BenchPeriodBody(length, 2); }
std::vector<unsigned char> benchPeriod7(size_t length) { return BenchPeriodBody(length, 7); }

const BenchBody kBodies[] = {
    {"rendered", BenchRenderedBody}, {"text", BenchTextBody},   {"run", BenchRunBody},
    {"period2", benchPeriod2},       {"period7", benchPeriod7}, {"random", BenchRandomBody},
    {"spaces", BenchSpacesBody},
};

void benchCompressIndexed(benchmark::State& state, const std::vector<unsigned char>& body) {
    CompressIndex index;  // kept from input to input, as the converter keeps it
    for (auto _ : state) {
        CompressionBuffer buffer(static_cast<uint32_t>(kBodyLength));
        memcpy(buffer.buffer, body.data(), body.size());
        buffer.length = static_cast<uint32_t>(body.size());
        benchmark::DoNotOptimize(buffer.Compress(index));
        benchmark::DoNotOptimize(buffer.buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void benchCompressPlain(benchmark::State& state, const std::vector<unsigned char>& body) {
    for (auto _ : state) {
        std::vector<unsigned char> out = CompressPlainScan(body.data(), body.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// Inputs on which a search could go wrong: few distinct bytes (long chains
// and many ties), spaces before 0x40-0x7F, runs, all 256 values.
std::vector<unsigned char> benchTrialInput(uint32_t& seed) {
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    size_t length = next() % 6000;
    unsigned alphabet = 1 + next() % 6;
    std::vector<unsigned char> input(length);
    static const unsigned char kSymbols[] = {'a', ' ', 'b', 0x41, 0x00, 0x85};
    for (size_t i = 0; i < length; ++i) {
        switch (next() % 8) {
            case 0: input[i] = static_cast<unsigned char>(next()); break;
            case 1: input[i] = i > 0 ? input[i - 1] : 'a'; break;
            case 2: input[i] = i >= 7 ? input[i - 7] : ' '; break;
            default: input[i] = kSymbols[next() % alphabet]; break;
        }
    }
    return input;
}

}  // namespace

BenchCompressCheck BenchCheckCompress(int trials) {
    BenchCompressCheck check;
    uint32_t seed = 2024u;
    CompressIndex index;  // one for every trial: no input may see what another left
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<unsigned char> input = benchTrialInput(seed);
        std::vector<unsigned char> reference = CompressPlainScan(input.data(), input.size());
        CompressionBuffer buffer(static_cast<uint32_t>(std::max<size_t>(input.size(), 15000)));
        if (!input.empty()) memcpy(buffer.buffer, input.data(), input.size());
        buffer.length = static_cast<uint32_t>(input.size());
        buffer.Compress(index);
        if (std::vector<unsigned char>(buffer.buffer, buffer.buffer + buffer.length) != reference) {
            check.indexedDiffers++;
        }
        check.inputs++;
    }
    return check;
}

void BenchRegisterCompress() {
    // The bodies live as long as the program; the renderer makes the
    // "rendered" one, so they are built here and not at static start-up.
    static std::vector<std::vector<unsigned char>> bodies;
    bodies.reserve(sizeof kBodies / sizeof kBodies[0]);
    for (const BenchBody& kind : kBodies) {
        bodies.push_back(kind.make(kBodyLength));
        const std::vector<unsigned char>& body = bodies.back();
        std::string indexed = std::string("Compress/indexed/") + kind.name;
        std::string plain = std::string("Compress/plain/") + kind.name;
        benchmark::RegisterBenchmark(indexed.c_str(), benchCompressIndexed, body);
        benchmark::RegisterBenchmark(plain.c_str(), benchCompressPlain, body);
    }
}
