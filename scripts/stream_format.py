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
