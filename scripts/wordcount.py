#!/usr/bin/env python3
"""wordcount.py -- how much of each page a database keeps.

    scripts/wordcount.py DATABASE.pdb SITE_DIRECTORY [--pages]

SITE_DIRECTORY is the folder leafconv ran in (record paths are relative to
it). For every page that has a record, counts the words a browser shows
(text outside head, script and style, plus the alt text of images) and the
words in the page's records (every text run of the stream; the parts of a
long document together, their navigation lines left out), and prints the
totals; with --pages, a line per page as well. Words are runs of
non-blank characters. A file stored more than once (under several
spellings) is counted once, by its fullest copy. The count of words in the
database can pass the browser's where the converter shows what a browser
hides (the text of unknown elements, for instance), or where two words run
together. So the words are also matched one by one (by their ASCII letters,
digits and marks, so that character sets do not matter): how many of the
page's words the records hold, and how many words of the records the page
does not have.
"""
import collections
import html.parser
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stream_format as sf  # noqa: E402


def read_records(path):
    """The records of a database file: (key, body) with the body expanded."""
    data = open(path, "rb").read()
    count = struct.unpack(">H", data[76:78])[0]
    offsets = [struct.unpack(">I", data[78 + 8 * i:82 + 8 * i])[0] for i in range(count)]
    offsets.append(len(data))
    for i in range(count):
        record = data[offsets[i]:offsets[i + 1]]
        zero = record.find(b"\0")
        key = record[:zero].decode("latin-1")
        at = zero + 1
        compressed = record[at:at + 1] == b"X"
        if compressed:
            at += 1
        at = record.find(b"\0", at) + 1
        body = record[at:]
        yield key, expand(body) if compressed else body


def expand(data):
    """The record compression undone: literals, runs, copies, space pairs."""
    out = bytearray()
    i = 0
    while i < len(data):
        c = data[i]
        i += 1
        if 1 <= c <= 8:
            out += data[i:i + c]
            i += c
        elif c < 0x80:
            out.append(c)
        elif c >= 0xC0:
            out += b" " + bytes([c ^ 0x80])
        else:
            if i >= len(data):
                break
            pair = (c << 8) | data[i]
            i += 1
            distance, length = (pair >> 3) & 0x7FF, (pair & 7) + 3
            for _ in range(length):
                out.append(out[-distance] if distance <= len(out) and distance > 0 else 0)
    return bytes(out)


NAVIGATION = re.compile(rb"^(<< Part \d+ of \d+|Part \d+ of \d+ >>)$")


def stream_words(body):
    """The words of a stream's text runs. Lines and moves of the pen end
    words, runs of text do not; a word broken after its hyphen at the end of
    a line is one word with the start of the next line."""
    lines, line = [], []
    for code, value in sf.items(body):
        if code == sf.TEXT:
            line.append(value)
        elif code == sf.NEWLINE:
            lines.append(b"".join(line))
            line = []
        elif code == sf.POSITION:  # a move of the pen parts two runs (columns, cells)
            line.append(b" ")
        elif code == sf.EOT:
            break
    lines.append(b"".join(line))
    words = []
    joined = False  # the last line ended in a hyphen: its word goes on
    for text in lines:
        if NAVIGATION.match(text.strip()):
            continue
        split = text.split()
        if joined and split:
            words[-1] += split.pop(0)
        words += split
        joined = bool(split) and split[-1].endswith(b"-") and len(split[-1]) > 1
    return words


class Visible(html.parser.HTMLParser):
    """Counts the words a browser shows."""
    HIDDEN = {"head", "script", "style", "title"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hidden = 0
        self.texts = []

    def handle_starttag(self, tag, attrs):
        if tag in self.HIDDEN:
            self.hidden += 1
        elif tag == "img":
            for name, value in attrs:
                if name == "alt" and value:
                    self.texts.append(" " + value + " ")
        elif tag not in ("a", "b", "i", "em", "strong", "span", "code", "tt", "acronym", "abbr",
                         "var", "sub", "sup", "u", "s", "small", "big", "font", "q", "kbd", "samp"):
            self.texts.append(" ")  # blocks and breaks separate words

    def handle_endtag(self, tag):
        if tag in self.HIDDEN:
            self.hidden = max(0, self.hidden - 1)
        elif tag == "body" or tag == "html":
            self.hidden = 0

    def handle_data(self, data):
        if not self.hidden:
            self.texts.append(data)


def page_words(path):
    parser = Visible()
    parser.feed(open(path, "rb").read().decode("utf-8", "replace"))
    parser.close()
    return "".join(parser.texts).split()


SKELETON = re.compile(r"[^\x21-\x3e\x40-\x7e]")


def skeletons(words):
    """Words compared by their ASCII letters, digits and marks alone (without
    "?", which stands for what the handheld cannot show), so that character
    sets do not matter."""
    counts = collections.Counter()
    for word in words:
        text = word.decode("latin-1") if isinstance(word, bytes) else word
        text = SKELETON.sub("", text)
        if text:
            counts[text] += 1
    return counts


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    database, site = argv[1], argv[2]
    show_pages = "--pages" in argv[3:]
    files = {}
    for folder, _, names in os.walk(site):
        for name in names:
            full = os.path.join(folder, name)
            files.setdefault(os.path.relpath(full, site).lower(), full)

    # key path -> [words, records]; then parts "<path>/<k>" go to their document
    found, records = {}, 0
    for key, body in read_records(database):
        records += 1
        match = re.search(r"(@@|::)\[(.*)\]$", key)
        if match:
            entry = found.setdefault(match.group(2), [[], 0])
            entry[0] += stream_words(body)
            entry[1] += 1
    documents = {}
    for path, (words, count) in found.items():
        part = re.match(r"^(.*)/([2-9]|[1-9]\d+)$", path)
        if part and part.group(1) in found:
            path = part.group(1)
        entry = documents.setdefault(path, [[], 0])
        entry[0] += words
        entry[1] += count

    pages = {}  # real file -> [words in its fullest copy, its records, path, copies]
    for path, (words, count) in documents.items():
        full = files.get(os.path.normpath(path).lower())
        if full is None:
            continue
        real = os.path.realpath(full)
        best = pages.setdefault(real, [words, count, path, 0])
        best[3] += 1
        if len(words) > len(best[0]):
            best[0:3] = [words, count, path]

    shown_total = kept_total = same_total = extra_total = 0
    rows = []
    for real, (words, count, path, copies) in sorted(pages.items(), key=lambda item: item[1][2]):
        visible = page_words(real)
        shown = len(visible)
        shown_total += shown
        kept_total += len(words)
        # words of the page found in its records, and words of the records
        # the page does not have (two words run together, style sheets)
        page_count, record_count = skeletons(visible), skeletons(words)
        same = sum((page_count & record_count).values())
        extra = sum((record_count - page_count).values())
        same_total += same
        extra_total += extra
        rows.append((path, shown, len(words), count, copies, same, extra))
    if show_pages:
        print("| page | words a browser shows | words in the database | of them the page's | not the page's |"
              " records (parts) | copies |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for path, shown, words, count, copies, same, extra in rows:
            print(f"| {path} | {shown} | {words} | {same} | {extra} | {count} | {copies} |")
        print()
    share = 100.0 * kept_total / shown_total if shown_total else 100.0
    html_files = sum(1 for name in files if name.endswith((".html", ".htm")))
    same_share = 100.0 * same_total / shown_total if shown_total else 100.0
    extra_share = 100.0 * extra_total / kept_total if kept_total else 0.0
    print("| database | records | pages stored (HTML files in the folder) | pages stored more than once |"
          " pages in parts | words a browser shows | words in the database | of them the page's |"
          " words the page does not have |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    copied = sum(1 for row in rows if row[4] > 1)
    parted = sum(1 for row in rows if row[3] > 1)
    print(f"| {os.path.basename(database)} | {records:,} | {len(rows):,} ({html_files:,}) | {copied:,} |"
          f" {parted:,} | {shown_total:,} | {kept_total:,} ({share:.1f}%) | {same_total:,} ({same_share:.1f}%) |"
          f" {extra_total:,} ({extra_share:.1f}%) |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
