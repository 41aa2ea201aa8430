#!/usr/bin/env python3
"""article_measure.py -- how well a record holds a page's article.

    scripts/article_measure.py LEAFCONV SITE DIRECTORY [--reader] [--unmarked] [--limit N] [--every K] [--pages]

Converts each page of DIRECTORY alone (a copy in a temporary folder, so that
no linked page is converted with it) and compares the words of its record
with the words of the page's article, as SITE defines the article:

    fixtures    the text between <!--article--> and <!--/article--> markers
                (pages without markers have no article and are left out)
    python      the element with role="main"
    node        the element with id="apicontent"
    sqlite      the body without its logo, tagline and menus, and without
                the table of contents (div.fancy_toc)
    postgresql  the body without div.navheader and div.navfooter
    mdbook      the <main> element (books made with mdBook: their sidebar,
                menu bar and page links stand outside it)
    rustdoc     the <main> element without its breadcrumbs
                (div.rustdoc-breadcrumbs, the path of links to the modules
                around the item: furniture by name) (API pages made with
                rustdoc: the sidebar and top bar stand outside <main>)
    handbook    the body without its banner (id="banner"), its title line
                (id="title") and its page links (ul.docnav): a DocBook
                handbook, whose pages mark nothing

With --unmarked, each page is converted with its marks of main content
taken away (<main> read as <div>, <article> as <section>, role="main" as
role="none"), its article still defined as above: how the choice fares on
a page that marks nothing. --every K takes one page in K (in name order).

and prints, over all pages: the share of the article's words that reach the
record, the words before the article begins (its first six words in a row),
the share of the record's words that are not the article's, and the screen
(160 pixels) on which the article begins. Words are compared as
scripts/wordcount.py compares them (their ASCII letters, digits and marks),
and the pieces of a word cut at the screen's edge count as that word.
"""
import collections
import glob
import html.parser
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stream_format as sf  # noqa: E402
import wordcount  # noqa: E402

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
        "source", "track", "wbr", "keygen"}
HIDDEN = {"head", "script", "style", "title", "template", "noscript", "svg", "button", "select",
          "textarea"}
INLINE = {"a", "b", "i", "em", "strong", "span", "code", "tt", "abbr", "var", "sub", "sup", "u",
          "s", "small", "big", "font", "q", "kbd", "samp", "cite", "dfn", "del", "ins", "wbr"}


class Article(html.parser.HTMLParser):
    """Collects the visible words inside the elements a test accepts, outside
    the elements another test rejects."""

    def __init__(self, inside, outside):
        super().__init__(convert_charrefs=True)
        self.inside, self.outside = inside, outside
        self.stack = []  # (tag, counts as article, rejected)
        self.hidden = 0
        self.texts = []

    def state(self):
        return self.stack[-1][1:] if self.stack else (False, False)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        taking, rejected = self.state()
        if tag in HIDDEN and tag not in VOID:
            self.hidden += 1
        if tag == "img" and taking and not rejected and not self.hidden and attrs.get("alt") and \
                not self.outside(tag, attrs):
            self.texts.append(" [" + attrs["alt"] + "] ")
        if tag not in INLINE:
            self.texts.append(" ")
        if tag in VOID:
            return
        self.stack.append((tag, taking or self.inside(tag, attrs), rejected or self.outside(tag, attrs)))

    def handle_endtag(self, tag):
        if tag in HIDDEN and self.hidden:
            self.hidden -= 1
        for i in range(len(self.stack) - 1, -1, -1):
            if self.stack[i][0] == tag:
                del self.stack[i:]
                break
        if tag not in INLINE:
            self.texts.append(" ")

    def handle_data(self, data):
        taking, rejected = self.state()
        if taking and not rejected and not self.hidden:
            self.texts.append(data)

    def words(self):
        return "".join(self.texts).split()


def has_class(attrs, name):
    return name in (attrs.get("class") or "").split()


SITES = {
    "python": (lambda t, a: a.get("role") == "main", lambda t, a: False),
    "node": (lambda t, a: a.get("id") == "apicontent", lambda t, a: False),
    "sqlite": (lambda t, a: t == "body",
               lambda t, a: any(has_class(a, c) for c in ("tagline", "menu", "searchmenu", "logo", "fancy_toc"))),
    "postgresql": (lambda t, a: t == "body",
                   lambda t, a: has_class(a, "navheader") or has_class(a, "navfooter")),
    "mdbook": (lambda t, a: t == "main", lambda t, a: False),
    "rustdoc": (lambda t, a: t == "main", lambda t, a: has_class(a, "rustdoc-breadcrumbs")),
    "handbook": (lambda t, a: t == "body",
                 lambda t, a: a.get("id") in ("banner", "title") or has_class(a, "docnav")),
}

UNMARK = [(re.compile(r"<(/?)main\b", re.I), r"<\1div"), (re.compile(r"<(/?)article\b", re.I), r"<\1section"),
          (re.compile(r"""\brole\s*=\s*(["']?)main\1""", re.I), 'role="none"')]


def unmarked(data):
    """The page with its marks of main content taken away."""
    text = data.decode("latin-1")
    for pattern, replacement in UNMARK:
        text = pattern.sub(replacement, text)
    return text.encode("latin-1")

MARKED = re.compile(r"<!--article-->(.*?)<!--/article-->", re.S)


def article_words(site, path):
    text = open(path, "rb").read().decode("utf-8", "replace")
    if site == "fixtures":
        pieces = MARKED.findall(text)
        if not pieces:
            return None
        parser = Article(lambda t, a: True, lambda t, a: False)
        parser.stack.append(("", True, False))
        parser.feed(" ".join(pieces))
    else:
        inside, outside = SITES[site]
        parser = Article(inside, outside)
        parser.feed(text)
    parser.close()
    return parser.words()


def record_lines(exe, path, reader, unmark=False):
    """The record's lines of the page converted alone: (words, height) each,
    its parts in order."""
    work = tempfile.mkdtemp(prefix="leaf-article-")
    try:
        name = os.path.basename(path)
        if unmark:
            with open(path, "rb") as source, open(os.path.join(work, name), "wb") as copy:
                copy.write(unmarked(source.read()))
        else:
            shutil.copy(path, os.path.join(work, name))
        arguments = [exe, "-o", "out.pdb"] + (["--reader"] if reader else []) + [name]
        subprocess.run(arguments, cwd=work, stdout=subprocess.DEVNULL, check=False)
        parts = []
        for key, body in wordcount.read_records(os.path.join(work, "out.pdb")):
            match = re.search(r"/(\d+)\]$", key)
            parts.append((int(match.group(1)) if match else 1, body))
        lines = []
        for _, body in sorted(parts):
            lines += stream_lines(body)
        return lines
    finally:
        shutil.rmtree(work)


def stream_lines(body):
    """The stream's lines without the part links: (words, height, drawn as
    a heading: its first words bold, large or underlined) each."""
    lines, words, font, underline, height, styled = [], [], sf.STD_FONT, False, sf.STD_HEIGHT, None
    for code, value in sf.items(body):
        if code == sf.TEXT:
            if styled is None and value.strip():
                styled = font != sf.STD_FONT or underline
            words.append(value)
        elif code == sf.NEWLINE:
            lines.append((b"".join(words), height, bool(styled)))
            words, height, styled = [], sf.HEIGHTS.get(font, sf.STD_HEIGHT), None
        elif code == sf.POSITION:
            words.append(b" ")
        elif code == sf.FONT:
            font = sf.STD_FONT if value is None else value
            height = max(height, sf.HEIGHTS.get(font, sf.STD_HEIGHT))
        elif code == sf.UNDERLINE:
            underline = value is not None and value != 0
        elif code == sf.EOT:
            break
    lines.append((b"".join(words), height, bool(styled)))
    return [(text.split(), h, s) for text, h, s in lines if not wordcount.NAVIGATION.match(text.strip())]


def skeleton(word):
    text = word.decode("latin-1") if isinstance(word, bytes) else word
    return wordcount.SKELETON.sub("", text)


def measure(exe, site, path, reader, unmark=False):
    article = [w for w in (skeleton(w) for w in article_words(site, path) or []) if w]
    if not article:
        return None
    lines = record_lines(exe, path, reader, unmark)
    record, tops, y = [], [], 0
    for words, height, _ in lines:
        for w in words:
            s = skeleton(w)
            if s:
                record.append(s)
                tops.append(y)
        y += height
    want = collections.Counter(article)
    # a word wider than the screen is cut where its edge falls: its pieces
    # are one word
    prefixes = {w[:k] for w in want for k in range(1, len(w) + 1)}
    joined, joined_tops, i = [], [], 0
    while i < len(record):
        word, top = record[i], tops[i]
        while word not in want and i + 1 < len(record) and (word + record[i + 1]) in prefixes:
            i += 1
            word += record[i]
        joined.append(word)
        joined_tops.append(top)
        i += 1
    record, tops = joined, joined_tops
    have = collections.Counter(record)
    kept = sum(min(n, have[w]) for w, n in want.items())
    outside = sum(max(0, n - want[w]) for w, n in have.items())
    lead = article[:6]
    start = next((i for i in range(len(record)) if record[i:i + len(lead)] == lead), None)
    if start is None:
        start = next((i for i, w in enumerate(record) if w == article[0]), len(record))
    screen = tops[start] // 160 + 1 if start < len(tops) else None
    return {"page": path, "article": len(article), "kept": kept, "record": len(record),
            "outside": outside, "before": start, "screen": screen}


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    exe, site, directory = os.path.abspath(argv[1]), argv[2], argv[3]
    reader = "--reader" in argv
    unmark = "--unmarked" in argv
    limit = int(argv[argv.index("--limit") + 1]) if "--limit" in argv else None
    every = int(argv[argv.index("--every") + 1]) if "--every" in argv else 1
    pages = sorted(glob.glob(os.path.join(directory, "**", "*.html"), recursive=True))[::every][:limit]
    results = [r for r in (measure(exe, site, p, reader, unmark) for p in pages) if r]
    if "--pages" in argv:
        for r in results:
            print("%-40s kept %5.1f%%  before %4d  outside %5.1f%%  screen %s" % (
                os.path.relpath(r["page"], directory), 100.0 * r["kept"] / r["article"], r["before"],
                100.0 * r["outside"] / max(1, r["record"]), r["screen"]))
    if not results:
        print("no pages")
        return 1
    article = sum(r["article"] for r in results)
    kept = sum(r["kept"] for r in results)
    record = sum(r["record"] for r in results)
    outside = sum(r["outside"] for r in results)
    befores = [r["before"] for r in results]
    kept98 = sum(1 for r in results if r["kept"] >= 0.98 * r["article"])
    within = sum(1 for b in befores if b <= 40)
    print("%s%s%s: %d pages; article words kept %.1f%% (pages at 98%% or more: %d); words before the "
          "article: median %d, max %d, pages at most 40: %.0f%%; record words outside the article %.1f%%; "
          "article begins on screen: median %s" % (
              site, " --reader" if reader else "", " --unmarked" if unmark else "", len(results), 100.0 * kept / max(1, article), kept98,
              statistics.median(befores), max(befores), 100.0 * within / len(results),
              100.0 * outside / max(1, record),
              statistics.median([r["screen"] or 0 for r in results])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
