// compress_bench.cpp -- the indexed Compress against the plain-scan
// reference on 15,000-byte bodies, both as bytes per second.
#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        CompressionBuffer buffer(static_cast<uint32_t>(kBodyLength));
        memcpy(buffer.buffer, body.data(), body.size());
        buffer.length = static_cast<uint32_t>(body.size());
        benchmark::DoNotOptimize(buffer.Compress());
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

}  // namespace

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
