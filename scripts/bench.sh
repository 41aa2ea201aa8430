#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs them: Compress with
# the index against the plain-scan reference, and whole conversions of
# generated 500- and 2,000-page sites with and without "-c", and leafview on
# the 2,000-page site's database side by side with leafconv (with the size of
# its pages against the record bodies). The figures and their targets are
# printed at the end. Extra arguments go to the benchmark
# program, e.g. --benchmark_filter=Compress.
set -euo pipefail
cd "$(dirname "$0")/.."
# -O2: gcc 12 raises a false -Wrestrict on std::string concatenation at -O3.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DLEAF_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target leafbench leafconv leafview
build/bench/bench/leafbench "$@"
