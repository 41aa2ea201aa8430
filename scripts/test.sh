#!/usr/bin/env bash
# Builds everything and runs every test: once plain, then an optimised
# Release build (-O3) as users and packagers make it, installed, run and
# packaged, then a bounded run of each fuzz target, then every test again
# under AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are errors
# in every build here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEAF_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"
cmake -S . -B build/opt -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEAF_WERROR=ON >/dev/null
cmake --build build/opt -j "$jobs"
bash scripts/install_check.sh build/opt
bash scripts/fuzz.sh --ci --jobs "$jobs"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLEAF_SANITIZE=ON -DLEAF_WERROR=ON >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"
