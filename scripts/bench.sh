#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs them: Compress with
# the index against the plain-scan reference, and whole conversions of
# generated 500- and 2,000-page sites with and without "-c". The figures and
# their targets are printed at the end. Extra arguments go to the benchmark
# program, e.g. --benchmark_filter=Compress.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEAF_BENCH=ON -DLEAF_WERROR=ON >/dev/null
cmake --build build/bench -j 2 --target leafbench leafconv
build/bench/bench/leafbench "$@"
