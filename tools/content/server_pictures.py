#!/usr/bin/env python3
"""Draws the promotion server's demo pictures.

    python3 tools/content/server_pictures.py [OUTPUT_DIR]

Writes into OUTPUT_DIR (default: server/kestrelworks_extra/pictures of this repo):

  exit_apps.png   400 x 400: four 200 x 200 app icons; the exit rules' ids 1 and 2 in the
                  upper half (left, right), ids 3 and 4 in the lower half.
  new_apps.png    240 x 240: four 120 x 120 frames for the start rules' new-apps ids 1 to 4
                  (upper left, upper right, lower left, lower right).

The icons are rounded tiles with clear corners (RGBA), the app's name in the lowest fifth.
  ad_poster.png   400 x 500: the poster of the app the start rules' ad promotes.

The app lists below must match the rule files in server/kestrelworks_extra/universal/.
Everything is drawn from shapes and the DejaVu font (fonts-dejavu-core), so the output is the
same on every run.
"""

import math
import os
import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    sys.exit("server_pictures.py needs PIL (Debian: python3-pil); if another python3 comes "
             "first on PATH, run this with the system's python3")

# Drawn at this multiple of the final size, then scaled down, for smooth edges.
SUPERSAMPLE = 4

FONT_BOLD = "DejaVuSans-Bold.ttf"
FONT = "DejaVuSans.ttf"

WHITE = (255, 255, 255)
INK = (62, 44, 74)

# (application id, background, accent, motif), in the order the rule files name them.
EXIT_APPS = [
    ("net.kestrelworks.PuppyParlor", (255, 176, 102), (140, 82, 48), "paw"),
    ("net.kestrelworks.BakeryBuddies", (255, 170, 200), (236, 84, 132), "cupcake"),
    ("net.kestrelworks.StarGarden", (140, 214, 132), (255, 214, 64), "star"),
    ("net.kestrelworks.OceanBubbles", (110, 190, 250), (255, 140, 60), "fish"),
]
NEW_APPS = [
    ("net.kestrelworks.TrainTown", (250, 128, 114), (70, 110, 200), "train"),
    ("net.kestrelworks.DinoDentist", (120, 210, 200), (255, 255, 255), "tooth"),
    ("net.kestrelworks.RainbowKitchen", (196, 160, 240), (255, 255, 255), "rainbow"),
    ("net.kestrelworks.PicnicPals", (255, 222, 110), (200, 120, 60), "basket"),
]
AD_APP = ("net.kestrelworks.PonySalon", (255, 200, 226), (170, 110, 230), "pony")


def display_name(app_id):
    """'net.kestrelworks.PuppyParlor' -> 'Puppy Parlor'."""
    last = app_id.rsplit(".", 1)[-1]
    words, current = [], ""
    for ch in last:
        if ch.isupper() and current:
            words.append(current)
            current = ""
        current += ch
    words.append(current)
    return " ".join(words)


def font(name, size):
    try:
        return ImageFont.truetype(name, size)
    except OSError:
        sys.exit(f"server_pictures.py: font {name} not found (Debian: fonts-dejavu-core)")


def darker(colour, f=0.75):
    return tuple(int(c * f) for c in colour)


def lighter(colour, f=0.5):
    return tuple(int(c + (255 - c) * f) for c in colour)


# --- motifs: each draws into the box (cx, cy) +- r ---------------------------------------


def ellipse(d, cx, cy, rx, ry, fill, outline=None, width=0):
    d.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=fill, outline=outline, width=width)


def smile(d, cx, cy, r, width):
    d.arc((cx - r, cy - r, cx + r, cy + r), 20, 160, fill=INK, width=width)


def eyes(d, cx, cy, gap, size):
    for sx in (-1, 1):
        ellipse(d, cx + sx * gap, cy, size, size * 1.2, INK)
        ellipse(d, cx + sx * gap + size * 0.35, cy - size * 0.4, size * 0.35, size * 0.35, WHITE)


def motif_paw(d, cx, cy, r, accent):
    ellipse(d, cx, cy + r * 0.25, r * 0.45, r * 0.38, accent)
    for ang, dist, size in ((-60, 0.62, 0.17), (-20, 0.7, 0.19), (20, 0.7, 0.19), (60, 0.62, 0.17)):
        a = math.radians(ang - 90)
        ellipse(d, cx + math.cos(a) * r * dist, cy + r * 0.2 + math.sin(a) * r * dist,
                r * size, r * size * 1.2, accent)


def motif_cupcake(d, cx, cy, r, accent):
    top, bottom = cy + r * 0.05, cy + r * 0.8
    d.polygon([(cx - r * 0.6, top), (cx + r * 0.6, top), (cx + r * 0.42, bottom),
               (cx - r * 0.42, bottom)], fill=(120, 200, 230))
    for i in range(-2, 3):
        x = cx + i * r * 0.22
        d.line([(x, top), (x * 0.92 + cx * 0.08, bottom)], fill=WHITE, width=max(1, int(r * 0.05)))
    for dx, dy, s in ((-0.38, -0.05, 0.3), (0.38, -0.05, 0.3), (0, -0.25, 0.38)):
        ellipse(d, cx + dx * r, cy + dy * r, r * s * 1.2, r * s, accent)
    ellipse(d, cx, cy - r * 0.62, r * 0.14, r * 0.14, (220, 30, 60))
    eyes(d, cx, cy + r * 0.32, r * 0.18, r * 0.06)
    smile(d, cx, cy + r * 0.36, r * 0.14, max(2, int(r * 0.05)))


def star_points(cx, cy, outer, inner, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        rad = outer if i % 2 == 0 else inner
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + math.cos(a) * rad, cy + math.sin(a) * rad))
    return pts


def motif_star(d, cx, cy, r, accent):
    for dx, colour in ((-0.62, (255, 120, 160)), (0.62, (250, 250, 255))):
        fx, fy = cx + dx * r, cy + r * 0.62
        for k in range(5):
            a = math.radians(k * 72 - 90)
            ellipse(d, fx + math.cos(a) * r * 0.13, fy + math.sin(a) * r * 0.13, r * 0.1,
                    r * 0.1, colour)
        ellipse(d, fx, fy, r * 0.08, r * 0.08, (255, 200, 40))
    d.polygon(star_points(cx, cy - r * 0.05, r * 0.75, r * 0.34), fill=accent)
    eyes(d, cx, cy - r * 0.05, r * 0.16, r * 0.06)
    smile(d, cx, cy + r * 0.02, r * 0.14, max(2, int(r * 0.05)))


def motif_fish(d, cx, cy, r, accent):
    d.polygon([(cx + r * 0.35, cy), (cx + r * 0.85, cy - r * 0.4), (cx + r * 0.85, cy + r * 0.4)],
              fill=darker(accent, 0.85))
    ellipse(d, cx - r * 0.05, cy, r * 0.55, r * 0.4, accent)
    for i in range(3):
        x = cx - r * 0.05 + i * r * 0.18
        d.arc((x - r * 0.2, cy - r * 0.3, x + r * 0.05, cy + r * 0.3), -60, 60, fill=WHITE,
              width=max(1, int(r * 0.04)))
    ellipse(d, cx - r * 0.32, cy - r * 0.08, r * 0.09, r * 0.09, WHITE)
    ellipse(d, cx - r * 0.3, cy - r * 0.08, r * 0.05, r * 0.05, INK)
    for bx, by, br in ((-0.6, -0.55, 0.09), (-0.45, -0.78, 0.06), (-0.7, -0.85, 0.04)):
        ellipse(d, cx + bx * r, cy + by * r, r * br, r * br, None, outline=WHITE,
                width=max(1, int(r * 0.03)))


def motif_train(d, cx, cy, r, accent):
    body = (cx - r * 0.75, cy - r * 0.05, cx + r * 0.35, cy + r * 0.5)
    d.rounded_rectangle(body, radius=r * 0.08, fill=accent)
    d.rounded_rectangle((cx + r * 0.2, cy - r * 0.5, cx + r * 0.75, cy + r * 0.5), radius=r * 0.08,
                        fill=darker(accent, 0.8))
    d.rectangle((cx + r * 0.3, cy - r * 0.38, cx + r * 0.62, cy - r * 0.1), fill=(200, 235, 255))
    d.rectangle((cx - r * 0.6, cy - r * 0.45, cx - r * 0.35, cy - r * 0.05), fill=INK)
    for i, (px, py) in enumerate(((-0.48, -0.62), (-0.35, -0.8), (-0.15, -0.92))):
        ellipse(d, cx + px * r, cy + py * r, r * (0.1 + 0.03 * i), r * (0.08 + 0.02 * i), WHITE)
    for wx in (-0.5, -0.05, 0.5):
        ellipse(d, cx + wx * r, cy + r * 0.55, r * 0.17, r * 0.17, INK)
        ellipse(d, cx + wx * r, cy + r * 0.55, r * 0.06, r * 0.06, (255, 214, 64))


def motif_tooth(d, cx, cy, r, accent):
    ellipse(d, cx - r * 0.25, cy - r * 0.25, r * 0.35, r * 0.35, accent)
    ellipse(d, cx + r * 0.25, cy - r * 0.25, r * 0.35, r * 0.35, accent)
    d.polygon([(cx - r * 0.6, cy - r * 0.2), (cx + r * 0.6, cy - r * 0.2), (cx + r * 0.45, cy + r * 0.75),
               (cx + r * 0.2, cy + r * 0.75), (cx, cy + r * 0.35), (cx - r * 0.2, cy + r * 0.75),
               (cx - r * 0.45, cy + r * 0.75)], fill=accent)
    eyes(d, cx, cy - r * 0.12, r * 0.2, r * 0.07)
    smile(d, cx, cy - r * 0.05, r * 0.18, max(2, int(r * 0.05)))
    for sx, sy, s in ((0.72, -0.65, 0.16), (-0.75, 0.3, 0.1)):
        d.polygon(star_points(cx + sx * r, cy + sy * r, r * s, r * s * 0.35, 4), fill=(255, 240, 120))


def motif_rainbow(d, cx, cy, r, accent):
    bands = [(240, 80, 80), (250, 160, 60), (250, 220, 70), (110, 200, 110), (90, 150, 230),
             (150, 110, 210)]
    base = cy + r * 0.35
    for i, colour in enumerate(bands):
        rad = r * (0.85 - i * 0.09)
        d.pieslice((cx - rad, base - rad, cx + rad, base + rad), 180, 360, fill=colour)
    rad = r * (0.85 - len(bands) * 0.09)
    d.pieslice((cx - rad, base - rad, cx + rad, base + rad), 180, 360, fill=lighter(accent, 0.2))
    for sx in (-1, 1):
        for dx, dy, s in ((-0.14, 0.0, 0.16), (0.12, -0.05, 0.2), (0.3, 0.04, 0.14)):
            ellipse(d, cx + sx * r * 0.62 + dx * r, base + dy * r, r * s, r * s * 0.85, accent)
    # a cooking pot under the rainbow
    pot = (110, 110, 130)
    d.rounded_rectangle((cx - r * 0.3, base - r * 0.12, cx + r * 0.3, base + r * 0.3),
                        radius=r * 0.08, fill=pot)
    d.rectangle((cx - r * 0.38, base - r * 0.16, cx + r * 0.38, base - r * 0.08), fill=darker(pot))
    for sx in (-1, 1):
        ellipse(d, cx + sx * r * 0.38, base + r * 0.05, r * 0.08, r * 0.05, darker(pot))
    ellipse(d, cx, base - r * 0.2, r * 0.06, r * 0.04, darker(pot))


def motif_basket(d, cx, cy, r, accent):
    d.arc((cx - r * 0.5, cy - r * 0.55, cx + r * 0.5, cy + r * 0.45), 180, 360, fill=darker(accent),
          width=max(2, int(r * 0.1)))
    ellipse(d, cx - r * 0.2, cy - r * 0.05, r * 0.2, r * 0.2, (220, 40, 60))
    d.line([(cx - r * 0.2, cy - r * 0.25), (cx - r * 0.15, cy - r * 0.35)], fill=(90, 60, 30),
           width=max(1, int(r * 0.05)))
    ellipse(d, cx + r * 0.22, cy - r * 0.02, r * 0.17, r * 0.17, (120, 200, 80))
    d.polygon([(cx - r * 0.7, cy + r * 0.05), (cx + r * 0.7, cy + r * 0.05), (cx + r * 0.5, cy + r * 0.7),
               (cx - r * 0.5, cy + r * 0.7)], fill=accent)
    for i in range(1, 4):
        y = cy + r * (0.05 + i * 0.16)
        d.line([(cx - r * 0.7 + i * 0.05 * r, y), (cx + r * 0.7 - i * 0.05 * r, y)],
               fill=darker(accent), width=max(1, int(r * 0.04)))
    d.rectangle((cx - r * 0.7, cy + r * 0.05, cx + r * 0.7, cy + r * 0.16), fill=(235, 80, 80))
    for i in range(7):
        x = cx - r * 0.7 + i * r * 0.2
        d.rectangle((x, cy + r * 0.05, x + r * 0.1, cy + r * 0.16), fill=WHITE)


def motif_pony(d, cx, cy, r, accent):
    body = (250, 250, 255)
    d.polygon([(cx - r * 0.28, cy - r * 0.55), (cx - r * 0.12, cy - r * 0.9), (cx - r * 0.02, cy - r * 0.5)],
              fill=body)
    d.polygon([(cx + r * 0.08, cy - r * 0.55), (cx + r * 0.25, cy - r * 0.88), (cx + r * 0.32, cy - r * 0.48)],
              fill=body)
    ellipse(d, cx, cy - r * 0.15, r * 0.42, r * 0.45, body)
    ellipse(d, cx + r * 0.05, cy + r * 0.25, r * 0.26, r * 0.17, (255, 228, 238))
    for nx in (-0.04, 0.14):
        ellipse(d, cx + nx * r, cy + r * 0.22, r * 0.025, r * 0.035, darker((255, 170, 200), 0.7))
    smile(d, cx + r * 0.05, cy + r * 0.22, r * 0.1, max(2, int(r * 0.03)))
    mane = [(-0.35, -0.6, 0.16), (-0.48, -0.38, 0.17), (-0.55, -0.12, 0.17), (-0.55, 0.14, 0.16),
            (-0.48, 0.38, 0.14), (-0.05, -0.68, 0.15)]
    colours = [(255, 120, 170), (170, 110, 230), (110, 170, 250), (120, 210, 160), (255, 200, 80),
               (255, 120, 170)]
    for (mx, my, ms), colour in zip(mane, colours):
        ellipse(d, cx + mx * r, cy + my * r, r * ms, r * ms, colour)
    eyes(d, cx + r * 0.05, cy - r * 0.15, r * 0.18, r * 0.07)
    for sx in (-1, 1):
        ellipse(d, cx + r * 0.05 + sx * r * 0.3, cy + r * 0.05, r * 0.07, r * 0.045, (255, 150, 180))
    # a bow in the mane
    bx, by = cx - r * 0.1, cy - r * 0.62
    d.polygon([(bx, by), (bx - r * 0.22, by - r * 0.13), (bx - r * 0.22, by + r * 0.13)], fill=accent)
    d.polygon([(bx, by), (bx + r * 0.22, by - r * 0.13), (bx + r * 0.22, by + r * 0.13)], fill=accent)
    ellipse(d, bx, by, r * 0.06, r * 0.06, darker(accent))


MOTIFS = {name[len("motif_"):]: fn for name, fn in globals().items() if name.startswith("motif_")}


# --- pictures ------------------------------------------------------------------------------


def fitted_label(text, max_width, max_size, min_size):
    """The largest bold font (and line split) under which `text` fits in `max_width`."""
    probe = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    words = text.split(" ")
    for size in range(max_size, min_size - 1, -1):
        f = font(FONT_BOLD, size)
        if probe.textlength(text, font=f) <= max_width:
            return f, [text]
        if len(words) > 1:
            lines = [" ".join(words[: len(words) // 2 + len(words) % 2]),
                     " ".join(words[len(words) // 2 + len(words) % 2:])]
            if all(probe.textlength(line, font=f) <= max_width for line in lines):
                return f, lines
    return font(FONT_BOLD, min_size), [text]


def draw_lines(d, lines, f, cx, cy, fill):
    height = f.size * 1.15
    top = cy - height * len(lines) / 2 + height / 2
    for i, line in enumerate(lines):
        d.text((cx, top + i * height), line, font=f, fill=fill, anchor="mm")


def icon(app, size):
    """One square app icon: a rounded tile, the app's motif and its name."""
    app_id, background, accent, motif = app
    s = size * SUPERSAMPLE
    # Outside the rounded tile the picture is clear, so the corners show what
    # lies under the icon; the clear pixels carry the tile's colour, so the
    # scaled-down edge does not darken.
    img = Image.new("RGBA", (s, s), background + (0,))
    d = ImageDraw.Draw(img)
    margin = s * 0.04
    d.rounded_rectangle((margin, margin, s - margin, s - margin), radius=s * 0.16, fill=background)
    d.rounded_rectangle((margin, s * 0.7, s - margin, s - margin), radius=s * 0.16,
                        fill=lighter(background, 0.75))
    d.rectangle((margin, s * 0.7, s - margin, s * 0.78), fill=lighter(background, 0.75))
    MOTIFS[motif](d, s / 2, s * 0.38, s * 0.3, accent)
    f, lines = fitted_label(display_name(app_id), s * 0.84, int(s * 0.11), int(s * 0.07))
    draw_lines(d, lines, f, s / 2, s * 0.84, INK)
    return img.resize((size, size), Image.LANCZOS)


def grid(apps, cell):
    picture = Image.new("RGBA", (cell * 2, cell * 2), (0, 0, 0, 0))
    for i, app in enumerate(apps):
        picture.paste(icon(app, cell), ((i % 2) * cell, (i // 2) * cell))
    return picture


def poster(app, width, height):
    app_id, background, accent, motif = app
    w, h = width * SUPERSAMPLE, height * SUPERSAMPLE
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    top, bottom = lighter(background, 0.5), background
    for y in range(h):
        t = y / (h - 1)
        d.line([(0, y), (w, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    for i in range(14):
        # sparkles on a fixed pattern
        x = (i * 0.37 % 1.0) * w
        y = ((i * 0.61 + 0.1) % 0.55) * h
        d.polygon(star_points(x, y, w * 0.025, w * 0.009, 4), fill=WHITE)
    ellipse(d, w / 2, h * 0.4, w * 0.36, w * 0.36, lighter(accent, 0.6))
    MOTIFS[motif](d, w / 2, h * 0.4, w * 0.36, accent)
    f, lines = fitted_label(display_name(app_id), w * 0.9, int(w * 0.13), int(w * 0.08))
    draw_lines(d, lines, f, w / 2 + SUPERSAMPLE * 2, h * 0.72 + SUPERSAMPLE * 2, darker(accent, 0.6))
    draw_lines(d, lines, f, w / 2, h * 0.72, WHITE)
    d.text((w / 2, h * 0.8), "Brush, braid and style!", font=font(FONT, int(w * 0.05)), fill=INK,
           anchor="mm")
    d.rounded_rectangle((w * 0.28, h * 0.85, w * 0.72, h * 0.94), radius=h * 0.045, fill=accent)
    d.text((w / 2, h * 0.895), "Play now", font=font(FONT_BOLD, int(w * 0.06)), fill=WHITE,
           anchor="mm")
    return img.resize((width, height), Image.LANCZOS)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "..", "server", "kestrelworks_extra", "pictures")
    out = sys.argv[1] if len(sys.argv) > 1 else default_out
    os.makedirs(out, exist_ok=True)
    pictures = {
        "exit_apps.png": grid(EXIT_APPS, 200),
        "new_apps.png": grid(NEW_APPS, 120),
        "ad_poster.png": poster(AD_APP, 400, 500),
    }
    for name, picture in pictures.items():
        path = os.path.join(out, name)
        picture.save(path, optimize=True)
        print(f"wrote {os.path.relpath(path)} {picture.size[0]}x{picture.size[1]}")


if __name__ == "__main__":
    main()
