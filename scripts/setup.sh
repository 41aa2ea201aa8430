#!/usr/bin/env bash
# Installs what the project needs when the machine lacks any of it, and does
# nothing (no package list update either) when nothing is missing.
#
#   scripts/setup.sh           the build and every test tool (scripts/test.sh)
#   scripts/setup.sh --build   only what building the programs needs (the demo)
set -euo pipefail
have_header() {  # a header in /usr/include or in a multiarch folder below it
  compgen -G "/usr/include/$1" >/dev/null || compgen -G "/usr/include/*/$1" >/dev/null
}
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
have_header utf8proc.h || need+=(libutf8proc-dev)
# wirefeed: feeds are read with expat and fetched with libcurl; books: the
# zip with libzip, its container, package and contents with expat
have_header expat.h || need+=(libexpat1-dev)
have_header zip.h || need+=(libzip-dev)
have_header curl/curl.h || need+=(libcurl4-openssl-dev)
# pages in other character sets and letters the handheld lacks: ICU
have_header unicode/ucnv.h || need+=(libicu-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
if [ "${1:-}" != --build ]; then
  command -v clang++ >/dev/null || need+=(clang)
  have_header gtest/gtest.h || need+=(libgtest-dev)
  have_header benchmark/benchmark.h || need+=(libbenchmark-dev)
  command -v python3 >/dev/null || need+=(python3)  # the tests' loopback web server
  command -v chromium >/dev/null || need+=(chromium)  # leafview's browser test
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null || need+=(libclang-rt-dev)
  # Checking the manual pages and building the .deb (scripts/install_check.sh).
  command -v mandoc >/dev/null || need+=(mandoc)
  command -v groff >/dev/null || need+=(groff-base)
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  command -v file >/dev/null || need+=(file)
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${need[@]}"
fi
