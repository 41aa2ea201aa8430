#!/usr/bin/env bash
# Checks what a user or a packager gets from a build folder (default
# build/opt): installs it into a temporary prefix and runs the installed
# programs from another directory (leafconv on the example site, wirefeed on a
# small news cache so that it starts the installed leafconv), lints every
# manual page, then builds the .deb and checks that it holds exactly the
# installed files.
#
#   scripts/install_check.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build/opt}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"

# Every program in bin has its page, every page its program, and the four
# programs of the project are there.
programs=$(sed -n 's|^bin/||p' "$work/installed")
pages=$(sed -n 's|^share/man/man1/\(.*\)\.1$|\1|p' "$work/installed")
[ "$programs" = "$pages" ] || fail "programs ($programs) and manual pages ($pages) differ"
for program in leafconv wirefeed leafdump leafview; do
  grep -qx "bin/$program" "$work/installed" || fail "bin/$program is not installed"
done
[ "$(wc -l <"$work/installed")" -eq $((2 * $(echo "$programs" | wc -l))) ] ||
  fail "more than the programs and their pages installed: $(cat "$work/installed")"

# The pages: no warning from either formatter.
for page in "$prefix"/share/man/man1/*.1; do
  lint=$(mandoc -T lint "$page" 2>&1 || true)
  [ -z "$lint" ] || fail "mandoc -T lint $page: $lint"
  lint=$(groff -ww -z -man "$page" 2>&1 || true)
  [ -z "$lint" ] || fail "groff -ww -z -man $page: $lint"
done

# Nothing but the system's programs on the search path: what runs is what was
# installed.
export PATH=/usr/bin:/bin
! command -v leafconv >/dev/null || fail "a leafconv on the search path would hide the installed one"

# leafconv converts (a copy of) the example site through a list file beside
# it, started from another directory; the database is the one the build's
# own leafconv makes of it.
cp -R "$root/examples/site" "$work/site"
printf 'compress on\ndocument index.htm "Example site"\n' >"$work/site/site.lst"
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
"$prefix/bin/leafconv" -o "$work/site.pdb" "@$work/site/site.lst" >"$work/site.out"
"$build/leafconv" -o "$work/site-build.pdb" "@$work/site/site.lst" >/dev/null
cmp -s "$work/site.pdb" "$work/site-build.pdb" || fail "the installed leafconv wrote another database"
! grep -q unavailable "$work/site.out" || fail "links of the example site not found: $(cat "$work/site.out")"
records=$("$prefix/bin/leafdump" "$work/site.pdb" | grep -c '^Record ')
[ "$records" -ge "$(find "$root/examples/site" -name '*.htm' | wc -l)" ] || fail "only $records records for the site"
# leafview checks every link of that database and writes its preview.
"$prefix/bin/leafview" --check "$work/site.pdb" >"$work/check.out" || fail "leafview --check: $(cat "$work/check.out")"
[ "$("$prefix/bin/leafview" -o "$work/view" "$work/site.pdb")" = "$work/view/index.html" ] || fail "leafview wrote no preview"

# wirefeed starts the leafconv beside it on a one-category cache.
news=$work/news
lid() { printf 'LID\001\002\003\004\005\006\007\010\011\012\013\014\015%s\000' "$2" >"$1"; }
mkdir -p "$news/cache/sport"
lid "$news/cache/sport/S_ID.LID" "Football"
printf '<TITLE>Cup final tonight</TITLE>\n<p>The final.\n' >"$news/cache/sport/S1.HTM"
# (".pdb" written out: the converter adds none when the start directory's path
# holds a full stop, as a temporary directory's may.)
printf 'directory cache\noutput sport.pdb\nsport "Sport"\n' >"$news/wfd.ini"
(cd "$news" && "$prefix/bin/wirefeed" </dev/null >"$work/news.out" 2>&1) || fail "wirefeed failed: $(cat "$work/news.out")"
grep -q "Executing 'leafconv @\"$news/cache/parser.wfd\"' ..." "$work/news.out" || fail "wirefeed: $(cat "$work/news.out")"
grep -q "Processing 'wfdindex.htm'" "$work/news.out" || fail "the converter did not run: $(cat "$work/news.out")"
[ -f "$news/sport.pdb" ] || fail "wirefeed wrote no database: $(cat "$work/news.out")"
keys=$("$prefix/bin/leafdump" "$news/sport.pdb" | sed -n "s/^Record [0-9]*: key '\([^']*\)'.*/\1/p" | sort)
expected=$(printf '%s\n' "PointCast News@@[wfdindex.htm]" "PointCast News::[sport/s1.htm]" \
  "PointCast News::[sport/s_id.htm]" "PointCast News::[sport/wfd.htm]" | sort)
[ "$keys" = "$expected" ] || fail "wirefeed's database holds: $keys"
[ "$(cd "$news" && find . -type f | sort | tr '\n' ' ')" = \
  "./cache/sport/S1.HTM ./cache/sport/S_ID.LID ./sport.pdb ./wfd.ini " ] || fail "wirefeed left files behind"

# The package: named leafconv, the project's version, dependencies found by
# dpkg-shlibdeps, exactly the installed files under /usr.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.out" 2>&1) || fail "cpack: $(cat "$work/cpack.out")"
deb=$(ls "$work"/package/*.deb)
dpkg-deb -c "$deb"
[ "$(dpkg-deb -f "$deb" Package)" = leafconv ] || fail "package name $(dpkg-deb -f "$deb" Package)"
version=$(sed -n 's/^project([a-z]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no computed dependencies: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort >"$work/packaged"
cmp -s "$work/installed" "$work/packaged" || fail "the package holds other files: $(diff "$work/installed" "$work/packaged")"
echo "install check: ok ($(basename "$deb"))"
