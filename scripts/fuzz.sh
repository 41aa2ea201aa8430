#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build/fuzz and runs them.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]   each target for SECONDS (default 600)
#   scripts/fuzz.sh --ci [TARGET ...]        each target for a fixed number of inputs
#   scripts/fuzz.sh --jobs 2 ...             two targets at a time
#
# Targets: render tokenizer modern modern_render article decompress roundtrip
# pdbopen preview previewdb feed book robots address (modern: any bytes read by the modern
# tokenizer; modern_render: any page rendered in the modern profile, its
# stream checked item by item; article: any page's article found and its
# tokens arranged, content first and for reader mode; preview: any bytes as a
# record body for leafview; previewdb: any file as its database; feed: any
# bytes as a news feed; book: any bytes opened as a book, its zip and its
# XML; robots: any bytes as a site's robots.txt; address: any bytes as a web
# address and a link resolved against it). Every run first replays the saved reproducers in
# tests/fuzz/regressions/<target>/. New corpus entries go to
# build/fuzz/corpus/<target>, crashes to build/fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD  # the targets may change directory: every path handed to them is absolute

mode=time
seconds=600
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) mode=ci ;;
    --jobs) jobs="$2"; shift ;;
    [0-9]*) seconds="$1" ;;
    render|tokenizer|modern|modern_render|article|decompress|roundtrip|pdbopen|preview|previewdb|feed|book|robots|address) targets+=("$1") ;;
    *) echo "usage: $0 [--ci | SECONDS] [--jobs N] [render|tokenizer|modern|modern_render|article|decompress|roundtrip|pdbopen|preview|previewdb|feed|book|robots|address ...]" >&2
       exit 2 ;;
  esac
  shift
done
[ ${#targets[@]} -gt 0 ] || targets=(render tokenizer modern modern_render article decompress roundtrip pdbopen preview previewdb feed book robots address)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLEAF_FUZZ=ON -DLEAF_WERROR=ON >/dev/null
cmake --build build/fuzz -j 2 --target $(printf 'fuzz_%s ' "${targets[@]}")

# The longest input each target is given: documents and database files of a
# few kilobytes reach every path; bodies up to the 15,000 bytes the converter
# compresses.
max_len() {
  case "$1" in
    render|tokenizer|modern|modern_render|article|preview|book) echo 16384 ;;
    roundtrip) echo 15000 ;;
    previewdb) echo 8192 ;;
    feed) echo 16384 ;;
    *) echo 4096 ;;
  esac
}
# Bodies matter most past the 2,047-byte window: the timed round trip starts
# at full length instead of growing its inputs slowly. (The bounded run keeps
# the usual growth: a full-length body under the sanitizers takes tens of
# milliseconds; its seeds longer than the window still run.)
extra_flags() {
  case "$mode:$1" in
    time:roundtrip) echo -len_control=0 ;;
  esac
}
# Inputs per target in the bounded mode; each finishes well inside a minute.
ci_runs() {
  case "$1" in
    render|tokenizer|modern|preview) echo 20000 ;;
    article) echo 4000 ;;  # each input is read into a tree and arranged four times
    modern_render) echo 10000 ;;  # tables are laid out more than once per input
    roundtrip) echo 2000 ;;
    pdbopen) echo 20000 ;;  # a file is written per input
    previewdb) echo 10000 ;;  # a file is written and every page made per input
    feed) echo 20000 ;;
    *) echo 50000 ;;
  esac
}

run_target() {
  local target=$1
  local binary=$root/build/fuzz/tests/fuzz/fuzz_$target
  local seeds=$root/tests/fuzz/corpus/$target
  [ "$target" = tokenizer ] && seeds=$root/tests/fuzz/corpus/render  # the same documents
  [ "$target" = article ] && seeds=$root/tests/data/articles  # the article fixtures
  local regressions=$root/tests/fuzz/regressions/$target
  local work=$root/build/fuzz/corpus/$target
  local artifacts=$root/build/fuzz/artifacts/$target/
  local log=$root/build/fuzz/$target.log
  mkdir -p "$work" "$artifacts"

  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$binary" "$regressions"/* >"$log" 2>&1 || { echo "$target: a saved reproducer fails again"; tail -40 "$log"; return 1; }
  fi

  local limit
  if [ "$mode" = ci ]; then
    # A fresh corpus and a fixed seed make the bounded run the same every time.
    rm -rf "$work" && mkdir -p "$work"
    limit=(-runs="$(ci_runs "$target")" -seed=1)
  else
    limit=(-max_total_time="$seconds")
  fi
  local start=$SECONDS
  if "$binary" "${limit[@]}" -max_len="$(max_len "$target")" $(extra_flags "$target") \
       -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "$seeds" >>"$log" 2>&1; then
    echo "$target: ok, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1) inputs in $((SECONDS - start)) s"
  else
    echo "$target: FAILED after $((SECONDS - start)) s (log $log, artifacts in $artifacts)"
    grep -A30 -E '^==[0-9]+==ERROR|runtime error|deadly signal|Test unit written' "$log" | head -60
    return 1
  fi
}

status=0
pids=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
