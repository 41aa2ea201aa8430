#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs them: Compress with
# the index against the plain-scan reference, whole conversions of generated
# 500- and 2,000-page sites with and without "-c", a side-by-side table of
# the conversion against merely reading the same pages (cat | wc -w), and
# leafview on the 2,000-page site's database side by side with leafconv (with
# the size of its pages against the record bodies), and the two profiles side
# by side: the same site read with --modern, and a generated manual-like site
# of tables and pre read in the modern profile and with --classic. The
# figures and their targets are printed at the end.
#
#   scripts/bench.sh [--before COMMIT] [leafbench options]
#
# --before builds leafconv of COMMIT in a temporary clone and puts it in the
# table next to the current one, both measured in the same run. Other
# arguments go to the benchmark program, e.g. --table-only,
# --repetitions=9 or --benchmark_filter=Compress.
set -euo pipefail
cd "$(dirname "$0")/.."
flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --before)
      before=$(mktemp -d /tmp/leaf-bench-before-XXXXXX)
      trap 'rm -rf "$before"' EXIT
      git clone -q "$PWD" "$before/src"
      git -C "$before/src" checkout -q "$2"
      cmake -S "$before/src" -B "$before/build" "${flags[@]}" >/dev/null
      cmake --build "$before/build" -j 2 --target leafconv >/dev/null
      args+=("--before=$before/build/leafconv")
      shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
# Both builds at -O2, so that they compare alike and an older commit builds:
# before warnings became an option, gcc 12's false -Wrestrict at -O3 stopped it.
cmake -S . -B build/bench "${flags[@]}" -DLEAF_BENCH=ON -DLEAF_WERROR=ON >/dev/null
cmake --build build/bench -j 2 --target leafbench leafconv leafview
build/bench/bench/leafbench ${args[@]+"${args[@]}"}
