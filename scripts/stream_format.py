"""stream_format.py -- the rendered-item stream for the scripts: the item
codes, the font ids and each font's line height, read from the converter's
own sources (format/stream_format.h and format/stream_format.cpp), so that
the scripts and the programs cannot disagree.
"""
import os
import re

_FORMAT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "format")


def _read(name):
    with open(os.path.join(_FORMAT, name), encoding="utf-8") as source:
        return source.read()


_HEADER = _read("stream_format.h")
_CODES = {name: int(value) for name, value in re.findall(r"\bITEM_([A-Z]+)\s*=\s*(\d+)", _HEADER)}

ANCHOR = _CODES["ANCHOR"]            # name and href, each ending in a zero byte
EOT = _CODES["EOT"]                  # the end of the text
FONT = _CODES["FONT"]                # a font id follows
UNDERLINE = _CODES["UNDERLINE"]      # on (not 0) or off follows
NEWLINE = _CODES["NEWLINE"]
POSITION = _CODES["POSITION"]        # the pen's x follows
TEXT = _CODES["TEXT"]                # text ending in a zero byte
HR = _CODES["HR"]                    # the rule's width follows
STRIKETHROUGH = _CODES["STRIKETHROUGH"]  # on (not 0) or off follows

# The items of two bytes: the code and one operand.
WITH_OPERAND = (FONT, UNDERLINE, POSITION, HR, STRIKETHROUGH)

FONTS = {name: int(value) for name, value in re.findall(r"\b(\w+Font)\s*=\s*(\d+)", _HEADER)}
STD_FONT = FONTS["stdFont"]

# Line height in pixels by font id.
HEIGHTS = dict(enumerate(int(height) for height in re.search(
    r"kLineHeights\[\d+\]\s*=\s*\{([^}]*)\}", _read("stream_format.cpp")).group(1).split(",")))
STD_HEIGHT = HEIGHTS[STD_FONT]


def items(body):
    """The stream's items in order, as (code, value): the text's bytes for
    TEXT, (name, href) for ANCHOR, the operand (None when the stream ends
    first) for an item of two bytes, None otherwise. A string that lacks its
    zero byte runs to the stream's end; EOT is given like any item."""
    i = 0
    while i < len(body):
        code = body[i]
        if code == ANCHOR:
            middle = body.find(b"\0", i + 1)
            end = body.find(b"\0", middle + 1) if middle >= 0 else -1
            name = body[i + 1:middle] if middle >= 0 else body[i + 1:]
            href = body[middle + 1:end] if end >= 0 else (body[middle + 1:] if middle >= 0 else b"")
            yield code, (name, href)
            i = len(body) if end < 0 else end + 1
        elif code == TEXT:
            end = body.find(b"\0", i + 1)
            end = len(body) if end < 0 else end
            yield code, body[i + 1:end]
            i = end + 1
        elif code in WITH_OPERAND:
            yield code, body[i + 1] if i + 1 < len(body) else None
            i += 2
        else:
            yield code, None
            i += 1
