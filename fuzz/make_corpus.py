#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus into fuzz/corpus/, the same bytes on
every run: pictures of every PNG form the loader handles and a few broken
ones, save files of the lengths that matter, scripts with every line form,
and numbers that sit on rounding edges.

    python3 fuzz/make_corpus.py
"""
import math
import os
import shutil
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def chunk(kind, body, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + body)
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Channels per pixel of each colour type.
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def sample(x, y, c, depth):
    """A pattern that uses the whole range of the depth."""
    top = (1 << depth) - 1
    return ((x * 7 + y * 13 + c * 5) * 37) % (top + 1)


def pack_row(values, depth):
    if depth == 8:
        return bytes(values)
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(values), per_byte):
        byte = 0
        group = values[i:i + per_byte]
        for j, v in enumerate(group):
            byte |= v << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp, cycle_filters):
    """Each row with its filter byte: 0 only, or the five filters in turn."""
    out = bytearray()
    previous = bytes(len(rows[0])) if rows else b""
    for n, row in enumerate(rows):
        kind = n % 5 if cycle_filters else 0
        filtered = bytearray()
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            filtered.append((x - predictor) & 0xFF)
        out.append(kind)
        out += filtered
        previous = row
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
         (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def image_data(width, height, colour, depth, interlaced, cycle_filters=False):
    channels = CHANNELS[colour]
    bpp = max(1, channels * depth // 8)

    def rows_of(xs, ys):
        rows = []
        for y in ys:
            values = [sample(x, y, c, depth) for x in xs for c in range(channels)]
            rows.append(pack_row(values, depth))
        return rows

    if not interlaced:
        return filter_rows(rows_of(range(width), range(height)), bpp, cycle_filters)
    data = b""
    for x0, y0, dx, dy in ADAM7:
        xs, ys = range(x0, width, dx), range(y0, height, dy)
        if len(xs) and len(ys):
            data += filter_rows(rows_of(xs, ys), bpp, cycle_filters)
    return data


def png(width, height, colour, depth, interlaced=False, trns=None,
        cycle_filters=False, palette_size=None):
    out = SIGNATURE + chunk(b"IHDR", struct.pack(
        ">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlaced else 0))
    if colour == 3:
        count = palette_size or (1 << depth)
        out += chunk(b"PLTE", bytes((i * 41 + k * 90) % 256
                                    for i in range(count) for k in range(3)))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    raw = image_data(width, height, colour, depth, interlaced, cycle_filters)
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    return out + chunk(b"IEND", b"")


def pictures():
    files = {}
    for depth in (1, 2, 4, 8):
        files[f"palette-{depth}bit.png"] = png(5, 3, 3, depth)
    files["palette-8bit-trns.png"] = png(6, 4, 3, 8, trns=bytes([0, 128, 255, 7]))
    files["palette-4bit-short-palette.png"] = png(5, 3, 3, 4, palette_size=3)
    for depth in (1, 2, 4, 8, 16):
        files[f"grey-{depth}bit.png"] = png(5, 3, 0, depth)
    files["grey-8bit-trns.png"] = png(5, 3, 0, 8, trns=struct.pack(">H", 37))
    files["grey-16bit-trns.png"] = png(5, 3, 0, 16, trns=struct.pack(">H", 1000))
    for depth in (8, 16):
        files[f"grey-alpha-{depth}bit.png"] = png(5, 3, 4, depth)
        files[f"rgb-{depth}bit.png"] = png(5, 3, 2, depth)
        files[f"rgba-{depth}bit.png"] = png(5, 3, 6, depth)
    files["rgb-8bit-trns.png"] = png(5, 3, 2, 8, trns=struct.pack(">HHH", 37, 74, 111))
    files["rgba-8bit-all-filters.png"] = png(7, 10, 6, 8, cycle_filters=True)
    files["interlaced-rgba-8bit.png"] = png(9, 9, 6, 8, interlaced=True)
    files["interlaced-palette-2bit.png"] = png(11, 5, 3, 2, interlaced=True)
    files["interlaced-grey-16bit.png"] = png(3, 10, 0, 16, interlaced=True)
    files["interlaced-1x1.png"] = png(1, 1, 2, 8, interlaced=True)

    good = png(5, 3, 6, 8)
    idat_at = good.index(b"IDAT") - 4
    files["broken-truncated-idat.png"] = good[:idat_at + 14]
    files["broken-signature-only.png"] = SIGNATURE
    files["broken-short-signature.png"] = SIGNATURE[:5]
    files["broken-no-iend.png"] = good[:-12]
    files["broken-ihdr-crc.png"] = SIGNATURE + chunk(
        b"IHDR", struct.pack(">IIBBBBB", 5, 3, 8, 6, 0, 0, 0), crc=0) + good[33:]
    files["broken-zlib.png"] = SIGNATURE + good[8:33] + chunk(
        b"IDAT", b"\x78\x9c" + bytes(range(40))) + chunk(b"IEND", b"")
    files["broken-too-big.png"] = SIGNATURE + chunk(b"IHDR", struct.pack(
        ">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)) + good[33:]
    files["broken-zero-width.png"] = SIGNATURE + chunk(b"IHDR", struct.pack(
        ">IIBBBBB", 0, 3, 8, 6, 0, 0, 0)) + good[33:]
    files["broken-palette-missing.png"] = SIGNATURE + chunk(b"IHDR", struct.pack(
        ">IIBBBBB", 5, 3, 8, 3, 0, 0, 0)) + good[33:]
    files["broken-bad-depth.png"] = SIGNATURE + chunk(b"IHDR", struct.pack(
        ">IIBBBBB", 5, 3, 3, 2, 0, 0, 0)) + good[33:]
    # Found by fuzzing: an ancillary chunk whose length reads as 1.2 GB,
    # which libpng once tried to hold in memory whole.
    files["found-huge-chunk-length.png"] = bytes.fromhex(
        "89504e470d0a1a0a0000000d49484452000000050000000301030000"
        "0061f857bb0000000e7342495450" "4e0000000100000001080200"
        "0001e7704f4800000e73504c54450000ffff454e4260")
    files["broken-short-idat-data.png"] = SIGNATURE + good[8:33] + chunk(
        b"IDAT", zlib.compress(b"\x00" * 7)) + chunk(b"IEND", b"")
    files["trailing-bytes.png"] = good + b"after the end"
    files["not-a-png.png"] = b"GIF89a\x01\x00\x01\x00"
    files["empty.png"] = b""
    return files


def saves():
    start = struct.pack("<f", -9700.0)
    files = {f"{n}-bytes.dat": bytes((i * 29 + 3) % 256 for i in range(n))
             for n in (0, 4, 6, 11, 12, 13, 40)}
    files["start-values.dat"] = start * 3
    files["record.dat"] = start + struct.pack("<f", -10000.0) + start
    files["nan-best.dat"] = start + struct.pack("<I", 0x7FC00001) + start
    files["infinite-best.dat"] = start + struct.pack("<I", 0xFF800000) + start
    files["nan-payloads-kept.dat"] = (struct.pack("<I", 0x7F800001) +
                                      struct.pack("<f", -1.5) +
                                      struct.pack("<I", 0xFFFFFFFF))
    files["64-bytes.dat"] = bytes(range(64))
    return files


def scripts():
    return {
        "every-form.script": (
            b"\xef\xbb\xbf# a comment 1 2 3 after a byte-order mark\n"
            b"\n"
            b"0 0 0\n"
            b"+5 -7 +1\n"
            b"\t 12\t\t-3   2  shot  \n"
            b"2147483647 -2147483648 7\r\n"
            b"007 -00 4 shot\r\n"
            b"320 240 1/0/1\n"
            b"320 240 1/1 shot\n"
            b"1 2 31 # a comment after a frame\n"
            b"1 2 3 shot #comment\n"
            b"   \t \r\n"
            b"  # indented comment\n"
            b"640 480 16"),
        "missing-field.script": b"1 2\n",
        "extra-word.script": b"1 2 3 shot again\n",
        "not-a-number.script": b"1 2 x\n",
        "out-of-range.script": b"2147483648 0 0\n",
        "buttons-out-of-range.script": b"0 0 32\n0 0 -1\n",
        "too-many-readings.script": b"0 0 0/4/2/1\n",
        "empty-reading.script": b"0 0 1//2\n",
        "plus-minus.script": b"+-1 0 0\n",
        "bad-shot-word.script": b"1 2 3 shoot\n",
        "empty.script": b"",
        "only-newlines.script": b"\n\n\r\n",
        "no-final-newline.script": b"1 1 1",
    }


def number(value, precision, flags=0, width=0, buffer_size=0xFFFF, raw_bits=None):
    bits = raw_bits if raw_bits is not None else struct.unpack("<Q", struct.pack("<d", value))[0]
    return struct.pack("<QHBBH", bits, precision, flags, width, buffer_size)


def numbers():
    cases = [
        ("first-high-score", 10000.0, 2, 0),
        ("exact-half", 10000.125, 2, 0),
        ("half-even-neighbour", 0.625, 2, 0),
        ("half-no-places", 2.5, 0, 0),
        ("below-half", 1.005, 2, 0),
        ("below-half-2", 2.675, 2, 0),
        ("above-half", 0.005, 2, 0),
        ("carry-nines", 9.995000000000001, 2, 0),
        ("carry-new-digit", 999.999, 2, 0),
        ("negative-half", -10000.125, 2, 0),
        ("negative-zero", -0.0, 2, 0),
        ("default-precision", 0.1, 6, 0x80),
        ("smallest-subnormal", 5e-324, 1074, 0x80),
        ("largest", 1.7976931348623157e308, 2, 0),
        ("power-of-ten", 1e22, 0, 0),
        ("every-flag", -3.14159, 3, 0x1F | 0x40),
        ("zero-padded", 3.14159, 2, 0x10 | 0x40),
        ("alternate-no-places", 0.5, 0, 0x08),
        ("upper-infinity", math.inf, 2, 0x20 | 0x40),
        ("many-places", 0.1, 1100, 0x80),
        ("negative-precision", 1.25, 0x8000, 0),
        ("precision-16x", 0.1, 0x4000 | 2000, 0),
        ("refused-precision", 1.25, 0x2000 | 2000, 0),
    ]
    files = {f"{name}.num": number(value, precision, flags, 9)
             for name, value, precision, flags in cases}
    files["nan.num"] = number(0, 2, 0, raw_bits=0x7FF8000000000001)
    files["negative-nan.num"] = number(0, 2, 0x10 | 0x40, 9, raw_bits=0xFFF8000000000000)
    files["short-buffer.num"] = number(10000.125, 2, 0, 0, buffer_size=5)
    files["no-buffer.num"] = number(10000.125, 2, 0, 0, buffer_size=0)
    return files


def submissions():
    """Board submissions: the recorded game's first throw as the page sends
    it, and the ways a body goes wrong."""
    import json
    game = os.path.join(os.path.dirname(ROOT), "..", "tests", "data", "recorded_game.script")
    with open(game, encoding="ascii") as f:
        frames = [line for line in f if line.strip() and not line.lstrip().startswith("#")]
    throw = "".join(frames[3:197])  # the press that lets it fall to the landing

    def body(name="Ann", recording=throw, distance="480.00"):
        return json.dumps({"name": name, "recording": recording, "distance": distance},
                          ensure_ascii=False).encode()

    return {
        "throw.json": body(),
        "throw-header.json": body(recording="# version: 1.1.0\r\n" + throw),
        "japanese-name.json": body(name="ペローラ名人"),
        "override-name.json": body(name="Ann\u202e"),
        "claim-off.json": body(distance="480.02"),
        "claim-number.json": json.dumps({"name": "Ann", "recording": throw,
                                         "distance": 480.0}).encode(),
        "malformed.json": body(recording="100 100 1\n100 y 0\n"),
        "no-landing.json": body(recording="100 100 1\n100 100 0\n"),
        "not-json.json": b'{"name": ',
    }


def main():
    targets = {"image_load": pictures(), "high_score": saves(),
               "replay_script": scripts(), "number_format": numbers(),
               "board_submission": submissions()}
    for target, files in targets.items():
        folder = os.path.join(ROOT, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in sorted(files.items()):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    print(f"corpus written to {ROOT}")


if __name__ == "__main__":
    main()
