#!/usr/bin/env bash
# Builds the converter, converts the bundled example site, lists the
# database it wrote, and ends by writing its preview (leafview) and printing
# the path of the preview's index page.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what the programs need: the test tools come with scripts/test.sh.
bash scripts/setup.sh --build
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target leafconv leafdump leafview
out="$PWD/build/example.pdb"
(cd examples/site && ../../build/demo/leafconv -c -o "$out" -t "Example site" index.htm)
build/demo/leafdump "$out"
echo
echo "Preview of every record as the handheld draws it (open it in a browser):"
build/demo/leafview "$out"
