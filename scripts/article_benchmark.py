#!/usr/bin/env python3
"""article_benchmark.py -- reader mode scored on a benchmark of news pages.

    scripts/article_benchmark.py LEAFCONV BENCHMARK [--option OPT]... [--worst N] [--page ID]...
                                 [--jobs J] [--save FILE] [--show ID] [--body]

BENCHMARK is a folder with html/<id>.html.gz (pages as served) and
ground-truth.json ({id: {"articleBody": text, ...}}). Each page is unzipped
into a folder of its own and converted there as a user converts it:
`LEAFCONV --reader <id>.html` (the options given with --option take the
place of "--reader"); the text of its record is compared with the article a
person marked.

Scoring: texts are cut into tokens (runs of \\w), tokens into shingles
(overlapping runs of four; a text of fewer tokens is one shingle). Per page,
tp counts the shingles in both texts (with multiplicity), fp those only in
the record, fn those only in the article; the three are divided by their
sum, so that every page weighs the same. Printed: precision and recall as
the mean over pages of tp/(tp+fp) and tp/(tp+fn) (a page whose record is
empty has precision 0), F1 = 2PR/(P+R); then the same from the pages' tp, fp
and fn added up; both over all pages and over the pages whose article is
written in a script the record can hold (most of its tokens survive the
folding below); then the N pages of lowest F1.

The record holds text in the handheld's character set (Windows-1252), where
a letter it lacks is stored without its accent, a run of other characters
spelled in Latin (ICU's Any-Latin; Latin-ASCII) and what is left as "?".
The article is folded the same way (each run through ICU's library as the
converter calls it; ICU's uconv tool only when the library cannot be loaded)
before it is cut into tokens, so that a page is not scored on what no record
can hold.

--save FILE writes each page's figures (id, P, R, F1, tp, fp, fn) as tab
separated lines; --show ID prints the record's text of one page. A page
may be named by the start of its id.

--body scores the record without the lines drawn as a heading at its top
(the headline reader mode sets there), to compare with extractors that give
a page's title apart from its article, as the published figures do; the
record itself keeps its headline, and the figures as a user gets them are
those without --body.
"""
import collections
import concurrent.futures
import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import article_measure  # noqa: E402
import wordcount  # noqa: E402

TOKEN = re.compile(r"\w+")


def fold_char(char):
    """A character as a record holds it without transliteration: itself,
    without its accents, or None when it has no place in Windows-1252."""
    for form in (char, "".join(c for c in unicodedata.normalize("NFKD", char) if not unicodedata.combining(c))):
        try:
            form.encode("cp1252")
            return form
        except UnicodeEncodeError:
            pass
    return None


def icu_transliterator():
    """ICU's transliterator "Any-Latin; Latin-ASCII" through its C interface
    (ctypes), applied to a whole text at once as the converter applies it; None
    when the library is not found. (The uconv tool transliterates its input
    piece by piece, and some scripts come out spelled otherwise that way:
    kana after kanji run together where the converter writes a blank.)"""
    import ctypes
    import ctypes.util
    names = [ctypes.util.find_library("icui18n")] + sorted(glob.glob("/usr/lib/*/libicui18n.so.*"))
    for name in (n for n in names if n):
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        version = re.search(r"\.so\.(\d+)", name) or re.search(r"(\d+)", os.path.realpath(name))
        for suffix in ([f"_{version.group(1)}"] if version else []) + [""]:
            if not hasattr(lib, "utrans_openU" + suffix):
                continue
            open_, trans = getattr(lib, "utrans_openU" + suffix), getattr(lib, "utrans_transUChars" + suffix)
            open_.restype = ctypes.c_void_p
            trans.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32), ctypes.c_int32,
                              ctypes.c_int32, ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ctypes.c_int)]
            rules = "Any-Latin; Latin-ASCII"
            ident16 = (ctypes.c_uint16 * (len(rules) + 1))(*[ord(c) for c in rules], 0)
            status = ctypes.c_int(0)
            handle = open_(ident16, len(rules), 0, None, 0, None, ctypes.byref(status))
            if status.value > 0 or not handle:
                return None

            def run(text):
                units = text.encode("utf-16-le")
                length = len(units) // 2
                capacity = max(64, length * 8)
                buffer = (ctypes.c_uint16 * capacity).from_buffer_copy(units + b"\0\0" * (capacity - length))
                size, limit, error = ctypes.c_int32(length), ctypes.c_int32(length), ctypes.c_int(0)
                trans(handle, buffer, ctypes.byref(size), capacity, 0, ctypes.byref(limit), ctypes.byref(error))
                if error.value > 0:
                    return None
                return bytes(buffer)[:size.value * 2].decode("utf-16-le", errors="replace")
            return run
    return None


_ICU = []
_ICU_LOCK = threading.Lock()  # one transliterator, pages scored in threads


def transliterate(runs):
    """Runs of characters spelled in Latin as the converter spells them
    (ICU's Any-Latin; Latin-ASCII, each run whole); through the uconv tool
    when ICU's library cannot be loaded; the runs themselves without either."""
    if not runs:
        return runs
    with _ICU_LOCK:
        if not _ICU:
            _ICU.append(icu_transliterator())
        spelled = [_ICU[0](run) for run in runs] if _ICU[0] is not None else [None]
    if all(s is not None for s in spelled):
        return spelled
    if shutil.which("uconv") is None:
        return runs
    done = subprocess.run(["uconv", "-f", "utf-8", "-t", "utf-8", "-x", "Any-Latin; Latin-ASCII"],
                          input="\n".join(runs).encode("utf-8"), capture_output=True, check=False)
    out = done.stdout.decode("utf-8", errors="replace").split("\n")
    return out if done.returncode == 0 and len(out) == len(runs) else runs


def fold(text, latin=True):
    """The text as a record can hold it: Windows-1252, letters outside it
    without their accents, runs of other characters spelled in Latin (latin)
    with a blank where such a run meets a letter, what is left as '?'."""
    pieces, runs, run = [], [], []
    for char in text + "\0":
        held = fold_char(char) if char != "\0" else ""
        if held is None:
            run.append(char)
            continue
        if run:
            pieces.append(len(runs))
            runs.append("".join(run))
            run = []
        pieces.append(held)
    spelled = transliterate(runs) if latin else ["?" * len(r) for r in runs]
    out = []
    for i, piece in enumerate(pieces):
        if isinstance(piece, int):
            word = "".join(c if fold_char(c) is not None else "?" for c in spelled[piece])
            if out and out[-1][-1:].isalnum() and word[:1].isalnum():
                out.append(" ")
            out.append(word)
            following = pieces[i + 1] if i + 1 < len(pieces) else ""
            if isinstance(following, str) and following[:1].isalnum() and word[-1:].isalnum():
                out.append(" ")
        else:
            out.append(piece)
    return "".join(out)


def shingles(text, size=4):
    tokens = TOKEN.findall(text)
    if not tokens:
        return collections.Counter()
    if len(tokens) < size:
        return collections.Counter([tuple(tokens)])
    return collections.Counter(tuple(tokens[i:i + size]) for i in range(len(tokens) - size + 1))


def compare(record, article):
    """(tp, fp, fn) of one page, divided by their sum."""
    got, want = shingles(record), shingles(fold(article))
    tp = sum((got & want).values())
    fp = sum((got - want).values())
    fn = sum((want - got).values())
    total = tp + fp + fn
    if total == 0:
        return 1.0, 0.0, 0.0
    return tp / total, fp / total, fn / total


def record_text(exe, page_gz, options, body_only=False):
    """The text of the record(s) the page becomes, its parts in order."""
    work = tempfile.mkdtemp(prefix="leaf-bench-")
    try:
        name = os.path.basename(page_gz)[:-3]
        with gzip.open(page_gz, "rb") as source, open(os.path.join(work, name), "wb") as copy:
            copy.write(source.read())
        subprocess.run([exe] + options + [name], cwd=work, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False, timeout=120)
        parts = []
        for database in glob.glob(os.path.join(work, "*.pdb")):
            for key, body in wordcount.read_records(database):
                match = re.search(r"/(\d+)\]$", key)
                parts.append((int(match.group(1)) if match else 1, body))
        lines = []
        for _, body in sorted(parts):
            drawn = article_measure.stream_lines(body)
            if body_only and not lines:  # the first record's heading lines
                while drawn and (drawn[0][2] or not drawn[0][0]):
                    drawn.pop(0)
            lines += [b" ".join(words) for words, _, _ in drawn]
        return b"\n".join(lines).decode("cp1252", errors="replace")
    finally:
        shutil.rmtree(work)


def ratios(tp, fp, fn):
    precision = tp / (tp + fp) if tp + fp else 0.0
    recall = tp / (tp + fn) if tp + fn else 0.0
    f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
    return precision, recall, f1


def showable(article):
    """Whether most of the article's tokens survive folding (pages in
    Cyrillic, Korean or Chinese script become marks the record cannot hold)."""
    return len(TOKEN.findall(fold(article, latin=False))) * 2 >= len(TOKEN.findall(article))


def summary(label, rows):
    count = max(1, len(rows))
    mean_p = sum(r[1] for r in rows) / count
    mean_r = sum(r[2] for r in rows) / count
    mean_f1 = 2 * mean_p * mean_r / (mean_p + mean_r) if mean_p + mean_r else 0.0
    pooled = ratios(sum(r[4] for r in rows), sum(r[5] for r in rows), sum(r[6] for r in rows))
    print(f"{label}:")
    print(f"  mean over pages:  F1 {mean_f1:.3f}  precision {mean_p:.3f}  recall {mean_r:.3f}")
    print(f"  added up:         F1 {pooled[2]:.3f}  precision {pooled[0]:.3f}  recall {pooled[1]:.3f}")


def main(argv):
    args, options, worst, pages, jobs, save, show = [], [], 20, [], 2, None, None
    body_only = "--body" in argv
    argv = [arg for arg in argv if arg != "--body"]
    i = 1
    while i < len(argv):
        if argv[i] in ("--option", "--worst", "--page", "--jobs", "--save", "--show") and i + 1 < len(argv):
            flag, value = argv[i], argv[i + 1]
            i += 2
            if flag == "--option":
                options.append(value)
            elif flag == "--worst":
                worst = int(value)
            elif flag == "--page":
                pages.append(value)
            elif flag == "--jobs":
                jobs = int(value)
            elif flag == "--save":
                save = value
            else:
                show = value
            continue
        args.append(argv[i])
        i += 1
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    exe, bench = os.path.abspath(args[0]), args[1]
    options = options or ["--reader"]
    truth = json.load(open(os.path.join(bench, "ground-truth.json"), encoding="utf-8"))
    def full(prefix):  # a page named by the start of its id
        return next((page for page in sorted(truth) if page.startswith(prefix)), prefix)

    pages = [full(page) for page in pages]
    show = full(show) if show else None
    if show:
        print(record_text(exe, os.path.join(bench, "html", show + ".html.gz"), options, body_only))
        return 0
    ids = pages or sorted(truth)

    def one(page):
        text = record_text(exe, os.path.join(bench, "html", page + ".html.gz"), options, body_only)
        return page, compare(text, truth[page]["articleBody"])

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = dict(pool.map(one, ids))
    rows = []
    for page in ids:
        tp, fp, fn = results[page]
        precision, recall, f1 = ratios(tp, fp, fn)
        rows.append((page, precision, recall, f1, tp, fp, fn))
    apart = "  (the record without its leading heading)" if body_only else ""
    print(f"pages {len(rows)}  options {' '.join(options)}{apart}")
    summary("all pages", rows)
    shown = [row for row in rows if showable(truth[row[0]]["articleBody"])]
    summary(f"the {len(shown)} pages in a script the record holds", shown)
    if save:
        with open(save, "w") as out:
            for row in rows:
                out.write("%s\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\n" % row)
    if worst:
        print(f"the {worst} pages of lowest F1 (F1, precision, recall, url):")
        for row in sorted(rows, key=lambda r: r[3])[:worst]:
            print(f"  {row[3]:.3f} {row[1]:.3f} {row[2]:.3f}  {row[0][:12]}  {truth[row[0]].get('url', '')}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
