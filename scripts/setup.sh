#!/usr/bin/env bash
# Installs the build tools the project needs when the machine lacks any of them.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
command -v clang++ >/dev/null || need+=(clang)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/utf8proc.h ] || need+=(libutf8proc-dev)
# wirefeed: feeds are read with expat and fetched with libcurl; books: the
# zip with libzip, its container, package and contents with expat
[ -f /usr/include/expat.h ] || need+=(libexpat1-dev)
[ -f /usr/include/zip.h ] || need+=(libzip-dev)
# pages in other character sets and letters the handheld lacks: ICU
[ -f /usr/include/unicode/ucnv.h ] || need+=(libicu-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
ls /usr/include/curl/curl.h /usr/include/*/curl/curl.h >/dev/null 2>&1 || need+=(libcurl4-openssl-dev)
command -v python3 >/dev/null || need+=(python3)  # the tests' loopback web server
command -v chromium >/dev/null || need+=(chromium)  # leafview's browser test
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
# Checking the manual pages and building the .deb (scripts/install_check.sh).
command -v mandoc >/dev/null || need+=(mandoc)
command -v groff >/dev/null || need+=(groff-base)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v file >/dev/null || need+=(file)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${need[@]}"
fi
