#!/usr/bin/env bash
# Checks that two leafconv builds give the same bytes: the database file and
# the standard output of each, with and without "-c", on the example site and
# on generated 500- and 2,000-page sites.
#
#   scripts/compare_output.sh BEFORE AFTER
#
# BEFORE and AFTER are leafconv executables, or commits (built with the same
# flags in a temporary clone). The sites are written by the benchmark program
# (built in build/bench). Exits non-zero when anything differs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mktemp -d /tmp/leaf-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")

converter() {  # an executable as it is, or a commit built into $work/$2
  if [ -x "$1" ] && [ -f "$1" ]; then
    realpath "$1"
    return
  fi
  git clone -q "$root" "$work/$2-src"
  git -C "$work/$2-src" checkout -q "$1"
  cmake -S "$work/$2-src" -B "$work/$2-build" "${flags[@]}" >/dev/null
  cmake --build "$work/$2-build" -j 2 --target leafconv >/dev/null
  echo "$work/$2-build/leafconv"
}
before=$(converter "$1" before)
after=$(converter "$2" after)

cmake -S . -B build/bench "${flags[@]}" -DLEAF_BENCH=ON >/dev/null
cmake --build build/bench -j 2 --target leafbench >/dev/null
cp -r examples/site "$work/example"
sites=("$work/example index.htm")
for pages in 500 2000; do
  mkdir "$work/site$pages"
  start=$(build/bench/bench/leafbench --write-site="$work/site$pages,$pages")
  sites+=("$work/site$pages $start")
done

# Bytes the generated sites lack: CR LF and lone CR line ends, zero bytes
# (after the first 1,024 bytes: a file with a zero byte among them is not
# text and is refused), lines longer than the 999-character pieces, with a
# CR LF across the mark.
mkdir "$work/edge"
words() { head -c "$1" /dev/zero | tr '\0' 'w' | sed 's/wwwwwww/word. /g'; }
printf '<html>\r\n<body>\r\n<a href="crlf.htm">a</a>\r<a href="zero.htm">z</a>\r\n<a href="long.htm">l</a>\n' \
  >"$work/edge/index.htm"
printf 'first\r\n<p>one\r\ntwo\rthree\r\r\n<b>four</b>\r' >"$work/edge/crlf.htm"
{ printf 'first\n<p>'; words 1400; printf '\nkept\0dropped\nnext line\n'; words 990; printf 'ab\0cdefghijklmnop\nlast\0'; } \
  >"$work/edge/zero.htm"
{ printf 'first\n<p>'; words 993; printf '\r\n'; words 3000; printf '\r\nend'; } >"$work/edge/long.htm"
sites+=("$work/edge index.htm")

failed=0
for entry in "${sites[@]}"; do
  read -r directory start <<<"$entry"
  for option in "" "-c"; do
    for side in before after; do
      program=$before
      [ $side = after ] && program=$after
      (cd "$directory" && rm -f html.pdb &&
        # earlier versions printed a lone carriage return before storing the
        # records; it is no part of what is compared
        "$program" $option "$start" | sed 's/^\r$//' >"$work/$side.out"
        echo "status ${PIPESTATUS[0]}" >>"$work/$side.out"
        mv html.pdb "$work/$side.pdb")
    done
    label="$(basename "$directory") ${option:-plain}"
    if cmp -s "$work/before.pdb" "$work/after.pdb" && cmp -s "$work/before.out" "$work/after.out"; then
      echo "same:    $label ($(stat -c %s "$work/after.pdb") bytes, $(wc -l <"$work/after.out") lines)"
    else
      echo "DIFFERS: $label"
      failed=1
    fi
  done
done
exit $failed
