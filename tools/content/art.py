"""The pack's drawing library: flat, friendly shapes for a young child.

Pictures are drawn on a `Canvas` at three times their size and scaled down
once, which gives smooth edges with nothing but PIL. Coordinates are picture
pixels with the origin at the top left (as PIL has it); scene files use the
design space with the origin at the bottom left, so only the layout code in
the screen modules thinks in design points.

Everything here is deterministic: no randomness except from seeded
generators, no time, no metadata.
"""

import math
import random

from PIL import Image, ImageDraw, ImageFont

SS = 3  # supersampling factor

# A bright, soft palette with one dark plum for outlines.
OUTLINE = (92, 56, 96)
WHITE = (255, 255, 255)
CREAM = (255, 249, 236)
PINK = (255, 143, 184)
ROSE = (246, 96, 146)
LILAC = (196, 160, 246)
PURPLE = (150, 104, 214)
MINT = (126, 222, 184)
GREEN = (110, 200, 110)
SKY = (140, 204, 255)
BLUE = (84, 150, 240)
SUN = (255, 212, 84)
ORANGE = (255, 160, 80)
PEACH = (255, 200, 166)
RED = (240, 84, 96)
SKIN = (255, 214, 182)
SKIN_SHADE = (240, 180, 150)
HAIR_BROWN = (128, 78, 52)
HAIR_DARK = (70, 46, 40)
GREY = (200, 196, 210)
BLACK = (0, 0, 0)

FONT_BOLD = "DejaVuSans-Bold.ttf"
FONT_REGULAR = "DejaVuSans.ttf"
_fonts = {}


def font(size, bold=True):
    key = (size, bold)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(FONT_BOLD if bold else FONT_REGULAR, size)
    return _fonts[key]


def lighter(c, t=0.35):
    return tuple(int(v + (255 - v) * t) for v in c[:3])


def darker(c, t=0.25):
    return tuple(int(v * (1 - t)) for v in c[:3])


def rgba(c, a=255):
    return tuple(c[:3]) + (a,)


class Canvas:
    """An RGBA picture drawn at SS times its size."""

    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = int(w), int(h)
        self.im = Image.new("RGBA", (self.w * SS, self.h * SS), bg)
        self.d = ImageDraw.Draw(self.im)

    # coordinates
    @staticmethod
    def _p(v):
        return v * SS

    def _box(self, box):
        x0, y0, x1, y1 = box
        return [x0 * SS, y0 * SS, x1 * SS, y1 * SS]

    def _pts(self, pts):
        return [(x * SS, y * SS) for x, y in pts]

    # shapes
    def rrect(self, box, r, fill, outline=OUTLINE, width=4):
        self.d.rounded_rectangle(self._box(box), radius=r * SS, fill=_c(fill),
                                 outline=_c(outline) if outline else None,
                                 width=int(width * SS) if outline else 0)

    def rect(self, box, fill):
        self.d.rectangle(self._box(box), fill=_c(fill))

    def ellipse(self, box, fill, outline=OUTLINE, width=4):
        self.d.ellipse(self._box(box), fill=_c(fill),
                       outline=_c(outline) if outline else None,
                       width=int(width * SS) if outline else 0)

    def circle(self, cx, cy, r, fill, outline=OUTLINE, width=4):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    def polygon(self, pts, fill, outline=OUTLINE, width=4):
        self.d.polygon(self._pts(pts), fill=_c(fill))
        if outline:
            self.line(list(pts) + [pts[0], pts[1]], outline, width)

    def line(self, pts, fill, width=4):
        self.d.line(self._pts(pts), fill=_c(fill), width=int(width * SS), joint="curve")
        r = width / 2
        for x, y in (pts[0], pts[-1]):
            self.d.ellipse(self._box((x - r, y - r, x + r, y + r)), fill=_c(fill))

    def arc(self, box, start, end, fill, width=4):
        self.d.arc(self._box(box), start, end, fill=_c(fill), width=int(width * SS))

    def pieslice(self, box, start, end, fill):
        self.d.pieslice(self._box(box), start, end, fill=_c(fill))

    def star(self, cx, cy, r, fill, outline=OUTLINE, width=4, points=5, inner=0.48,
             rotation=0.0):
        self.polygon(star_points(cx, cy, r, points, inner, rotation), fill, outline, width)

    def text(self, cx, cy, s, size, fill=WHITE, outline=OUTLINE, stroke=0, bold=True,
             anchor="mm"):
        f = font(int(size * SS), bold)
        self.d.text((cx * SS, cy * SS), s, font=f, fill=_c(fill), anchor=anchor,
                    stroke_width=int(stroke * SS), stroke_fill=_c(outline) if stroke else None)

    def paste(self, picture, x, y):
        """Lays a finished picture (an Image at 1x) at (x, y)."""
        big = picture.resize((picture.width * SS, picture.height * SS), Image.LANCZOS)
        self.im.alpha_composite(big, (int(x * SS), int(y * SS)))

    def compose(self, other):
        """Lays another canvas of the same size over this one (blending)."""
        self.im.alpha_composite(other.im)

    def image(self):
        return self.im.resize((self.w, self.h), Image.LANCZOS)


def _c(c):
    if c is None:
        return None
    return tuple(c) if len(c) == 4 else tuple(c) + (255,)


def star_points(cx, cy, r, points=5, inner=0.48, rotation=0.0):
    pts = []
    for i in range(points * 2):
        a = math.radians(rotation - 90 + i * 180 / points)
        rr = r if i % 2 == 0 else r * inner
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def text_size(s, size, bold=True):
    f = font(int(size), bold)
    x0, y0, x1, y1 = f.getbbox(s)
    return x1 - x0, y1 - y0


def wrap(s, size, width, bold=True):
    """Words of s in lines no wider than width pixels."""
    lines, cur = [], ""
    for word in s.split():
        trial = (cur + " " + word).strip()
        if cur and text_size(trial, size, bold)[0] > width:
            lines.append(cur)
            cur = word
        else:
            cur = trial
    if cur:
        lines.append(cur)
    return lines


# ---------------------------------------------------------------- pictures

def solid(w, h, color):
    return Image.new("RGBA", (int(w), int(h)), rgba(color))


def gradient(w, h, top, bottom):
    im = Image.new("RGBA", (w, h))
    px = im.load()
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
        for x in range(w):
            px[x, y] = c
    return im


def sunburst(size, colors, rays=16, center_color=None):
    """A square of rays around its centre: looks the same turned by 90 degrees."""
    c = Canvas(size, size, rgba(colors[0]))
    cx = cy = size / 2
    far = size
    for i in range(rays):
        a0 = math.radians(i * 360 / rays)
        a1 = math.radians((i + 0.5) * 360 / rays)
        col = colors[1 + i % (len(colors) - 1)]
        c.polygon([(cx, cy), (cx + far * math.cos(a0), cy + far * math.sin(a0)),
                   (cx + far * math.cos(a1), cy + far * math.sin(a1))], col, None)
    if center_color:
        for k, t in enumerate((0.42, 0.3, 0.18)):
            c.circle(cx, cy, size * t, lighter(center_color, 0.2 * k), None)
    return c.image()


def panel(w, h, fill=CREAM, border=PINK, radius=36, width=10):
    """A rounded board with a coloured rim and a soft inner line."""
    c = Canvas(w, h)
    c.rrect((4, 8, w - 4, h - 2), radius, darker(border, 0.25), None)
    c.rrect((4, 4, w - 4, h - 8), radius, border, OUTLINE, 4)
    c.rrect((4 + width, 4 + width, w - 4 - width, h - 8 - width), radius - width / 2,
            fill, OUTLINE, 3)
    return c.image()


def _icon(c, kind, cx, cy, s, col=WHITE):
    """Draws a simple icon of size about 2s around (cx, cy)."""
    ow = max(3, s / 7)
    if kind == "home":
        c.polygon([(cx - s, cy - s * 0.05), (cx, cy - s * 0.95), (cx + s, cy - s * 0.05)],
                  col, OUTLINE, ow)
        c.rrect((cx - s * 0.7, cy - s * 0.2, cx + s * 0.7, cy + s * 0.8), s * 0.1, col,
                OUTLINE, ow)
        c.rrect((cx - s * 0.22, cy + s * 0.2, cx + s * 0.22, cy + s * 0.8), s * 0.1, SUN,
                OUTLINE, ow * 0.8)
    elif kind in ("next", "play"):
        r = s * (0.9 if kind == "play" else 0.8)
        c.polygon([(cx - r * 0.6, cy - r), (cx + r, cy), (cx - r * 0.6, cy + r)], col,
                  OUTLINE, ow)
        if kind == "next":
            c.rrect((cx + r * 0.85, cy - r, cx + r * 1.2, cy + r), s * 0.1, col, OUTLINE, ow)
    elif kind in ("replay", "refresh"):
        r, lw = s * 0.78, s * 0.38          # centre line radius and stroke of the ring
        for width, pad in ((lw + ow, 0), (lw - ow * 0.6, 0)):
            rr = r + width / 2
            c.arc((cx - rr, cy - rr, cx + rr, cy + rr), 250 if pad == 0 else 250, 500,
                  OUTLINE if width > lw else col, width)
        th = math.radians(140)
        ex, ey = cx + r * math.cos(th), cy + r * math.sin(th)
        tx, ty = -math.sin(th), math.cos(th)     # onwards along the ring
        nx, ny = math.cos(th), math.sin(th)
        w = s * 0.42
        c.polygon([(ex + nx * w, ey + ny * w), (ex + tx * w * 1.5, ey + ty * w * 1.5),
                   (ex - nx * w, ey - ny * w)], col, OUTLINE, ow)
    elif kind == "camera":
        c.rrect((cx - s * 0.55, cy - s * 0.75, cx - s * 0.05, cy - s * 0.35), s * 0.1, col,
                OUTLINE, ow)
        c.rrect((cx - s, cy - s * 0.5, cx + s, cy + s * 0.7), s * 0.25, col, OUTLINE, ow)
        c.circle(cx, cy + s * 0.1, s * 0.45, SKY, OUTLINE, ow)
        c.circle(cx - s * 0.12, cy - s * 0.02, s * 0.12, WHITE, None)
        c.circle(cx + s * 0.65, cy - s * 0.28, s * 0.1, RED, None)
    elif kind in ("note", "note_off"):
        c.line([(cx - s * 0.35, cy + s * 0.55), (cx - s * 0.35, cy - s * 0.65),
                (cx + s * 0.55, cy - s * 0.85), (cx + s * 0.55, cy + s * 0.35)], OUTLINE,
               s * 0.34)
        c.line([(cx - s * 0.35, cy + s * 0.55), (cx - s * 0.35, cy - s * 0.65),
                (cx + s * 0.55, cy - s * 0.85), (cx + s * 0.55, cy + s * 0.35)], col,
               s * 0.18)
        c.ellipse((cx - s * 0.8, cy + s * 0.3, cx - s * 0.25, cy + s * 0.78), col, OUTLINE, ow)
        c.ellipse((cx + s * 0.1, cy + s * 0.1, cx + s * 0.65, cy + s * 0.58), col, OUTLINE, ow)
        if kind == "note_off":
            c.line([(cx - s, cy - s), (cx + s, cy + s)], OUTLINE, s * 0.36)
            c.line([(cx - s, cy - s), (cx + s, cy + s)], RED, s * 0.2)
    elif kind == "cross":
        for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
            c.line([(cx + a[0] * s * 0.6, cy + a[1] * s * 0.6),
                    (cx + b[0] * s * 0.6, cy + b[1] * s * 0.6)], OUTLINE, s * 0.5)
        for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
            c.line([(cx + a[0] * s * 0.6, cy + a[1] * s * 0.6),
                    (cx + b[0] * s * 0.6, cy + b[1] * s * 0.6)], col, s * 0.3)
    elif kind == "check":
        pts = [(cx - s * 0.7, cy), (cx - s * 0.2, cy + s * 0.5), (cx + s * 0.75, cy - s * 0.55)]
        c.line(pts, OUTLINE, s * 0.5)
        c.line(pts, col, s * 0.3)
    elif kind == "heart":
        heart(c, cx, cy, s, col)
    elif kind == "star":
        c.star(cx, cy, s, SUN, OUTLINE, ow)


def heart(c, cx, cy, s, fill, outline=OUTLINE, width=None):
    width = width if width is not None else max(2, s / 7)
    pts = []
    for i in range(64):
        t = TAU_ * i / 64
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + x * s / 17, cy + y * s / 17))
    c.polygon(pts, fill, outline, width)


TAU_ = 2 * math.pi


def round_button(d, color, icon, icon_color=WHITE):
    """A round, raised button of diameter d with an icon."""
    c = Canvas(d, d)
    r = d / 2 - 3
    c.circle(d / 2, d / 2 + 3, r - 1, darker(color, 0.3), None)
    c.circle(d / 2, d / 2, r - 2, color, OUTLINE, max(3, d / 24))
    c.ellipse((d * 0.22, d * 0.12, d * 0.62, d * 0.34), lighter(color, 0.5), None)
    _icon(c, icon, d / 2, d / 2 + d * 0.03, d * 0.27, icon_color)
    return c.image()


def pill_button(w, h, color, text, size=None, icon=None):
    """A wide rounded button with a clear text label."""
    c = Canvas(w, h)
    r = h / 2 - 4
    c.rrect((4, 8, w - 4, h - 2), r, darker(color, 0.3), None)
    c.rrect((4, 3, w - 4, h - 7), r, color, OUTLINE, max(3, h / 20))
    c.rrect((w * 0.12, h * 0.14, w * 0.6, h * 0.32), h * 0.09, lighter(color, 0.5), None)
    at, size, stroke = pill_button_text(w, h, size, icon)
    if icon:
        _icon(c, icon, h * 0.55, h / 2 - 2, h * 0.22)
    c.text(*at, text, size, WHITE, OUTLINE, stroke=stroke)
    return c.image()


def pill_button_text(w, h, size=None, icon=None):
    """Where `pill_button` puts its label (the centre, picture pixels with y
    down), how big and how thick its outline."""
    size = size or h * 0.46
    tx = (h * 0.9 + w) / 2 - 4 if icon else w / 2
    return (tx, h / 2 - 2), size, max(2, size / 9)


def star_picture(d, fill=SUN, face=True, outline=OUTLINE):
    c = Canvas(d, d)
    c.star(d / 2, d / 2 + d * 0.04, d * 0.46, fill, outline, max(3, d / 22))
    if face:
        e = d * 0.05
        c.circle(d * 0.41, d * 0.5, e, OUTLINE, None)
        c.circle(d * 0.59, d * 0.5, e, OUTLINE, None)
        c.arc((d * 0.42, d * 0.5, d * 0.58, d * 0.62), 20, 160, OUTLINE, max(2, d / 36))
        c.circle(d * 0.34, d * 0.6, e * 0.9, lighter(RED, 0.4), None)
        c.circle(d * 0.66, d * 0.6, e * 0.9, lighter(RED, 0.4), None)
    return c.image()


def glow(d, color=WHITE):
    """A soft round dot, bright in the middle (particle texture)."""
    im = Image.new("RGBA", (d, d))
    px = im.load()
    r = d / 2
    for y in range(d):
        for x in range(d):
            t = math.hypot(x + 0.5 - r, y + 0.5 - r) / r
            a = max(0.0, 1 - t) ** 1.6
            px[x, y] = tuple(color[:3]) + (int(255 * a),)
    return im


def hand_pointer(w=104, h=150):
    """A friendly cartoon hand pointing down; the fingertip is at the bottom,
    (HAND_TIP_X * w, h) in picture pixels."""
    c = Canvas(w, h)
    ow = 4
    # sleeve cuff at the top
    c.rrect((w * 0.16, 2, w * 0.92, h * 0.2), 10, SKY, OUTLINE, ow)
    c.rrect((w * 0.16, h * 0.12, w * 0.92, h * 0.2), 4, lighter(SKY, 0.4), None)
    # palm with curled fingers
    c.rrect((w * 0.12, h * 0.17, w * 0.95, h * 0.6), 26, SKIN, OUTLINE, ow)
    for i in range(3):
        x = w * (0.5 + i * 0.15)
        c.rrect((x, h * 0.44, x + w * 0.17, h * 0.66), 10, SKIN, OUTLINE, ow)
    # thumb
    c.rrect((w * 0.02, h * 0.28, w * 0.3, h * 0.48), 12, SKIN, OUTLINE, ow)
    # index finger, pointing down
    c.rrect((w * 0.24, h * 0.38, w * 0.48, h - 3), 13, SKIN, OUTLINE, ow)
    c.rrect((w * 0.28, h * 0.86, w * 0.44, h * 0.95), 6, lighter(SKIN, 0.5), None)
    c.arc((w * 0.55, h * 0.22, w * 0.8, h * 0.34), 200, 340, SKIN_SHADE, 3)
    return c.image()


HAND_TIP_X = 0.36


def speech_popup(w, h, text, color=WHITE, border=PINK, size=30, tail="bottom-left"):
    """A rounded speech bubble with the words of the line in it."""
    c = Canvas(w, h)
    th = h * 0.16
    body = (6, 6, w - 6, h - th)
    tx = w * (0.25 if tail.endswith("left") else 0.75)
    c.polygon([(tx - 24, h - th - 10), (tx + 24, h - th - 10), (tx - 30, h - 6)], border,
              OUTLINE, 4)
    c.rrect(body, 34, border, OUTLINE, 4)
    c.rrect((16, 16, w - 16, h - th - 10), 26, color, None)
    c.polygon([(tx - 14, h - th - 16), (tx + 14, h - th - 16), (tx - 22, h - 16)], color, None)
    lines = wrap(text, size, w - 60)
    lh = size * 1.22
    y0 = (h - th) / 2 - lh * (len(lines) - 1) / 2
    for i, ln in enumerate(lines):
        c.text(w / 2, y0 + i * lh, ln, size, OUTLINE, None, bold=True)
    return c.image()


def text_banner(text, size, fill=PINK, stroke_color=OUTLINE, pad=16, stroke=None,
                shadow=True):
    """Bubbly outlined words on transparent (titles and names)."""
    stroke = stroke if stroke is not None else max(3, size / 9)
    tw, th = text_size(text, size)
    w, h = int(tw + 2 * (pad + stroke)), int(size * 1.35 + 2 * pad)
    c = Canvas(w, h)
    if shadow:
        c.text(w / 2 + 2, h / 2 + size * 0.08, text, size, darker(stroke_color, 0.2),
               darker(stroke_color, 0.2), stroke=stroke)
    c.text(w / 2, h / 2, text, size, fill, stroke_color, stroke=stroke)
    return c.image()


def face(c, cx, cy, r, skin=SKIN, eye=OUTLINE, smile=True, blush=True, lashes=False,
         open_mouth=False):
    """Round face features (no head outline): eyes with highlights, cheeks, smile."""
    ew, eh = r * 0.16, r * 0.22
    for sx in (-1, 1):
        ex, ey = cx + sx * r * 0.36, cy - r * 0.06
        c.ellipse((ex - ew, ey - eh, ex + ew, ey + eh), eye, None)
        c.circle(ex - ew * 0.3, ey - eh * 0.4, ew * 0.42, WHITE, None)
        if lashes:
            # two short flicks from the outer corner, out and a little up
            for (ax, ay), (bx, by) in (((0.85, -0.55), (1.55, -0.85)),
                                       ((0.45, -0.9), (0.95, -1.3))):
                c.line([(ex + sx * ew * ax, ey + eh * ay), (ex + sx * ew * bx, ey + eh * by)],
                       eye, max(2, r / 22))
        if blush:
            c.ellipse((ex - r * 0.18 + sx * r * 0.06, cy + r * 0.2, ex + r * 0.18 + sx * r * 0.06,
                       cy + r * 0.36), lighter(RED, 0.45), None)
    if open_mouth:
        c.pieslice((cx - r * 0.22, cy + r * 0.12, cx + r * 0.22, cy + r * 0.52), 0, 180,
                   darker(RED, 0.2))
    elif smile:
        c.arc((cx - r * 0.24, cy + r * 0.05, cx + r * 0.24, cy + r * 0.42), 20, 160, eye,
              max(2, r / 14))


def rng(seed):
    return random.Random(seed)
