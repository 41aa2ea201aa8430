#!/usr/bin/env python3
"""article_pictures.py -- where a page's first heading stands, and a picture
of the record's first screens as leafview draws them.

    scripts/article_pictures.py LEAFCONV LEAFVIEW PAGE HEADING [OUTPUT.png]
                                [--screens N] [--title TITLE] [OPTION ...]

Converts PAGE alone (a copy in a temporary folder, so that no linked page is
converted with it) with `LEAFCONV --modern OPTION ... -t TITLE`, and prints
the screen (160 pixels) and line on which HEADING stands: the first line
drawn as a heading (bold, large or underlined) whose letters, and those of
the lines after it, begin with the letters of HEADING, counted over the
record's parts in order. With OUTPUT, leafview
draws the database and headless Chromium takes a picture of the first
record's page at leafview's 2x zoom, cut after the first N screens
(default 2). TITLE (default: PAGE's file name) is the record's title, kept
to one line so that every picture's drawing begins at the same height.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import article_measure  # noqa: E402
import wordcount  # noqa: E402

# leafview's page above the drawing, with a one-line title, and a screen of
# 160 pixels at 2x
PAGE_TOP = 213
SCREEN = 320
WIDTH = 520


def skeletons(words):
    return [s for s in (article_measure.skeleton(w) for w in words) if s]


def heading_place(database, heading):
    """(screen, line) of the first line drawn as a heading whose words, and
    those of the lines after it, begin with the words of heading; None when
    there is none."""
    parts = []
    for key, body in wordcount.read_records(database):
        match = re.search(r"/(\d+)\]$", key)
        parts.append((int(match.group(1)) if match else 1, body))
    want = skeletons(heading.encode("latin-1", "replace").split())
    words, starts, y, number = [], [], 0, 0
    for _, body in sorted(parts):
        for line_words, height, styled in article_measure.stream_lines(body):
            line = skeletons(line_words)
            number += 1
            if styled and line:
                starts.append((len(words), y // 160 + 1, number))
            words += line
            y += height
    for at, screen, number in starts:
        # the heading's own mark ("File system#") or a word cut at the
        # screen's edge: the letters in a row are compared
        if "".join(words[at:at + len(want)]).startswith("".join(want)):
            return screen, number
    return None


def picture(leafview, work, output, screens):
    subprocess.run([leafview, "-o", "view", "out.pdb"], cwd=work, stdout=subprocess.DEVNULL, check=True)
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if browser is None:
        sys.exit("chromium is not installed (scripts/setup.sh installs it)")
    height = PAGE_TOP + screens * SCREEN + 4
    subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                    "--no-first-run", "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--user-data-dir=" + os.path.join(work, "profile"),
                    "--hide-scrollbars", "--virtual-time-budget=5000", "--window-size=%d,%d" % (WIDTH, height),
                    "--screenshot=" + os.path.abspath(output),
                    "file://" + os.path.join(work, "view", "0001.html")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
    if shutil.which("optipng"):
        subprocess.run(["optipng", "-quiet", "-o2", os.path.abspath(output)], check=False)


def option_value(argv, name, default):
    if name not in argv:
        return default
    at = argv.index(name)
    value = argv[at + 1]
    del argv[at:at + 2]
    return value


def main(argv):
    argv = list(argv)
    screens = int(option_value(argv, "--screens", "2"))
    title = option_value(argv, "--title", None)
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    leafconv, leafview, page, heading = (os.path.abspath(argv[1]), os.path.abspath(argv[2]),
                                         os.path.abspath(argv[3]), argv[4])
    rest = argv[5:]
    output = rest.pop(0) if rest and rest[0].endswith(".png") else None
    name = os.path.basename(page)
    work = tempfile.mkdtemp(prefix="leaf-pictures-")
    try:
        shutil.copy(page, os.path.join(work, name))
        subprocess.run([leafconv, "--modern"] + rest + ["-t", title or name, "-o", "out.pdb", name],
                       cwd=work, stdout=subprocess.DEVNULL, check=True)
        place = heading_place(os.path.join(work, "out.pdb"), heading)
        where = "screen %d (line %d)" % place if place else "not found"
        print("%s %s: '%s' on %s" % (name, " ".join(rest) or "(no option)", heading, where))
        if output:
            picture(leafview, work, output, screens)
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
