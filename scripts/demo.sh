#!/usr/bin/env bash
# Builds the converter, converts the bundled example site and lists the
# database it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target leafconv leafdump
out="$PWD/build/example.pdb"
(cd examples/site && ../../build/release/leafconv -c -o "$out" -t "Example site" index.htm)
build/release/leafdump "$out"
