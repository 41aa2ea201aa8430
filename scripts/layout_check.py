#!/usr/bin/env python3
"""layout_check.py -- does every preformatted line and every table row start a line?

    scripts/layout_check.py DATABASE.pdb SITE_DIRECTORY [--misses N]

SITE_DIRECTORY is the folder leafconv ran in (record paths are relative to
it). For every page that has a record, reads the page's <pre> lines and
<tr> rows in document order, and looks for each, in the same order, in the
lines of the page's records (the parts of a long page together):

- a preformatted line is found when a line of the record begins with its
  first run of non-blank characters;
- a row is found when a line begins with the first word of its first cell
  that is not empty, or with a column's header and ": " followed by it (a
  stacked table names each cell by its column).

Words are compared in ASCII letters, digits and punctuation only (without
"?", which stands for what the handheld cannot show), so the page's
character set and the handheld's do not matter; lines whose first
word has none of them are not counted. A header row (th cells only, first in
its table or in thead) is counted apart: a stacked table names its columns
instead of drawing it. Prints the totals, and with --misses N the first N
lines and rows that were not found. Exits with status 1 when a preformatted
line or a row (header rows aside) was not found, 0 when every one was.
"""
import html.parser
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wordcount import read_records  # noqa: E402
import stream_format as sf  # noqa: E402

HIDDEN = {"head", "script", "style", "template", "noscript", "svg", "math", "canvas", "audio",
          "video", "iframe", "object", "select", "textarea", "button", "title"}
# Characters the handheld's set lacks arrive as "?": both sides drop them,
# with every byte beyond ASCII.
ASCII = re.compile(r"[^\x21-\x3e\x40-\x7e]")
OTHER = re.compile(r"[^\x20-\x3e\x40-\x7e]")


def ascii_word(text):
    """The first word of a text, reduced to printable ASCII."""
    for word in text.split():
        word = ASCII.sub("", word)
        if word:
            return word
    return ""


class Page(html.parser.HTMLParser):
    """Collects ("pre", first run) and ("row", first word, headers) in order."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.items = []
        self.hidden = 0
        self.pre = 0
        self.pre_text = ""
        self.tables = []  # per open table: dict(row, cells, headers, head)

    def handle_starttag(self, tag, attrs):
        if tag in HIDDEN or any(name == "hidden" for name, _ in attrs):
            if tag not in ("img", "input", "br", "hr", "meta", "link"):
                self.hidden += 1
            return
        if self.hidden:
            return
        if tag in ("pre", "listing", "xmp"):
            self.pre += 1
            if self.pre == 1:
                self.pre_text = ""
        elif tag == "br" and self.pre:
            self.pre_text += "\n"
        elif tag == "table":
            self.tables.append({"row": None, "cell": None, "headers": [], "thead": False, "rows": 0})
        elif self.tables:
            table = self.tables[-1]
            if tag == "thead":
                table["thead"] = True
            elif tag in ("tbody", "tfoot"):
                table["thead"] = False
            elif tag == "tr":
                self.end_row()
                self.begin_row(table)
            elif tag in ("td", "th"):
                if table["row"] is None:
                    self.begin_row(table)
                table["row"]["cells"].append([tag, ""])

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag in HIDDEN and tag not in ("img", "input", "br", "hr", "meta", "link"):
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if tag in HIDDEN:
            if self.hidden:
                self.hidden -= 1
            return
        if self.hidden:
            return
        if tag in ("pre", "listing", "xmp") and self.pre:
            self.pre -= 1
            if self.pre == 0:
                text = self.pre_text
                if text.startswith("\n"):
                    text = text[1:]
                for line in text.split("\n"):
                    word = ascii_word(line)
                    if word:
                        self.items.append(["pre", word, None])
        elif tag == "table" and self.tables:
            self.end_row()
            self.tables.pop()
        elif tag == "tr" and self.tables:
            self.end_row()

    def begin_row(self, table):
        # the row's place among the page's items is where it begins; its
        # word is known when it ends
        item = ["row", "", ""]
        self.items.append(item)
        table["row"] = {"cells": [], "head": table["thead"], "item": item}

    def end_row(self):
        table = self.tables[-1]
        row = table["row"]
        table["row"] = None
        if row is None:
            return
        table["rows"] += 1
        cells = row["cells"]
        heading = all(kind == "th" for kind, _ in cells) and (row["head"] or table["rows"] == 1)
        if heading and len(cells) > 1 and not table["headers"]:
            table["headers"] = [" ".join(text.split()) for _, text in cells]
        for index, (_, text) in enumerate(cells):
            word = ascii_word(text)
            if word:
                header = table["headers"][index] if index < len(table["headers"]) else ""
                row["item"][:] = ["header" if heading and len(cells) > 1 else "row", word, header]
                return

    def handle_data(self, data):
        if self.hidden:
            return
        if self.pre:
            self.pre_text += data
        if self.tables and self.tables[-1]["row"] is not None and self.tables[-1]["row"]["cells"]:
            self.tables[-1]["row"]["cells"][-1][1] += " " + data


NAVIGATION = re.compile(r"^(<< Part \d+ of \d+|Part \d+ of \d+ >>)$")


def stream_lines(body):
    """The text of each line of a stream."""
    lines, line = [], []
    for code, value in sf.items(body):
        if code == sf.TEXT:
            line.append(value.decode("latin-1"))
        elif code == sf.NEWLINE:
            lines.append("".join(line))
            line = []
        elif code == sf.POSITION and line:  # a position parts the runs of a line
            line.append(" ")
    lines.append("".join(line))
    return [OTHER.sub("", text).strip() for text in lines if not NAVIGATION.match(text.strip())]


def main():
    args = sys.argv[1:]
    misses_shown = 0
    if "--misses" in args:
        at = args.index("--misses")
        misses_shown = int(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    database, site = args
    documents = {}
    order = []
    for key, body in read_records(database):
        match = re.search(r"\[([^\]]*)\]$", key)
        if not match:
            continue
        path = match.group(1)
        part = re.match(r"^(.*)/(\d+)$", path)
        number = 1
        if part and not os.path.isfile(os.path.join(site, path)):
            path, number = part.group(1), int(part.group(2))
        if path not in documents:
            documents[path] = {}
            order.append(path)
        documents[path][number] = body
    def begins(text, word):
        """The text begins with the word, or with its start: up to a hyphen
        where the line broke, or as far as a word wider than the screen was
        cut (at least six characters of it)."""
        if text.startswith(word):
            return True
        first = text.split()[0] if text.split() else ""
        return (first.endswith("-") or len(first) >= 6) and word.startswith(first)

    totals = {"pre": [0, 0], "row": [0, 0], "header": [0, 0]}
    misses = []
    seen = set()
    for path in order:
        file = os.path.join(site, path)
        if not os.path.isfile(file):
            continue
        real = os.path.realpath(file)
        if real in seen:
            continue
        seen.add(real)
        page = Page()
        page.feed(open(file, "rb").read().decode("utf-8", "replace"))
        lines = []
        for number in sorted(documents[path]):
            lines += stream_lines(documents[path][number])
        at = 0
        shared = -1  # the line a row began, which its first preformatted line may begin too
        for kind, word, header in page.items:
            if not word:
                continue
            totals[kind][0] += 1
            found = None
            start = at + 1 if kind != "pre" and at == shared else at
            for j in range(start, len(lines)):
                text = lines[j]
                if begins(text, word):
                    found = j
                    break
                if header and text.startswith(ASCII.sub("", header.split()[0]) if header.split() else "\0"):
                    rest = text.split(":", 1)
                    if len(rest) == 2 and begins(rest[1].strip(), word):
                        found = j
                        break
                    # the header took the line; the cell goes on below it
                    if len(rest) == 2 and not rest[1].strip() and j + 1 < len(lines) and begins(lines[j + 1], word):
                        found = j + 1
                        break
            if found is None:
                if len(misses) < misses_shown and kind != "header":
                    misses.append("%s: %s %r" % (path, kind, word))
                continue
            totals[kind][1] += 1
            if kind == "row":
                at = shared = found
            elif kind == "pre":
                at = found + 1
                shared = -1
    print("pages checked: %d" % len(seen))
    for kind, label in (("pre", "preformatted lines"), ("row", "table rows"), ("header", "header rows")):
        count, found = totals[kind]
        share = 100.0 * found / count if count else 100.0
        print("%-20s %8d, starting a line: %8d (%.2f%%)" % (label, count, found, share))
    for miss in misses:
        print("not found:", miss)
    # header rows may be missed: a stacked table names its columns instead
    missed = sum(totals[kind][0] - totals[kind][1] for kind in ("pre", "row"))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
