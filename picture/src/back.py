#!/usr/bin/env python3
"""Writes the background, back++.png's source, as SVG on standard output.

The picture is 640 x 9880. Row 9360 is at world height 0 and the ground line
(world y 400) is on row 9760, so the window at rest shows rows 9360..9839 and
the highest throw brings row 550 to its top. Going up, the sky turns from day
(clouds) through dusk to night (stars), so the height of a throw shows. The
game lays the picture every 640 units leftwards, so everything that crosses
the left or right edge is drawn again on the other side, and the hills are
sums of waves whose periods divide 640.
"""
import math
import random

W, H = 640, 9880
GROUND = 9760  # world y 400

rng = random.Random(4)
out = []


def emit(s):
    """Adds one line of SVG."""
    out.append(s)


def wrapped(x, half_width):
    """The x positions at which a shape centred on x must be drawn to tile."""
    xs = [x]
    if x - half_width < 0:
        xs.append(x + W)
    if x + half_width > W:
        xs.append(x - W)
    return xs


def num(v):
    """A coordinate as short SVG text."""
    return ('%.2f' % v).rstrip('0').rstrip('.')


# --- sky -----------------------------------------------------------------

# The texts are dark grey (64, 64, 64) and the camera can put any row down to
# about 9650 behind them, so every colour above the hills keeps a relative
# luminance of at least 0.27 (3.2:1 against the texts): the night is a moonlit
# blue, not black, and reads as night by its stars and moon.

SKY = [  # row, colour: night at the top, dusk, then day down to the horizon
    (0, '#748dde'), (1500, '#788ddd'), (3000, '#818dda'), (3800, '#948dd4'),
    (4300, '#a48ecc'), (4650, '#bb8eca'), (4950, '#d48dc8'), (5350, '#e494b5'),
    (5750, '#f19ea9'), (6100, '#f9ad99'), (6450, '#fbc493'),
    (6750, '#f3e3c2'), (7100, '#a8d0ee'), (7600, '#5ea6e2'), (8200, '#58a8e8'),
    (9000, '#79c0f0'), (9500, '#a8dbf7'), (GROUND, '#d8f0fc'), (H, '#d8f0fc'),
]


def sky():
    """The sky's colour by height, one gradient over the whole picture."""
    emit('<linearGradient id="sky" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="%d">' % H)
    for row, colour in SKY:
        emit('<stop offset="%s" stop-color="%s"/>' % (num(row / H), colour))
    emit('</linearGradient>')
    emit('<rect width="%d" height="%d" fill="url(#sky)"/>' % (W, H))


# --- night: stars ----------------------------------------------------------

def star_density(row):
    """Stars per 640 x 100 rows: none in daylight, many at the top."""
    if row > 5900:
        return 0.0
    t = min(1.0, (5900 - row) / 3600.0)
    return 3 + 22 * t * t


def stars():
    """Stars, thicker towards the top, with a few bright sparkles."""
    emit('<g>')
    for band in range(0, 5900, 100):
        n = star_density(band + 50)
        count = int(n) + (1 if rng.random() < n - int(n) else 0)
        for _ in range(count):
            x = rng.uniform(0, W)
            y = rng.uniform(band, band + 100)
            fade = min(1.0, (5900 - y) / 1500.0)
            # Larger and brighter than on a black sky, with a halo on the big
            # ones, since the night is only a mid blue.
            r = rng.choice([0.9, 1.0, 1.1, 1.2, 1.4, 1.6, 1.9])
            colour = rng.choice(['#ffffff', '#fff6d8', '#eef3ff', '#ffffff'])
            op = fade * rng.uniform(0.8, 1.0)
            for cx in wrapped(x, 5):
                if r >= 1.4:
                    emit('<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="%s"/>'
                         % (num(cx), num(y), num(r * 2.6), num(op * 0.3)))
                emit('<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="%s"/>'
                     % (num(cx), num(y), num(r), colour, num(op)))
    # a few bright twinkling ones
    for _ in range(70):
        x = rng.uniform(0, W)
        y = rng.uniform(600, 5000)
        s = rng.uniform(3.5, 7.0) * (0.6 if y > 4000 else 1.0)
        fade = min(1.0, (5600 - y) / 1500.0)
        for cx in wrapped(x, s * 1.2):
            emit('<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="%s"/>'
                 % (num(cx), num(y), num(s * 0.9), num(fade * 0.25)))
            emit('<path d="M%s,%s q%s,%s %s,%s q%s,%s %s,%s q%s,%s %s,%s q%s,%s %s,%s z" '
                 'fill="#fffbe8" opacity="%s"/>'
                 % (num(cx), num(y - s), num(s * 0.15), num(s * 0.85), num(s), num(s),
                    num(-s * 0.85), num(s * 0.15), num(-s), num(s),
                    num(-s * 0.15), num(-s * 0.85), num(-s), num(-s),
                    num(s * 0.85), num(-s * 0.15), num(s), num(-s), num(fade)))
            emit('<circle cx="%s" cy="%s" r="%s" fill="#ffffff" opacity="%s"/>'
                 % (num(cx), num(y), num(s * 0.22), num(fade)))
    emit('</g>')


def moon(x, y, r):
    """A crescent moon in a soft halo, the night's landmark."""
    emit('<radialGradient id="halo"><stop offset="0.3" stop-color="#fffbe8" stop-opacity="0.45"/>'
         '<stop offset="1" stop-color="#fffbe8" stop-opacity="0"/></radialGradient>')
    emit('<mask id="crescent"><rect width="%d" height="%d" fill="#000"/>' % (W, H))
    for cx in wrapped(x, r):
        emit('<circle cx="%s" cy="%s" r="%s" fill="#fff"/>' % (num(cx), num(y), num(r)))
        emit('<circle cx="%s" cy="%s" r="%s" fill="#000"/>'
             % (num(cx - r * 0.42), num(y - r * 0.18), num(r * 0.9)))
    emit('</mask>')
    for cx in wrapped(x, r * 3):
        emit('<circle cx="%s" cy="%s" r="%s" fill="url(#halo)"/>' % (num(cx), num(y), num(r * 3)))
    emit('<rect width="%d" height="%d" fill="#fff4c8" mask="url(#crescent)"/>' % (W, H))


# --- dusk: long streaks of cloud -------------------------------------------

def dusk_clouds():
    """Long thin clouds lit by the setting sun."""
    emit('<g>')
    for _ in range(26):
        x = rng.uniform(0, W)
        y = rng.uniform(5300, 7000)
        rx = rng.uniform(50, 150)
        ry = rng.uniform(3.5, 8)
        if y > 6300:
            lit, shade = '#fff0d6', '#f2a07a'
        elif y > 5800:
            lit, shade = '#ffd0b8', '#e07f8c'
        else:
            lit, shade = '#ffc6da', '#c583b8'
        for cx in wrapped(x, rx + 30):
            emit('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.75"/>'
                 % (num(cx + 8), num(y + ry * 0.6), num(rx * 0.92), num(ry * 0.9), shade))
            emit('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.85"/>'
                 % (num(cx), num(y), num(rx), num(ry * 0.75), lit))
            emit('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="0.85"/>'
                 % (num(cx - rx * 0.3), num(y - ry * 0.5), num(rx * 0.45), num(ry * 0.7), lit))
    emit('</g>')


# --- day: fluffy clouds ------------------------------------------------------

def cloud(x, y, width):
    """A heaped cloud whose flat base is at y, centred on x."""
    bumps = []
    n = max(3, int(width / 24))
    for i in range(n):
        t = (i + 0.5) / n
        bx = x - width / 2 + t * width + rng.uniform(-3, 3)
        r = width * (0.10 + 0.07 * (1 - abs(t - 0.5) * 2)) + rng.uniform(-2, 3)
        bumps.append((bx, y - r * 0.6, max(r, 8)))
    for _ in range(1 if width < 120 else 2):  # the heaped top
        t = rng.uniform(0.3, 0.7)
        r = width * rng.uniform(0.17, 0.23)
        bumps.append((x - width / 2 + t * width, y - width * 0.09 - r * 0.75, r))
    base_h = width * 0.08
    for cx in wrapped(x, width / 2 + 60):
        dx = cx - x
        left = x - width / 2 + dx
        emit('<g>')
        emit('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="#c7dbee"/>'
             % (num(left), num(y - base_h + 3), num(width), num(base_h + 2), num(base_h / 1.2)))
        for bx, by, r in bumps:
            emit('<circle cx="%s" cy="%s" r="%s" fill="#c7dbee"/>' % (num(bx + dx), num(by + 4), num(r)))
        emit('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="#ffffff"/>'
             % (num(left + 2), num(y - base_h - 1), num(width - 4), num(base_h), num(base_h / 1.2)))
        for bx, by, r in bumps:
            emit('<circle cx="%s" cy="%s" r="%s" fill="#ffffff"/>' % (num(bx + dx), num(by), num(r - 1)))
        emit('</g>')


def day_clouds():
    """The clouds of the day sky, placed by hand."""
    # rows and widths; the lowest ones show in the window at rest
    placed = [
        (70, 9440, 160), (440, 9400, 200), (250, 9570, 100),
        (580, 9240, 120), (160, 9170, 230), (400, 9010, 130),
        (620, 8850, 210), (250, 8740, 110), (90, 8560, 160), (460, 8440, 240),
        (300, 8230, 120), (610, 8070, 100), (150, 7890, 200), (420, 7740, 130),
        (20, 7550, 110), (280, 7410, 150), (520, 7290, 90),
    ]
    for x, y, w in placed:
        cloud(x, y, w)


def bird(x, y, s, colour='#8294b4'):
    """A far-off bird, two strokes."""
    for cx in wrapped(x, s * 2):
        emit('<path d="M%s,%s q%s,%s %s,%s q%s,%s %s,%s" fill="none" stroke="%s" '
             'stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>'
             % (num(cx - s), num(y - s * 0.2), num(s * 0.5), num(-s * 0.5), num(s), num(s * 0.2),
                num(s * 0.5), num(-s * 0.5), num(s), num(-s * 0.2), colour))


def birds():
    """A few small flocks in the low sky."""
    for x, y, s in [(180, 9300, 7), (196, 9290, 5.5), (168, 9284, 5), (510, 9120, 6),
                    (524, 9128, 5), (330, 8700, 6), (346, 8692, 5), (60, 8350, 6)]:
        bird(x, y, s)


def balloon(x, y):
    """A hot-air balloon, so that the middle of the day sky has a landmark."""
    for cx in wrapped(x, 40):
        emit('<g stroke="#c27a86" stroke-width="1.5" stroke-linejoin="round">')
        emit('<path d="M%s,%s c-26,0 -34,-20 -34,-36 c0,-22 16,-36 34,-36 '
             'c18,0 34,14 34,36 c0,16 -8,36 -34,36 z" fill="#ffcf3f"/>' % (num(cx), num(y)))
        emit('<path d="M%s,%s c-10,0 -14,-20 -14,-36 c0,-22 6,-36 14,-36 '
             'c8,0 14,14 14,36 c0,16 -4,36 -14,36 z" fill="#f07080"/>' % (num(cx), num(y)))
        emit('<path d="M%s,%s l-4,12 M%s,%s l4,12" fill="none"/>'
             % (num(cx - 7), num(y - 2), num(cx + 7), num(y - 2)))
        emit('<rect x="%s" y="%s" width="12" height="9" rx="1.5" fill="#c8925e"/>'
             % (num(cx - 6), num(y + 10)))
        emit('</g>')


# --- near the ground: hills, trees, a windmill -------------------------------

def wave(x, base, parts):
    """Height of a hill line at x: a sum of (amplitude, waves per 640, phase)."""
    y = base
    for amp, k, phase in parts:
        y += amp * math.sin(2 * math.pi * k * x / W + phase)
    return y


def hill_path(base, parts, bottom):
    """The outline of a hill range filled down to the row bottom."""
    pts = ['M0,%d' % bottom]
    for x in range(0, W + 1, 4):
        pts.append('L%d,%s' % (x, num(wave(x, base, parts))))
    pts.append('L%d,%d Z' % (W, bottom))
    return ' '.join(pts)


FAR = [(16, 1, 0.6), (10, 2, 2.1), (5, 5, 0.3)]
NEAR = [(10, 1, 2.7), (7, 3, 1.0), (3, 7, 4.0)]


def tree(x, y, s):
    """A round tree of size s standing at (x, y)."""
    for cx in wrapped(x, s):
        emit('<rect x="%s" y="%s" width="%s" height="%s" fill="#6b4a2c"/>'
             % (num(cx - s * 0.12), num(y - s * 0.9), num(s * 0.24), num(s * 0.95)))
        emit('<circle cx="%s" cy="%s" r="%s" fill="#3d8a3c"/>' % (num(cx), num(y - s * 1.15), num(s * 0.62)))
        emit('<circle cx="%s" cy="%s" r="%s" fill="#57a84a"/>'
             % (num(cx - s * 0.15), num(y - s * 1.28), num(s * 0.4)))


def windmill(x, y):
    """A small windmill on the far hills, standing at (x, y)."""
    for cx in wrapped(x, 30):
        emit('<path d="M%s,%s l5,-34 h8 l5,34 z" fill="#e8e2d4" stroke="#9a92a4" stroke-width="1"/>'
             % (num(cx - 9), num(y)))
        emit('<path d="M%s,%s l9,-7 l9,7 z" fill="#b85a4a"/>' % (num(cx - 9), num(y - 33)))
        hub = (cx, y - 34)
        for k in range(4):
            a = math.radians(20 + 90 * k)
            ex, ey = hub[0] + 24 * math.cos(a), hub[1] + 24 * math.sin(a)
            px, py = -math.sin(a) * 4, math.cos(a) * 4
            emit('<path d="M%s,%s L%s,%s L%s,%s L%s,%s z" fill="#f6f2ea" stroke="#9a92a4" '
                 'stroke-width="0.8"/>'
                 % (num(hub[0] + 5 * math.cos(a)), num(hub[1] + 5 * math.sin(a)), num(ex), num(ey),
                    num(ex + px), num(ey + py), num(hub[0] + 5 * math.cos(a) + px),
                    num(hub[1] + 5 * math.sin(a) + py)))
        emit('<circle cx="%s" cy="%s" r="2.2" fill="#6b5a6a"/>' % (num(hub[0]), num(hub[1])))


def hills():
    """Far and near hills along the horizon, with trees and a windmill."""
    emit('<path d="%s" fill="#a9cdbb"/>' % hill_path(GROUND - 80, FAR, GROUND + 2))
    windmill(150, wave(150, GROUND - 80, FAR) + 3)
    emit('<path d="%s" fill="#79b56a"/>' % hill_path(GROUND - 34, NEAR, GROUND + 2))
    for x, s in [(40, 18), (62, 13), (300, 15), (455, 20), (478, 14)]:
        tree(x, wave(x, GROUND - 34, NEAR) + 4, s)


# --- the ground ------------------------------------------------------------------

def ground():
    """The meadow below the ground line: tufts, blades of grass, flowers."""
    emit('<linearGradient id="grass" gradientUnits="userSpaceOnUse" x1="0" y1="%d" x2="0" y2="%d">'
         % (GROUND, H))
    emit('<stop offset="0" stop-color="#8ed05e"/><stop offset="0.35" stop-color="#67b548"/>'
         '<stop offset="1" stop-color="#3f8a34"/></linearGradient>')
    emit('<rect x="0" y="%d" width="%d" height="%d" fill="url(#grass)"/>' % (GROUND, W, H - GROUND))
    # tufts along the ground line
    x = 0.0
    while x < W:
        h = rng.uniform(4, 9)
        w = rng.uniform(5, 9)
        for cx in wrapped(x, w):
            emit('<path d="M%s,%d l%s,%s l%s,%s l%s,%s l%s,%s z" fill="#8ed05e"/>'
                 % (num(cx - w / 2), GROUND + 1, num(w * 0.25), num(-h), num(w * 0.25), num(h * 0.6),
                    num(w * 0.25), num(-h * 0.8), num(w * 0.25), num(h * 1.2)))
        x += rng.uniform(6, 14)
    # blades of grass, darker and lighter
    for _ in range(520):
        bx = rng.uniform(0, W)
        by = rng.uniform(GROUND + 6, H - 2)
        h = 3 + (by - GROUND) * 0.05 + rng.uniform(0, 3)
        colour = rng.choice(['#4f9a3a', '#5aa642', '#a4dc72', '#3f8a34'])
        lean = rng.uniform(-2, 2)
        for cx in wrapped(bx, 4):
            emit('<path d="M%s,%s l%s,%s" stroke="%s" stroke-width="1.3" stroke-linecap="round"/>'
                 % (num(cx), num(by), num(lean), num(-h), colour))
    # flowers
    for _ in range(44):
        fx = rng.uniform(0, W)
        fy = rng.uniform(GROUND + 8, H - 6)
        r = 1.6 + (fy - GROUND) * 0.012
        petal = rng.choice(['#ffffff', '#ffe45c', '#ff9ec4', '#ffffff'])
        for cx in wrapped(fx, r * 3):
            for k in range(5):
                a = 2 * math.pi * k / 5
                emit('<circle cx="%s" cy="%s" r="%s" fill="%s"/>'
                     % (num(cx + r * math.cos(a)), num(fy + r * math.sin(a)), num(r * 0.75), petal))
            emit('<circle cx="%s" cy="%s" r="%s" fill="#f2a01e"/>' % (num(cx), num(fy), num(r * 0.6)))


def main():
    """Writes the layers from the back to the front."""
    emit('<?xml version="1.0" encoding="UTF-8"?>')
    emit('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
         % (W, H, W, H))
    sky()
    stars()
    moon(500, 2600, 34)
    dusk_clouds()
    day_clouds()
    balloon(470, 8030)
    birds()
    hills()
    ground()
    emit('</svg>')
    print('\n'.join(out))


main()
