#!/usr/bin/env bash
# Builds the converter, converts the bundled example site, lists the
# database it wrote, and ends by writing its preview (leafview) and printing
# the path of the preview's index page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target leafconv leafdump leafview
out="$PWD/build/example.pdb"
(cd examples/site && ../../build/release/leafconv -c -o "$out" -t "Example site" index.htm)
build/release/leafdump "$out"
echo
echo "Preview of every record as the handheld draws it (open it in a browser):"
build/release/leafview "$out"
