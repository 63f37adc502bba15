#!/usr/bin/env python3
"""The font shipped beside pelora.exe: a face cut down to printable ASCII and
the characters of the game's texts (every non-ASCII character in the string
literals of presentation/texts.cpp), renamed, since the font's licence lets a
changed copy carry neither the original's font name nor its file name.

    subset-font.py ORIGINAL.ttf OUT.ttf
"""
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Pelora Gothic"
ROOT = pathlib.Path(__file__).resolve().parent.parent


def game_characters():
    source = (ROOT / "presentation" / "texts.cpp").read_text(encoding="utf-8")
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', source):
        chars.update(c for c in literal if ord(c) > 0x7E)
    return "".join(sorted(chars))


def rename(font):
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 16):
            names.setName(FAMILY, 1, record.platformID, record.platEncID, record.langID)
        if record.nameID in (16, 17, 21, 22):
            names.removeNames(nameID=record.nameID)
    for record in names.names:
        if record.nameID == 2:
            style = "Regular"
            names.setName(style, 2, record.platformID, record.platEncID, record.langID)
    for record in list(names.names):
        ids = {3: FAMILY + " Regular (subset)", 4: FAMILY,
               6: FAMILY.replace(" ", "") + "-Regular"}
        if record.nameID in ids:
            names.setName(ids[record.nameID], record.nameID, record.platformID,
                          record.platEncID, record.langID)


def main():
    original, out = sys.argv[1], sys.argv[2]
    font = TTFont(original)
    options = subset.Options()
    options.layout_features = []
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=game_characters())
    subsetter.subset(font)
    rename(font)
    font.save(out)


if __name__ == "__main__":
    main()
