#!/usr/bin/env python3
"""Compares pelora-replay rows from another platform with the Linux ones.

    compare-replay-rows.py LINUX.tsv OTHER.tsv [OTHER_SAVEDATA]

The same game on both: the same number of rows, every frame, phase and
integer column identical, so every phase change (catch, wind-up, landing)
falls on the same frame. Only the columns that pass through atan2, cos and
sin (the aim, the throw's velocity, and the flight, camera and landing
point that follow from it) may differ, and only in their last bits, counted
in units in the last place of the quantity they belong to: the velocity's
largest component for vel_x and vel_y (MinGW's sin(pi) is 1.2246063e-16
where glibc's is 1.2246468e-16, far apart for a number that small, yet both
are zero to the last bit of a speed of 32), the largest coordinate for the
positions, the angle itself for the aim. best_x is stored as a
single-precision float, so it must come out identical, and so must the
saved file: the three floats of the Linux record (start values around the
last row's best_x), little-endian.
"""
import struct
import sys

# Derived from atan2, cos or sin, by the quantity whose scale their last bits
# are counted in; everything else must match exactly.
TRIG_GROUPS = {
    "aim": ["aim_angle"],
    "velocity": ["vel_x", "vel_y"],
    "position": ["fruit_x", "fruit_y", "camera_x", "camera_y", "landing_x"],
}
# "The last bits": at most this many units in the last place of the larger
# magnitude. A one-unit difference in the velocity grows by adding up over a
# flight of some hundred frames, into a few units of a position's last place.
MAX_ULPS = 64
START_VALUE = -9700.0


def ulp(scale):
    """The unit in the last place of a double of this magnitude."""
    if scale == 0.0:
        return 5e-324
    return 2.0 ** (int(scale.hex().rsplit("p", 1)[1]) - 52)


def group_scales(header, row):
    """Each trig-derived column's scale: the largest magnitude in its group."""
    scales = {}
    for names in TRIG_GROUPS.values():
        scale = max(abs(float(row[header.index(name)])) for name in names)
        for name in names:
            scales[name] = scale
    return scales


def read_rows(path):
    with open(path, "rb") as f:
        data = f.read()
    if b"\r" in data:
        sys.exit(f"{path}: carriage returns in the rows (written in text mode)")
    lines = data.decode("ascii").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line.split("\t") for line in lines]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    linux, other = read_rows(sys.argv[1]), read_rows(sys.argv[2])
    header = linux[0]
    failures = []
    if other[0] != header:
        sys.exit("the headers differ")
    if len(other) != len(linux):
        failures.append(f"{len(other) - 1} rows, Linux has {len(linux) - 1}")
    differing = 0
    for number, (a_row, b_row) in enumerate(zip(linux[1:], other[1:]), start=1):
        if len(a_row) != len(b_row):
            failures.append(f"row {number}: {len(b_row)} columns, Linux has {len(a_row)}")
            continue
        row_differs = False
        scales = group_scales(header, a_row)
        for name, a, b in zip(header, a_row, b_row):
            if a == b:
                continue
            if name in scales and abs(float(a) - float(b)) <= MAX_ULPS * ulp(scales[name]):
                row_differs = True
                continue
            failures.append(f"row {number} (frame {a_row[0]}): {name} {b}, Linux {a}")
        differing += row_differs
    if len(sys.argv) == 4:
        best_x = float(linux[-1][header.index("best_x")])
        expected = struct.pack("<3f", START_VALUE, best_x, START_VALUE)
        with open(sys.argv[3], "rb") as f:
            saved = f.read()
        if saved != expected:
            failures.append(f"saved bytes {saved.hex(' ')}, Linux {expected.hex(' ')}")
    for line in failures[:20]:
        print(line, file=sys.stderr)
    if failures:
        sys.exit(f"{len(failures)} differences beyond the last bits")
    print(f"{len(linux) - 1} rows as on Linux; {differing} differ in the last bits "
          f"of values from atan2, cos and sin")


if __name__ == "__main__":
    main()
