"""What the two nail salon levels share (hands in level 5, feet in level 7):
the pictures of the four decoration categories (bracelets or anklets, rings,
painted designs, nail polish), the polished nails, the two brushes and the
done button, the choice grid's panel and arrows, the girl and her mum, the
speech popups and the sounds.

The decoration is seen step by step: a picked bracelet or ring flies on and
stays; a design or a polish starts see-through (opacity 0) and shows more
with every brush stroke, so the pictures are drawn strong and opaque.
"""

import math

import art
import csb
import kit
import sound as snd
from screens import _salon as salon
from art import Canvas

# The six colours of the polish bottles, the bracelets and the rings.
COLOURS = [art.ROSE, art.RED, art.PURPLE, art.BLUE, art.MINT, art.SUN]
CELL = 116            # a grid cell's picture
GRID_ARROW = (44, 44)


# ---------------------------------------------------------------- decoration pictures

def bangle(w, h, colour, n):
    """A bracelet (or anklet) seen from above: a band with beads."""
    c = Canvas(w, h)
    c.rrect((4, h * 0.3, w - 4, h * 0.7), h * 0.2, colour, art.OUTLINE, 4)
    beads = 4 + n
    for i in range(beads):
        x = 14 + (w - 28) * i / max(1, beads - 1)
        c.circle(x, h / 2, h * 0.22, art.lighter(colour, 0.45) if i % 2 else art.WHITE,
                 art.OUTLINE, 3)
    if n % 2 == 0:
        art.heart(c, w / 2, h / 2, h * 0.34, art.lighter(colour, 0.2), art.OUTLINE, 3)
    else:
        c.star(w / 2, h / 2, h * 0.36, art.SUN, art.OUTLINE, 3)
    return c.image()


def ring(w, h, colour, n):
    """A ring across a finger or toe, with a gem on top."""
    c = Canvas(w, h)
    c.rrect((3, h * 0.42, w - 3, h * 0.78), h * 0.16, art.SUN, art.OUTLINE, 3)
    gem = w * 0.26
    if n % 3 == 0:
        art.heart(c, w / 2, h * 0.4, gem, colour, art.OUTLINE, 3)
    elif n % 3 == 1:
        c.circle(w / 2, h * 0.42, gem * 0.8, colour, art.OUTLINE, 3)
        c.circle(w / 2 - gem * 0.25, h * 0.34, gem * 0.22, art.WHITE, None)
    else:
        c.star(w / 2, h * 0.42, gem * 0.95, colour, art.OUTLINE, 3)
    return c.image()


def design(d, n):
    """A painted design for the back of a hand or the top of a foot."""
    c = Canvas(d, d)
    m = d / 2
    colour = COLOURS[(n - 1) % len(COLOURS)]
    dark = art.darker(colour, 0.25)
    if n == 1:      # flower
        for i in range(6):
            a = math.radians(i * 60)
            c.circle(m + d * 0.22 * math.cos(a), m + d * 0.22 * math.sin(a), d * 0.16, colour,
                     art.OUTLINE, 3)
        c.circle(m, m, d * 0.14, art.SUN, art.OUTLINE, 3)
    elif n == 2:    # heart with a small one
        art.heart(c, m, m + d * 0.04, d * 0.4, colour, art.OUTLINE, 4)
        art.heart(c, m, m, d * 0.16, art.WHITE, None)
    elif n == 3:    # star with dots around
        c.star(m, m, d * 0.34, colour, art.OUTLINE, 4)
        for i in range(8):
            a = math.radians(i * 45 + 22)
            c.circle(m + d * 0.42 * math.cos(a), m + d * 0.42 * math.sin(a), d * 0.05, dark,
                     None)
    elif n == 4:    # butterfly
        for sx in (-1, 1):
            c.ellipse((m + sx * d * 0.04 - (d * 0.36 if sx < 0 else 0), d * 0.14,
                       m + sx * d * 0.04 + (d * 0.36 if sx > 0 else 0), d * 0.52), colour,
                      art.OUTLINE, 3)
            c.ellipse((m + sx * d * 0.04 - (d * 0.28 if sx < 0 else 0), d * 0.5,
                       m + sx * d * 0.04 + (d * 0.28 if sx > 0 else 0), d * 0.84),
                      art.lighter(colour, 0.35), art.OUTLINE, 3)
        c.rrect((m - d * 0.05, d * 0.16, m + d * 0.05, d * 0.86), d * 0.05, art.OUTLINE, None)
    elif n == 5:    # swirl of dots
        for i in range(16):
            a = i * 0.7
            r = d * (0.06 + 0.024 * i)
            c.circle(m + r * math.cos(a), m + r * math.sin(a), d * (0.03 + 0.004 * i), colour,
                     art.OUTLINE, 2)
    else:           # leafy vine
        c.arc((d * 0.12, d * 0.12, d * 0.88, d * 0.88), 200, 340, dark, d * 0.05)
        for i in range(5):
            a = math.radians(200 + i * 35)
            x, y = m + d * 0.38 * math.cos(a), m + d * 0.38 * math.sin(a)
            c.ellipse((x - d * 0.08, y - d * 0.13, x + d * 0.08, y + d * 0.13), colour,
                      art.OUTLINE, 3)
    return c.image()


def bottle(d, colour):
    """A polish bottle: the thumbnail of a nail colour."""
    c = Canvas(d, d)
    c.rrect((d * 0.38, d * 0.06, d * 0.62, d * 0.36), 6, art.OUTLINE, None)
    c.rrect((d * 0.22, d * 0.34, d * 0.78, d * 0.94), d * 0.12, colour, art.OUTLINE, 4)
    c.rrect((d * 0.3, d * 0.42, d * 0.4, d * 0.7), 4, art.lighter(colour, 0.55), None)
    return c.image()


def cell(picture):
    """A grid cell: the item on a round light board."""
    c = Canvas(CELL, CELL)
    c.rrect((4, 4, CELL - 4, CELL - 4), 24, art.WHITE, art.LILAC, 5)
    w, h = picture.size
    k = min((CELL - 26) / w, (CELL - 26) / h, 1.6)
    small = picture.resize((max(1, int(w * k)), max(1, int(h * k))))
    c.paste(small, (CELL - small.width) / 2, (CELL - small.height) / 2)
    return c.image()


def category_pictures(ctx, folder, band_size, ring_size, design_size):
    """Category 1 (bands), 2 (rings), 3 (designs) with their grid cells, and
    the grid cells of category 4 (polish bottles). `folder` ends in "/"."""
    for n in range(1, 7):
        colour = COLOURS[n - 1]
        for c, im in ((1, bangle(*band_size, colour, n)), (2, ring(*ring_size, colour, n)),
                      (3, design(design_size, n))):
            ctx.picture(f"{folder}AppledItem{c}/{n}.png", im)
            ctx.picture(f"{folder}AppledItem{c}/Small/{n}.png", cell(im))
        ctx.picture(f"{folder}AppledItem4/Small/{n}.png", cell(bottle(90, colour)))


def nail(w, h, colour, n):
    """A polished nail, rounded at the top, with a shine (and a small pattern
    for the later colours)."""
    c = Canvas(w, h)
    c.rrect((2, 2, w - 2, h - 2), min(w, h) * 0.45, colour, art.OUTLINE, 2)
    c.rrect((w * 0.22, h * 0.18, w * 0.38, h * 0.62), w * 0.08, art.lighter(colour, 0.6), None)
    if n == 5:
        c.circle(w * 0.66, h * 0.45, min(w, h) * 0.14, art.WHITE, None)
    elif n == 6:
        c.star(w * 0.62, h * 0.5, min(w, h) * 0.2, art.WHITE, None)
    return c.image()


def nail_pictures(ctx, folder_a, folder_b, sizes_a, sizes_b):
    """"<folder>/<colour n>/<i>.png" for the five nails of each hand or foot."""
    for n in range(1, 7):
        for folder, sizes in ((folder_a, sizes_a), (folder_b, sizes_b)):
            for i, (w, h) in enumerate(sizes):
                ctx.picture(f"{folder}{n}/{i}.png", nail(w, h, COLOURS[n - 1], n))


def clear_nail(ctx, name, w, h):
    """What a nail node holds before any colour: a clear coat (it starts at
    opacity 0, so the bare nail of the hand shows)."""
    c = Canvas(w, h)
    c.rrect((2, 2, w - 2, h - 2), min(w, h) * 0.45, art.WHITE, art.OUTLINE, 2)
    ctx.picture(name, c.image())


# ---------------------------------------------------------------- tools and buttons

def design_brush():
    """A fine painting brush, tip at the bottom."""
    w, h = 44, 150
    c = Canvas(w, h)
    c.rrect((14, 4, 30, 96), 7, art.PURPLE, art.OUTLINE, 3)
    c.rrect((17, 10, 23, 80), 3, art.lighter(art.PURPLE, 0.5), None)
    c.rrect((12, 92, 32, 112), 4, art.GREY, art.OUTLINE, 3)
    c.polygon([(12, 110), (32, 110), (22, 146)], art.ROSE, art.OUTLINE, 3)
    return c.image()


def nail_brush():
    """The polish bottle's cap with its brush, tip at the bottom."""
    w, h = 56, 150
    c = Canvas(w, h)
    c.rrect((10, 4, 46, 74), 10, art.OUTLINE, None)
    c.rrect((16, 10, 24, 64), 4, art.GREY, None)
    c.rrect((24, 72, 32, 120), 3, art.GREY, art.OUTLINE, 2)
    c.rrect((18, 114, 38, 146), 8, art.ROSE, art.OUTLINE, 3)
    return c.image()


def category_button(d, kind, colour):
    c = Canvas(d, d)
    r = d / 2 - 3
    c.circle(d / 2, d / 2 + 3, r - 1, art.darker(colour, 0.3), None)
    c.circle(d / 2, d / 2, r - 2, colour, art.OUTLINE, 4)
    c.ellipse((d * 0.22, d * 0.12, d * 0.62, d * 0.34), art.lighter(colour, 0.5), None)
    s = int(d * 0.62)
    im = {"band": bangle(s, int(s * 0.5), art.WHITE, 2), "ring": ring(s, s, art.ROSE, 0),
          "design": design(s, 1), "polish": bottle(s, art.ROSE)}[kind]
    c.paste(im, (d - im.width) / 2, (d - im.height) / 2)
    return c.image()


def tool_pictures(ctx, prefix):
    ctx.picture(f"{prefix}/designBrush.png", design_brush())
    ctx.picture(f"{prefix}/nailBrush.png", nail_brush())
    ctx.picture(f"{prefix}/done.png", art.pill_button(150, 70, art.GREEN, "Done", icon="check"))
    for i, (kind, colour) in enumerate((("band", art.SKY), ("ring", art.SUN),
                                        ("design", art.MINT), ("polish", art.PINK)), start=1):
        ctx.picture(f"{prefix}/category{i}.png", category_button(84, kind, colour))
    up = Canvas(*GRID_ARROW)
    w, h = GRID_ARROW
    up.circle(w / 2, h / 2, w / 2 - 3, art.ROSE, art.OUTLINE, 3)
    up.polygon([(w * 0.25, h * 0.62), (w * 0.5, h * 0.3), (w * 0.75, h * 0.62)], art.WHITE,
               art.OUTLINE, 2)
    up = up.image()
    ctx.picture(f"{prefix}/arrowUp.png", up)
    ctx.picture(f"{prefix}/arrowDown.png", up.rotate(180))
    ctx.picture(f"{prefix}/arrowRight.png", up.rotate(-90))
    ctx.picture(f"{prefix}/arrowLeft.png", up.rotate(90))


def grid_panel(w, h):
    return art.panel(w, h, fill=art.CREAM, border=art.LILAC, radius=28, width=8)


# ---------------------------------------------------------------- people

def bust_face(w, h):
    """Where the face of a bust this big is: its centre (picture pixels, y
    down) and radius."""
    r = w * 0.3
    return (w / 2, h * 0.36 + r * 0.2), r * 0.8


def bust(w, h, hair, dress, bun=False):
    """Head and shoulders of a smiling woman, anchor at the bottom middle."""
    c = Canvas(w, h)
    c.rrect((w * 0.08, h * 0.62, w * 0.92, h + 30), w * 0.3, dress, art.OUTLINE, 4)
    c.rrect((w * 0.42, h * 0.52, w * 0.58, h * 0.68), 8, art.SKIN, None)
    r = w * 0.3
    cx, cy = w / 2, h * 0.36
    if bun:
        c.circle(cx, cy - r * 1.05, r * 0.42, hair)
    else:
        c.rrect((cx - r * 1.15, cy - r * 0.4, cx + r * 1.15, cy + r * 1.3), r * 0.5, hair, None)
    c.circle(cx, cy, r, art.SKIN)
    c.pieslice((cx - r * 1.06, cy - r * 1.1, cx + r * 1.06, cy + r * 0.9), 180, 360, hair)
    (fx, fy), fr = bust_face(w, h)
    art.face(c, fx, fy, fr, lashes=True)
    return c.image()


def breathing_bust(ctx, file_name, picture, size):
    """A person's timeline file for a `bust` picture: "Breath", a slow rise
    and fall (2 s, looped); the face is marked."""
    w, h = size
    tl = csb.Timeline()
    tl.animation("Breath", 0, 120)
    tl.track("Body", "scale", [(0, 1), (60, (1.0, 1.03), "inout"), (120, 1, "inout")])
    centre, r = bust_face(w, h)
    ctx.scene(file_name, file_name[:-4],
              [csb.sprite("Body", picture, position=(w / 2, 0), anchor=(0.5, 0),
                          children=[kit.face_mark(size, centre, r)])], tl,
              size=size)


def mother(ctx):
    """"SkMother.csb", the girl's mum, shared with other levels."""
    salon.mother(ctx)


# ---------------------------------------------------------------- popups

POP_SIZE = (560, 210)
POP_OFF = (320, 1220)


def bubble(text, border):
    return kit.speech_bubble(text, border, POP_SIZE, font=32, max_lines=2)


face_picture = kit.popup_face


def popups(ctx, prefix, pictures, lines, at=(320, 640)):
    """The popup board "<prefix>PopUpBg.csb" with "Pop1" and "Pop2" running
    "<prefix>PopUp1.csb" and "<prefix>PopUp2.csb": each has "lipAni1" (a
    talking mouth, 1 s, looped; frame 60 is the closed mouth); the board has
    "popcome1/2" and "PopUpOut1/2". Written only when the level that owns
    the board has not written it already. `lines` is {1: text, 2: text}."""
    bg = f"{prefix}PopUpBg.csb"
    if bg in ctx.scenes:
        return
    w, h = POP_SIZE
    for who, hair in (("girl", art.HAIR_BROWN), ("mum", art.HAIR_DARK)):
        ctx.picture(f"{pictures}/{who}Face.png", face_picture(hair, False))
        ctx.picture(f"{pictures}/{who}FaceTalk.png", face_picture(hair, True))
    kids = []
    tl = csb.Timeline()
    for n, who in ((1, "girl"), (2, "mum")):
        ctx.picture(f"{pictures}/line{n}.png", bubble(lines[n], art.PINK if n == 1 else art.SKY))
        ptl = csb.Timeline()
        ptl.animation("lipAni1", 0, 60)
        keys = [(f, f"{pictures}/{who}FaceTalk.png" if k % 2 == 0 else f"{pictures}/{who}Face.png")
                for k, f in enumerate(range(0, 60, 8))] + [(60, f"{pictures}/{who}Face.png")]
        ptl.track("Face", "picture", keys)
        ctx.scene(f"{prefix}PopUp{n}.csb", f"{prefix}PopUp{n}",
                  [csb.sprite("Text", f"{pictures}/line{n}.png", position=(w / 2, h / 2)),
                   csb.sprite("Face", f"{pictures}/{who}Face.png", position=(84, h / 2 + 4),
                              z=1)], ptl, size=POP_SIZE)
        kids.append(csb.file_node(f"Pop{n}", f"{prefix}PopUp{n}.csb", position=POP_OFF,
                                  anchor=(0.5, 0.5)))
        a = (n - 1) * 110
        tl.animation(f"popcome{n}", a, a + 50)
        tl.track(f"Pop{n}", "position", [(a, POP_OFF), (a + 36, (at[0], at[1] - 20), "out"),
                                         (a + 50, at, "inout")])
        tl.track(f"Pop{n}", "scale", [(a, 0.6), (a + 36, 1.04, "out"), (a + 50, 1, "inout")])
        tl.animation(f"PopUpOut{n}", a + 60, a + 100)
        tl.track(f"Pop{n}", "position", [(a + 60, at), (a + 96, POP_OFF, "in"),
                                         (a + 100, POP_OFF)])
        tl.track(f"Pop{n}", "scale", [(a + 60, 1), (a + 96, 0.6, "in"), (a + 100, 0.6)])
    ctx.scene(bg, bg[:-4], kids, tl)
    ctx.run_on(f"{prefix}PopUp1.csb", bg, "Pop1")
    ctx.run_on(f"{prefix}PopUp2.csb", bg, "Pop2")


# ---------------------------------------------------------------- sounds

def speak(ctx, text, pitch=200, speed=None):
    return snd.line(text, ctx.tmp, pitch, speed)


jingle = snd.jingle


def shared_sounds(ctx):
    """Sounds both levels play; "put-in-bin.mp3" belongs to the shop level
    and is written here only when it has not been."""
    if not ctx.resolves("nail-polish-brush.mp3"):
        swish = snd.lowpass(snd.noise(0.28, seed=57, attack=0.06, decay=9), 2500, 900)
        ctx.sound("nail-polish-brush.mp3", snd.normalize(swish, 0.5))
    if not ctx.resolves("ThanksPop/1.mp3"):
        ctx.sound("ThanksPop/1.mp3", speak(ctx, "Thank you! Bye!", -100, speed=190))
    if not ctx.resolves("put-in-bin.mp3"):
        drop = snd.tone(700, 0.25, ((1, 1), (2, 0.3)), attack=0.002, decay=12, glide_to=300)
        ctx.sound("put-in-bin.mp3", snd.normalize(drop, 0.7))
