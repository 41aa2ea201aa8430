#!/usr/bin/env bash
# leafview in a real browser. Converts the example site and a generated site
# that uses every font, decoration, rule, list, named anchor and fragment, and
# a word too wide for the screen; previews both; and has headless Chromium
# open every page of each preview through tests/browser/check.html, which
# checks in the browser's own layout that each text is drawn exactly as wide
# as its textLength and that every link and fragment leads somewhere. Then
# takes a screenshot of one record into the build folder.
#
#   leafview_browser.sh LEAFCONV LEAFVIEW SOURCE_DIR BUILD_DIR
#
# Only local files are opened; the browser runs without network services
# and with a fresh profile each time.
set -euo pipefail
leafconv=$1 leafview=$2 source=$3 build=$4

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "chromium is not installed (scripts/setup.sh installs it)"
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/leafview-browser-XXXXXX")
[ -n "${LEAFVIEW_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

chrome() {
  local profile
  profile=$(mktemp -d "$work/profile-XXXXXX")
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" "$@" 2>>"$work/chromium.log"
}

# The generated site: every font and decoration, nested lists, rules of
# several widths, centring, named anchors reached through fragments (quoted
# and not), a word wider than the screen, and characters above 127.
site=$work/generated
mkdir -p "$site/part"
cat >"$site/index.htm" <<'HTML'
<html><head><title>Every style</title></head><body>
<h1>Every style</h1>
<p>Plain, <b>bold</b>, <i>underlined</i>, <s>struck</s>, <u><s>both at once</s></u>,
<font size=3>large</font>, <font size="+1">larger</font> and <code>code</code>.
<h2>Second heading</h2><h3>Third heading</h3>
<center>A centred line of text</center>
<hr><hr width=50%><hr width=120>
<ol><li>One<li>Two<ul><li>Nested<li>Items</ul><li>Three</ol>
<p>Entities: caf&eacute; &amp; cr&egrave;me, &lt;tags&gt;, &copy; &reg; &quot;quoted&quot;.
<p><font size=3>Pneumonoultramicroscopicsilicovolcanoconiosis</font> runs past the edge.
<p><a href="part/details.htm">Details</a>, <a href="part/details.htm#end">the end of the details</a>,
<a href="#top">a fragment alone</a> and <a href="more.htm">more</a>.
<p><a name="bottom">The bottom</a> of the first page.
</body></html>
HTML
cat >"$site/more.htm" <<'HTML'
<html><body><a name="top"></a><h2>More</h2>
<p><b>Bold <i>and underlined</i></b> then <s>struck <font size=3>large</font></s>.
<p><a href="index.htm#bottom">Back to the bottom of the start</a> or
<a href="part/details.htm#"end"">a quoted fragment</a>.
</body></html>
HTML
cat >"$site/part/details.htm" <<'HTML'
<html><body><h1>Details</h1>
<p>A page in a folder of its own, with a list:
<ul><li>first<li><b>second</b><li><i>third</i></ul>
<p><a href="../more.htm">Up to more</a>.
<p><a name="end">The end.</a>
</body></html>
HTML

status=0
preview() {  # name, directory of the site, start page, title
  local name=$1 dir=$2 start=$3 title=$4
  (cd "$dir" && "$leafconv" -c -o "$work/$name.pdb" -t "$title" "$start" >"$work/$name.leafconv.log")
  "$leafview" -o "$work/$name" "$work/$name.pdb" >/dev/null
  "$leafview" --check "$work/$name.pdb" >"$work/$name.check" || {
    echo "$name: leafview --check found problems:"; cat "$work/$name.check"; status=1; }
  cp "$source/tests/browser/check.html" "$work/$name/check.html"
  chrome --allow-file-access-from-files --virtual-time-budget=60000 --dump-dom \
    "file://$work/$name/check.html" >"$work/$name.dom" || true
  local verdict
  verdict=$(sed -n '/<pre id="verdict">/{:a;/<\/pre>/!{N;ba};p;q}' "$work/$name.dom" | sed 's/<[^>]*>//g')
  case "$verdict" in
    "LEAFVIEW-CHECK PASS"*) echo "$name: ${verdict#LEAFVIEW-CHECK }; $(tail -1 "$work/$name.check")" ;;
    *) echo "$name: ${verdict:-no verdict (see the log of the browser below)}"
       [ -n "$verdict" ] || tail -20 "$work/chromium.log"
       status=1 ;;
  esac
}

cp -r "$source/examples/site" "$work/example-site"
preview example "$work/example-site" index.htm "Example site"
preview generated "$site" index.htm "Every style"

# One record as the reader sees it: the formatting page of the example.
chrome --hide-scrollbars --window-size=520,760 --screenshot="$build/leafview-record.png" \
  "file://$work/example/0002.html" >/dev/null || true
if [ -s "$build/leafview-record.png" ]; then
  echo "screenshot: $build/leafview-record.png"
else
  echo "no screenshot was written"
  status=1
fi
exit $status
