#!/usr/bin/env python3
"""Cuts the Gothic face down to the characters the game draws.

usage: make_font.py FACE.ttf TEXTS.cpp OUT.ttf

The characters are those of every string literal in TEXTS.cpp plus what the
number formats can print (digits, sign, point, and the words printf uses for
infinities and NaNs). The licence forbids the original's name on a modified
face, so every name record is replaced by our own.
"""
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Pelora Gothic Subset"
NUMBER_CHARS = "0123456789+-.infaINFA"


def text_characters(source):
    chars = set(NUMBER_CHARS)
    for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', source):
        chars.update(literal)
    # Conversions such as %.2lf are not drawn as written.
    return sorted(c for c in chars if c >= " ")


def main():
    face_path, texts_path, out_path = sys.argv[1:4]
    with open(texts_path, encoding="utf-8") as f:
        chars = text_characters(f.read())
    options = subset.Options()
    options.name_IDs = []          # all names are written anew below
    options.notdef_outline = True
    options.hinting = True         # drawn hinted, as from the whole face
    options.layout_features = []
    font = TTFont(face_path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(chars))
    subsetter.subset(font)
    name = font["name"]
    name.names = []
    for name_id, value in ((1, FAMILY), (2, "Regular"), (3, FAMILY),
                           (4, FAMILY), (6, FAMILY.replace(" ", "")),
                           (13, "IPA Font License Agreement v1.0; see LICENCE.txt")):
        name.setName(value, name_id, 3, 1, 0x409)
        name.setName(value, name_id, 1, 0, 0)
    font.save(out_path)
    print(f"{out_path}: {len(chars)} characters")


if __name__ == "__main__":
    main()
