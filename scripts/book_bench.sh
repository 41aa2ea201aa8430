#!/usr/bin/env bash
# Times leafconv on books, side by side with Calibre's ebook-convert making a
# PDB of the same book, in one run (the best of three runs each).
#
#   scripts/book_bench.sh LEAFCONV BOOK.epub [BOOK.epub ...]
#
# ebook-convert (Debian's calibre) is optional: without it only leafconv is
# timed. Everything is written to a temporary folder, removed at the end.
set -euo pipefail
leafconv=$(realpath "$1")
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/book-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

best() {  # best wall time in seconds of three runs of the command
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >"$work/log" 2>&1 || { echo "failed: $*" >&2; tail -5 "$work/log" >&2; return 1; }
    end=$(date +%s.%N)
    best=$(awk -v a="$start" -v b="$end" -v c="$best" 'BEGIN { t = b - a; if (c == "" || t < c) c = t; printf "%.3f", c }')
  done
  echo "$best"
}

echo "| book | leafconv -c (s) | records | ebook-convert to PDB (s) | ratio |"
echo "|---|---:|---:|---:|---:|"
for book in "$@"; do
  name=$(basename "$book")
  cp "$book" "$work/$name"
  ours=$(cd "$work" && best "$leafconv" -c -o leaf.pdb "$name")
  records=$(od -An -tu1 -j76 -N2 "$work/leaf.pdb" | awk '{ print $1 * 256 + $2 }')
  theirs="-" ratio="-"
  if command -v ebook-convert >/dev/null; then
    theirs=$(cd "$work" && best ebook-convert "$name" calibre.pdb)
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.0f", b / a }')
  fi
  echo "| $name | $ours | $records | $theirs | $ratio |"
done
