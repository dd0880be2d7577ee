"""Level 10, the success party: three girls behind a long party table, the
style grid that decorates the room (a garland across the top, a bunch of
balloons, a tablecloth), nine party items served one after another (a drink,
five dishes, the knife, the cake, the music player), the dance, the end panel
with home, replay and capture, and every sound of the level.

Layout (design points, origin bottom left; the level root is 640 x 960 at
the screen's centre, so root positions are screen positions):
- the girls stand behind the table at GIRLS; the table top is at TABLE_TOP;
- the category buttons and the tick sit on the floor at the bottom, the style
  grid on the left (slots at the game's points inside it, page arrows on top);
- the party items rest at their homes (ITEMS), which are also their file
  positions: the timeline only pops them in and sends them off, so holding any
  rest frame shows the table as it is at that moment.

The level timeline is the story in frame order: "btnAni" (styling), then
"buttonOut" (buttons leave, food comes), then for each item its highlight
("itemAni" N, holding the item's rest frame in its calm middle) and its eating
animation ("eat" N), "itemOut" after the dishes (knife and cake come),
"cakeOut" after the cake (the music player comes).
"""

import math

import art
import csb
import kit
import sound as snd
from art import Canvas
from screens.common import burst

W, H = 640, 960

GIRLS = [(150, 300), (320, 300), (490, 300)]  # feet points (behind the table)
GIRL_SIZE = (170, 340)
MOUTHS = [(150, 560), (320, 560), (490, 560)]
TABLE_TOP = 330

# Party items: name, picture, home, rest frame, who eats it (girl index).
DISHES = ["juice", "cupcake", "pizza", "donut", "sandwich", "icecream"]
DISH_HOMES = [(78, 372), (180, 366), (272, 366), (366, 366), (458, 366), (560, 366)]
EATERS = [1, 0, 2, 0, 1, 2]
REST = [190, 300, 410, 520, 630, 740, 930, 1080]
KNIFE_HOME = (488, 392)
CAKE_HOME = (320, 410)
# On the floor in front of the table: on the table it stood on the middle
# girl's dress.
PLAYER_HOME = (320, 130)
END = 1270

# The style grid and its three categories.
GRID_AT = (8, 236)
GRID_SIZE = (196, 576)
SLOTS = [(98, 413), (98, 258), (98, 108)]
ARROWS = {"gridbtn2": (52, 530), "gridbtn1": (144, 530)}  # previous, next
CATEGORY_BUTTONS = [(170, 92), (290, 92), (410, 92)]
TICK_AT = (548, 92)
TARGETS = [(320, 770), (566, 636), (320, 252)]  # garland, balloons, tablecloth
FOLDERS = ["SuccessParty/AppledItem1/", "SuccessParty/AppledItem2/",
           "SuccessParty/AppledItem3/"]

LINES = {
    1: "We did it! Let's have a party!",
    2: "Now, some music!",
}

PALETTES = [
    (art.PINK, art.SKY, art.SUN),
    (art.LILAC, art.MINT, art.PINK),
    (art.ORANGE, art.SUN, art.RED),
    (art.BLUE, art.SKY, art.WHITE),
    (art.GREEN, art.SUN, art.MINT),
    (art.ROSE, art.LILAC, art.CREAM),
]


def build(ctx):
    styles(ctx)
    party_pictures(ctx)
    girls(ctx)
    room(ctx)
    popups(ctx)
    end_panel(ctx)
    sounds(ctx)


def flip(p):
    return p[0], H - p[1]


# ---------------------------------------------------------------- styles

def garland(i):
    """Bunting across the top: pennants in one of six colour sets and shapes."""
    w, h = 600, 120
    c = Canvas(w, h)
    a, b, d = PALETTES[i]
    c.arc((-40, -70, w + 40, 60), 20, 160, art.OUTLINE, 5)
    n = 9
    for k in range(n):
        x = 30 + k * (w - 60) / (n - 1)
        y = 14 + 26 * math.sin(math.pi * (k / (n - 1)))
        col = (a, b, d)[k % 3]
        if i % 3 == 0:
            c.polygon([(x - 26, y), (x + 26, y), (x, y + 66)], col, art.OUTLINE, 4)
        elif i % 3 == 1:
            c.circle(x, y + 26, 24, col, art.OUTLINE, 4)
            art.heart(c, x, y + 28, 12, art.WHITE, None)
        else:
            c.polygon([(x - 24, y), (x + 24, y), (x + 24, y + 60), (x, y + 44), (x - 24, y + 60)],
                      col, art.OUTLINE, 4)
            c.star(x, y + 24, 11, art.WHITE, None)
    return c.image()


def balloons(i):
    """A bunch of three balloons on strings."""
    w, h = 160, 280
    c = Canvas(w, h)
    a, b, d = PALETTES[i]
    spots = [(50, 70, a), (112, 62, b), (82, 118, d)]
    for x, y, _ in spots:
        c.line([(x, y + 50), (80, h - 6)], art.OUTLINE, 3)
    for x, y, col in spots:
        c.ellipse((x - 40, y - 52, x + 40, y + 50), col, art.OUTLINE, 4)
        c.ellipse((x - 24, y - 36, x - 8, y - 8), art.lighter(col, 0.6), None)
        c.polygon([(x - 8, y + 58), (x + 8, y + 58), (x, y + 48)], col, art.OUTLINE, 3)
        if i >= 3:
            art.heart(c, x + 6, y + 6, 12, art.WHITE, None)
    c.rrect((70, h - 20, 90, h - 4), 5, art.ROSE, art.OUTLINE, 3)
    return c.image()


def tablecloth(i):
    """The front of the tablecloth with a scalloped hem."""
    w, h = 620, 156
    c = Canvas(w, h)
    a, b, d = PALETTES[i]
    c.rect((4, 0, w - 4, h - 26), a)
    pattern = i % 6
    r = art.rng(40 + i)
    if pattern == 0:
        for x in range(4, w, 40):
            c.rect((x, 0, x + 20, h - 26), art.lighter(a, 0.4))
    elif pattern == 1:
        for y in range(20, h - 30, 36):
            for x in range(24 + (y // 36) % 2 * 20, w - 10, 40):
                c.circle(x, y, 8, b, None)
    elif pattern == 2:
        for x in range(20, w, 60):
            art.heart(c, x, 60, 18, b, None)
    elif pattern == 3:
        for y in range(0, h - 26, 32):
            for x in range(4 + (y // 32) % 2 * 32, w - 4, 64):
                c.rect((x, y, min(x + 32, w - 4), min(y + 32, h - 26)), b)
    elif pattern == 4:
        for _ in range(18):
            c.star(r.uniform(20, w - 20), r.uniform(16, h - 40), r.uniform(9, 15), b, None)
    else:
        for x in range(30, w, 70):
            for k in range(5):
                t = math.radians(k * 72)
                c.circle(x + 12 * math.cos(t), 62 + 12 * math.sin(t), 9, b, None)
            c.circle(x, 62, 7, d, None)
    for x in range(4, w - 4, 40):
        c.pieslice((x, h - 48, x + 40, h - 6), 0, 180, a)
        c.arc((x, h - 48, x + 40, h - 6), 0, 180, art.OUTLINE, 4)
    c.line([(4, 0), (4, h - 27)], art.OUTLINE, 4)
    c.line([(w - 4, 0), (w - 4, h - 27)], art.OUTLINE, 4)
    c.line([(2, 2), (w - 2, 2)], art.OUTLINE, 5)
    return c.image()


def thumbnail(im, w=150, h=132):
    """A small card showing the big picture, for the grid."""
    c = Canvas(w, h)
    c.rrect((4, 6, w - 4, h - 2), 20, art.darker(art.LILAC, 0.3), None)
    c.rrect((4, 2, w - 4, h - 6), 20, art.WHITE, art.OUTLINE, 4)
    k = min((w - 28) / im.width, (h - 30) / im.height)
    small = im.resize((max(1, int(im.width * k * art.SS)), max(1, int(im.height * k * art.SS))),
                      resample=3)
    c.paste(small.resize((max(1, int(im.width * k)), max(1, int(im.height * k))), resample=3),
            (w - im.width * k) / 2, (h - 4 - im.height * k) / 2)
    return c.image()


def styles(ctx):
    makers = [garland, balloons, tablecloth]
    for folder, make in zip(FOLDERS, makers):
        for n in range(1, 7):
            im = make(n - 1)
            ctx.picture(f"{folder}{n}.png", im)
            ctx.picture(f"{folder}Small/{n}.png", thumbnail(im))
    # The grid's panel and its page arrows.
    gw, gh = GRID_SIZE
    c = Canvas(gw, gh)
    c.rrect((4, 8, gw - 4, gh - 2), 30, art.darker(art.PINK, 0.3), None)
    c.rrect((4, 2, gw - 4, gh - 8), 30, art.CREAM, art.PINK, 8)
    c.rrect((18, 84, gw - 18, gh - 20), 20, art.lighter(art.LILAC, 0.7), None)
    ctx.picture("SuccessParty/grid.png", c.image())
    nxt = art.round_button(72, art.SUN, "next")
    ctx.picture("SuccessParty/gridNext.png", nxt)
    ctx.picture("SuccessParty/gridPrevious.png", nxt.transpose(0))  # mirrored
    for k, (make, color) in enumerate(zip(makers, (art.PINK, art.SKY, art.MINT)), start=1):
        ctx.picture(f"SuccessParty/btn{k}.png", category_button(make(k - 1), color))
    ctx.picture("SuccessParty/tick.png", art.round_button(112, art.GREEN, "check"))


def category_button(im, color, d=104):
    c = Canvas(d, d)
    r = d / 2 - 3
    c.circle(d / 2, d / 2 + 3, r - 1, art.darker(color, 0.3), None)
    c.circle(d / 2, d / 2, r - 2, color, art.OUTLINE, max(3, d / 24))
    c.circle(d / 2, d / 2, r - 12, art.WHITE, None)
    k = (d * 0.56) / max(im.width, im.height)
    c.paste(im.resize((max(1, int(im.width * k)), max(1, int(im.height * k))), resample=3),
            (d - im.width * k) / 2, (d - im.height * k) / 2)
    return c.image()


# ---------------------------------------------------------------- party things

def plate(w=96):
    c = Canvas(w, 36)
    c.ellipse((2, 4, w - 2, 34), art.darker(art.WHITE, 0.12), art.OUTLINE, 4)
    c.ellipse((16, 9, w - 16, 27), art.WHITE, None)
    return c.image()


def dish(kind):
    d = 96
    c = Canvas(d, d)
    if kind == "juice":
        c.polygon([(24, 14), (72, 14), (66, 92), (30, 92)], art.lighter(art.SKY, 0.6),
                  art.OUTLINE, 4)
        c.polygon([(27, 34), (69, 34), (65, 88), (31, 88)], art.ORANGE, None)
        c.line([(56, 2), (52, 60)], art.RED, 6)
        c.circle(72, 18, 12, art.SUN, art.OUTLINE, 3)
    elif kind == "cupcake":
        c.polygon([(22, 52), (74, 52), (66, 92), (30, 92)], art.SKY, art.OUTLINE, 4)
        for x in (34, 48, 62):
            c.line([(x, 56), (x - 2, 88)], art.darker(art.SKY, 0.2), 3)
        c.ellipse((16, 20, 80, 62), art.PINK, art.OUTLINE, 4)
        c.ellipse((30, 8, 66, 40), art.lighter(art.PINK, 0.3), art.OUTLINE, 4)
        c.circle(48, 8, 8, art.RED, art.OUTLINE, 3)
    elif kind == "pizza":
        c.polygon([(14, 20), (82, 20), (48, 92)], art.SUN, art.OUTLINE, 4)
        c.rrect((10, 12, 86, 28), 8, art.ORANGE, art.OUTLINE, 4)
        for x, y in ((34, 38), (58, 40), (48, 62)):
            c.circle(x, y, 7, art.RED, None)
    elif kind == "donut":
        c.circle(48, 52, 38, (214, 160, 112), art.OUTLINE, 4)
        c.circle(48, 50, 32, art.PINK, None)
        c.circle(48, 52, 12, art.WHITE, art.OUTLINE, 4)
        r = art.rng(3)
        for _ in range(12):
            a = r.uniform(0, 2 * math.pi)
            rr = r.uniform(18, 30)
            x, y = 48 + rr * math.cos(a), 50 + rr * math.sin(a)
            c.line([(x - 3, y), (x + 3, y + 2)], (art.SUN, art.SKY, art.WHITE)[r.randrange(3)], 3)
    elif kind == "sandwich":
        c.polygon([(10, 80), (86, 80), (48, 14)], (255, 236, 190), art.OUTLINE, 4)
        c.line([(20, 66), (76, 66)], art.GREEN, 7)
        c.line([(26, 56), (70, 56)], art.RED, 6)
    elif kind == "icecream":
        c.ellipse((14, 56, 82, 92), art.lighter(art.LILAC, 0.3), art.OUTLINE, 4)
        for x, y, col in ((32, 50, art.PINK), (62, 50, art.MINT), (48, 30, (140, 96, 70))):
            c.circle(x, y, 18, col, art.OUTLINE, 4)
        c.circle(48, 14, 7, art.RED, art.OUTLINE, 3)
    return c.image()


def cake(state):
    """The party cake: whole, cut (a slice marked) or eaten (half gone)."""
    w, h = 200, 190
    c = Canvas(w, h)
    c.ellipse((8, 150, w - 8, 186), art.darker(art.WHITE, 0.1), art.OUTLINE, 4)
    tiers = [(20, 100, w - 20, 168, art.PINK), (44, 50, w - 44, 108, art.lighter(art.PINK, 0.3))]
    for x0, y0, x1, y1, col in tiers:
        c.rrect((x0, y0, x1, y1), 14, col, art.OUTLINE, 4)
        for x in range(int(x0) + 12, int(x1) - 6, 22):
            c.circle(x, y0 + 6, 9, art.WHITE, None)
    for x in (76, 100, 124):
        c.rrect((x - 5, 18, x + 5, 52), 3, art.SKY, art.OUTLINE, 3)
        c.ellipse((x - 6, 2, x + 6, 20), art.SUN, art.ORANGE, 2)
    if state == "cut":
        c.line([(100, 52), (100, 168)], art.OUTLINE, 4)
        c.line([(126, 52), (126, 168)], art.OUTLINE, 4)
    if state == "eaten":
        c.d.rectangle(c._box((100, 0, w, 170)), fill=(0, 0, 0, 0))
        c.ellipse((100, 150, w - 8, 186), art.darker(art.WHITE, 0.1), None)
        c.line([(100, 52), (100, 168)], art.OUTLINE, 4)
        c.circle(150, 160, 6, art.PINK, None)
    return c.image()


def cake_slice():
    c = Canvas(60, 56)
    c.polygon([(4, 50), (56, 50), (56, 8)], art.PINK, art.OUTLINE, 4)
    c.line([(12, 40), (56, 40)], art.WHITE, 5)
    return c.image()


def knife():
    c = Canvas(140, 40)
    c.rrect((2, 10, 52, 32), 10, art.ROSE, art.OUTLINE, 4)
    c.polygon([(50, 12), (136, 14), (122, 30), (50, 30)], art.lighter(art.GREY, 0.4),
              art.OUTLINE, 4)
    return c.image()


def music_player():
    w, h = 170, 120
    c = Canvas(w, h)
    c.rrect((50, 2, 120, 22), 8, None, art.OUTLINE, 6)
    c.rrect((4, 16, w - 4, h - 4), 18, art.LILAC, art.OUTLINE, 5)
    for x in (44, w - 44):
        c.circle(x, 66, 30, art.OUTLINE, None)
        c.circle(x, 66, 22, art.lighter(art.LILAC, 0.5), None)
        c.circle(x, 66, 8, art.OUTLINE, None)
    c.rrect((72, 36, 98, 52), 5, art.SKY, art.OUTLINE, 3)
    c.circle(85, 80, 10, art.SUN, art.OUTLINE, 3)
    return c.image()


def notes():
    """Notes around the music player, clear of the dancing girl's face."""
    w, h = 420, 130
    c = Canvas(w, h)
    for x, y, s, col in ((34, 60, 32, art.PINK), (386, 56, 34, art.SKY), (96, 104, 24, art.SUN),
                         (324, 104, 24, art.MINT), (60, 16, 18, art.LILAC),
                         (360, 14, 18, art.ORANGE)):
        art._icon(c, "note", x, y, s, col)
    return c.image()


def party_pictures(ctx):
    ctx.picture("SuccessParty/plate.png", plate())
    for kind in DISHES:
        ctx.picture(f"SuccessParty/{kind}.png", dish(kind))
    for state in ("whole", "cut", "eaten"):
        ctx.picture(f"SuccessParty/cake_{state}.png", cake(state))
    ctx.picture("SuccessParty/slice.png", cake_slice())
    ctx.picture("SuccessParty/knife.png", knife())
    ctx.picture("SuccessParty/musicPlayer.png", music_player())
    ctx.picture("SuccessParty/notes.png", notes())


# ---------------------------------------------------------------- the girls

GIRL_LOOKS = [
    # dress, hair, hair style
    (art.SKY, art.HAIR_BROWN, "pigtails"),
    (art.PINK, art.SUN, "bun"),
    (art.MINT, art.HAIR_DARK, "long"),
]


def girl_parts(dress, hair, style):
    parts = {}
    c = Canvas(140, 210)  # dress; anchor (0.5, 0) at the hem
    c.polygon([(44, 6), (96, 6), (136, 204), (4, 204)], dress, art.OUTLINE, 4)
    c.rrect((46, 6, 94, 30), 8, art.WHITE)
    for x, y in ((40, 170), (70, 130), (100, 170)):
        c.star(x, y, 10, art.WHITE, None)
    parts["dress"] = c.image()
    c = Canvas(28, 116)  # arm; anchor (0.5, 1) at the shoulder
    c.rrect((4, 2, 24, 60), 10, dress)
    c.rrect((6, 50, 22, 104), 9, art.SKIN)
    c.circle(14, 102, 12, art.SKIN)
    parts["arm"] = c.image()
    c = Canvas(170, 170)  # head; anchor (0.5, 0.5)
    if style == "long":
        c.rrect((20, 60, 150, 168), 40, hair, None)
    if style == "pigtails":
        for x in (16, 154):
            c.circle(x, 82, 20, hair)
            c.circle(x, 62, 7, art.ROSE, None)
    if style == "bun":
        c.circle(85, 20, 26, hair)
        c.circle(85, 40, 8, art.ROSE, None)
    c.circle(85, 96, 62, art.SKIN)
    c.pieslice((21, 28, 149, 152), 180, 360, hair)
    c.arc((21, 28, 149, 152), 180, 360, art.OUTLINE, 4)
    c.polygon([(30, 80), (55, 52), (85, 68), (115, 50), (140, 80), (140, 64), (85, 34),
               (30, 64)], hair, None)
    art.face(c, 85, 114, 52, lashes=True)
    parts["head"] = c.image()
    c = Canvas(70, 40)  # party hat
    c.polygon([(6, 38), (64, 38), (35, 2)], art.SUN, art.OUTLINE, 4)
    c.circle(35, 4, 6, art.RED, None)
    parts["hat"] = c.image()
    return parts


def girls(ctx):
    for n, (dress, hair, style) in enumerate(GIRL_LOOKS, start=1):
        for name, im in girl_parts(dress, hair, style).items():
            ctx.picture(f"SuccessParty/girl{n}_{name}.png", im)
        p = f"SuccessParty/girl{n}_"
        main = csb.node("Main", position=(GIRL_SIZE[0] / 2, 0), children=[
            csb.sprite("Body", p + "dress.png", anchor=(0.5, 0)),
            csb.sprite("LeftArm", p + "arm.png", position=(-40, 196), anchor=(0.5, 1),
                       rotation=14, z=1),
            csb.sprite("RightArm", p + "arm.png", position=(40, 196), anchor=(0.5, 1),
                       rotation=-14, z=1),
            csb.sprite("Head", p + "head.png", position=(0, 262), z=2, children=[
                kit.face_mark((170, 170), (85, 114), 52),
                csb.sprite("Hat", p + "hat.png", position=(118, 160), rotation=20)]),
        ])
        tl = csb.Timeline()
        # Breath: a calm rise and a small bob of the head (1 s).
        tl.animation("Breath", 0, 60)
        tl.track("Main/Body", "scale", [(0, 1), (30, (1.0, 1.02), "inout"), (60, 1, "inout")])
        tl.track("Main/Head", "position", [(0, (0, 262)), (30, (0, 267), "inout"),
                                           (60, (0, 262), "inout")])
        # MainAni: a happy wave (2 s).
        tl.animation("MainAni", 70, 190)
        tl.track("Main/RightArm", "rotation", [(70, -14), (95, -150, "out"), (110, -125, "inout"),
                                               (125, -155, "inout"), (140, -125, "inout"),
                                               (165, -14, "inout"), (190, -14)])
        tl.track("Main/Head", "rotation", [(70, 0), (95, -8, "inout"), (140, 6, "inout"),
                                           (165, 0, "inout"), (190, 0)])
        # DanceAni (from frame 210): arms up, swaying and hopping to the beat
        # (3.3 s); it ends in the still pose of frame 210.
        a, b = 210, 410
        tl.animation("DanceAni", a, b)
        sway, hop, arms_l, arms_r, head = [], [], [], [], []
        beats = 8
        for k in range(beats + 1):
            f = a + k * (b - a) // beats
            edge = k in (0, beats)
            sway.append((f, 0 if edge else (10 if k % 2 else -10), "inout"))
            hop.append((f, (GIRL_SIZE[0] / 2, 0 if edge or k % 2 == 0 else 24), "out"))
            arms_l.append((f, 14 if edge else (150 if k % 2 else 120), "inout"))
            arms_r.append((f, -14 if edge else (-120 if k % 2 else -150), "inout"))
            head.append((f, 0 if edge else (-8 if k % 2 else 8), "inout"))
        tl.track("Main", "rotation", sway)
        tl.track("Main", "position", hop)
        tl.track("Main/LeftArm", "rotation", arms_l)
        tl.track("Main/RightArm", "rotation", arms_r)
        tl.track("Main/Head", "rotation", head)
        # HeadAni: she tilts her head this way and that (2 s); the magazine
        # level plays it on the same girl.
        tl.animation("HeadAni", 420, 540)
        tl.track("Main/Head", "rotation", [(420, 0), (450, 12, "inout"), (480, 12),
                                           (510, -8, "inout"), (540, 0, "inout")])
        ctx.scene(f"succ{n}.csb", f"succ{n}", [main], tl, size=GIRL_SIZE)


# ---------------------------------------------------------------- the room

def room_background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (255, 226, 240), (236, 214, 255)), 0, 0)
    for x in range(0, W, 80):
        c.rect((x, 0, x + 40, H - 190), art.lighter((255, 226, 240), 0.35))
    # the salon's mirror and shelves on the back wall, lights for the party
    c.rrect((218, 300, 422, 470), 30, (214, 236, 255), art.OUTLINE, 6)
    c.ellipse((250, 320, 300, 360), art.lighter((214, 236, 255), 0.6), None)
    r = art.rng(17)
    for k in range(14):
        x = 30 + k * 44
        y = 210 + 18 * math.sin(k * 0.9)
        c.circle(x, y, 9, (art.SUN, art.PINK, art.SKY, art.MINT)[k % 4], art.OUTLINE, 3)
    c.line([(20, 205), (W - 20, 205)], art.OUTLINE, 2)
    for _ in range(20):
        c.star(r.uniform(20, W - 20), r.uniform(250, 560), r.uniform(5, 10),
               art.lighter(art.SUN, 0.4), None)
    # the floor
    c.rect((0, H - 190, W, H), (236, 196, 160))
    c.line([(0, H - 190), (W, H - 190)], art.OUTLINE, 5)
    for x in range(-200, W + 200, 80):
        c.line([(x, H - 190), (x - 120, H)], (222, 180, 142), 3)
    return c.image()


def table_picture():
    w, h = 620, 170
    c = Canvas(w, h)
    for x in (40, w - 64):
        c.rrect((x, 30, x + 24, h - 4), 6, (176, 120, 84), art.OUTLINE, 4)
    c.rrect((4, 4, w - 4, 40), 12, (214, 160, 112), art.OUTLINE, 5)
    c.rrect((14, 36, w - 14, 130), 8, (196, 140, 100), art.OUTLINE, 4)
    return c.image()


def room(ctx):
    ctx.picture("SuccessParty/room.png", room_background())
    ctx.picture("SuccessParty/table.png", table_picture())
    kids = [
        csb.sprite("Bg", "SuccessParty/room.png", position=(W / 2, H / 2), z=-3),
        csb.sprite("applyitem1", FOLDERS[0] + "1.png", position=TARGETS[0], visible=False,
                   z=-2),
        csb.sprite("applyitem2", FOLDERS[1] + "1.png", position=TARGETS[1], visible=False,
                   z=-2),
    ]
    for n, at in enumerate(GIRLS, start=1):
        kids.append(csb.file_node(f"su{n}", f"succ{n}.csb", position=at, anchor=(0.5, 0), z=0))
    kids += [
        csb.sprite("table", "SuccessParty/table.png", position=(320, TABLE_TOP - 80),
                   anchor=(0.5, 0.5), z=1),
        csb.sprite("applyitem3", FOLDERS[2] + "1.png", position=TARGETS[2], visible=False, z=2),
    ]
    for n in range(2, 7):
        x, y = DISH_HOMES[n - 1]
        kids.append(csb.sprite(f"plate{n}", "SuccessParty/plate.png", position=(x, y - 38),
                               visible=False, z=3))
    for n, (kind, home) in enumerate(zip(DISHES, DISH_HOMES), start=1):
        kids.append(csb.sprite(f"item{n}", f"SuccessParty/{kind}.png", position=home,
                               visible=False, z=4))
    kids += [
        csb.sprite("item7", "SuccessParty/knife.png", position=KNIFE_HOME, visible=False, z=5),
        csb.sprite("item8", "SuccessParty/cake_whole.png", position=CAKE_HOME, visible=False,
                   z=4),
        csb.sprite("item9", "SuccessParty/musicPlayer.png", position=PLAYER_HOME,
                   visible=False, z=4, children=[
                       csb.sprite("Musice", "SuccessParty/notes.png", position=(85, 80),
                                  visible=False)]),
    ]
    for k in range(3):
        kids.append(csb.sprite(f"slice{k + 1}", "SuccessParty/slice.png", position=CAKE_HOME,
                               visible=False, z=6))
    for n, at in enumerate(CATEGORY_BUTTONS, start=1):
        kids.append(csb.sprite(f"btn{n}", f"SuccessParty/btn{n}.png", position=at, z=8))
    kids.append(csb.sprite("tickbtn", "SuccessParty/tick.png", position=TICK_AT, z=8))
    grid_kids = [csb.sprite(name, "SuccessParty/gridNext.png" if name == "gridbtn1"
                            else "SuccessParty/gridPrevious.png", position=at, z=3)
                 for name, at in sorted(ARROWS.items())]
    kids.append(csb.sprite("grid", "SuccessParty/grid.png", position=GRID_AT, anchor=(0, 0),
                           visible=False, z=10, children=grid_kids))
    # The boombox stands under the middle girl's face: the hand comes from below.
    kids.append(kit.hand_pointer(kit.hand_for((PLAYER_HOME[0], PLAYER_HOME[1] + 10)),
                                 visible=False, turn=kit.FROM_BELOW_RIGHT))
    ctx.scene("SuccessParty.csb", "SuccessParty", kids, level_timeline())
    for n in range(1, 4):
        ctx.run_on(f"succ{n}.csb", "SuccessParty.csb", f"su{n}")
    ctx.run_on(kit.HAND_TIMELINE, "SuccessParty.csb", "HandPointer")


def level_timeline():
    tl = csb.Timeline()
    # btnAni: the category buttons and the tick bounce in turn (1 s, looped).
    tl.animation("btnAni", 0, 60)
    for k, name in enumerate(["btn1", "btn2", "btn3", "tickbtn"]):
        f = k * 12
        tl.track(name, "scale", keys((0, 1), (f, 1), (f + 12, 1.14, "out"), (f + 24, 1, "inout"),
                                     (60, 1)))
    # buttonOut: the buttons drop away, then the food pops onto the table
    # (1.5 s).
    tl.animation("buttonOut", 60, 150)
    for k, (name, at) in enumerate(zip(["btn1", "btn2", "btn3", "tickbtn"],
                                       CATEGORY_BUTTONS + [TICK_AT])):
        f = 60 + k * 5
        tl.track(name, "position", keys((60, at), (f, at), (f + 8, (at[0], at[1] + 24), "out"),
                                        (f + 26, (at[0], -120), "in"), (150, (at[0], -120))))
        tl.track(name, "visible", [(60, True), (f + 26, False), (END, False)])
    # (not on frame 60 itself, where the looping "btnAni" turns round)
    tl.track("grid", "visible", [(61, False), (END, False)])
    for n in range(1, 7):
        f = 100 + (n - 1) * 7
        tl.track(f"item{n}", "scale", keys((60, 0), (f, 0), (f + 14, 1.2, "out"),
                                           (min(f + 22, 149), 1, "inout"), (150, 1)))
    # The party things show and go only inside the animations that bring
    # them and take them away: between those the game may hide them (for a
    # photo) without the playing timeline showing them again.
    for n in range(1, 7):
        rest = REST[n - 1]
        tl.track(f"item{n}", "visible", [(60, False), (100 + (n - 1) * 7, True), (150, True)])
        tl.track(f"item{n}", "visible", [(rest + 30, True), (rest + 78, False), (rest + 80, False)])
        if n >= 2:
            tl.track(f"plate{n}", "visible", [(0, False), (100 + (n - 1) * 7, True), (900, False),
                                              (END, False)])
    tl.track("item7", "visible", [(830, False), (840, True), (900, True)])
    tl.track("item7", "visible", [(960, True), (1036, False), (1040, False)])
    tl.track("item8", "visible", [(830, False), (840, True), (900, True)])
    tl.track("item8", "visible", [(1200, True), (1258, False), (1260, False)])
    tl.track("item8", "picture", [(0, "SuccessParty/cake_whole.png"),
                                  (1000, "SuccessParty/cake_cut.png"),
                                  (1150, "SuccessParty/cake_eaten.png"),
                                  (END, "SuccessParty/cake_eaten.png")])
    tl.track("item9", "visible", [(1200, False), (1210, True), (1260, True)])

    # itemAni N: the next thing to tap bounces gently (looped); its rest
    # frame is the calm middle. eat N: a girl eats or drinks it.
    for n in range(1, 7):
        rest = REST[n - 1]
        highlight(tl, f"itemAni{n - 1}", f"item{n}", rest)
        e0, e1 = rest + 30, rest + 80
        tl.animation(f"eat{n - 1}", e0, e1)
        home, mouth = DISH_HOMES[n - 1], MOUTHS[EATERS[n - 1]]
        near = (mouth[0] + (20 if n == 1 else 0), mouth[1] - 40)
        tl.track(f"item{n}", "position", [(e0, home), (e0 + 18, near, "out"), (e1, near)])
        tl.track(f"item{n}", "scale", [(e0, 1), (e0 + 18, 1.1), (e0 + 28, 0.8), (e0 + 38, 0.5),
                                       (e1 - 4, 0.2), (e1, 0.2)])
        if n == 1:
            tl.track("item1", "rotation", [(e0, 0), (e0 + 18, 0), (e0 + 26, -40, "inout"),
                                           (e1 - 6, -40), (e1, 0)])
    # itemOut: the plates are cleared, the cake and the knife come (7/6 s).
    tl.animation("itemOut", 830, 900)
    for n in range(2, 7):
        x, y = DISH_HOMES[n - 1]
        tl.track(f"plate{n}", "position", [(830, (x, y - 38)), (830 + n * 3, (x, y - 38)),
                                           (860 + n * 3, (x, -60), "in"), (900, (x, -60))])
    tl.track("item8", "position", [(830, (-160, CAKE_HOME[1])), (840, (-160, CAKE_HOME[1])),
                                   (880, CAKE_HOME, "out"), (900, CAKE_HOME)])
    tl.track("item7", "position", [(830, (800, KNIFE_HOME[1])), (850, (800, KNIFE_HOME[1])),
                                   (890, KNIFE_HOME, "out"), (900, KNIFE_HOME)])
    # itemAni6 / eat6: the knife, then it cuts the cake (4/3 s).
    highlight(tl, "itemAni6", "item7", REST[6])
    tl.animation("eat6", 960, 1040)
    above = (CAKE_HOME[0] + 60, CAKE_HOME[1] + 100)
    cut = (CAKE_HOME[0] + 60, CAKE_HOME[1] + 40)
    tl.track("item7", "position", [(960, KNIFE_HOME), (976, above, "out"), (986, cut, "in"),
                                   (996, above), (1006, cut, "in"), (1016, above), (1040, above)])
    tl.track("item7", "rotation", [(960, 0), (976, 90, "out"), (1040, 90)])
    tl.track("item7", "opacity", [(960, 255), (1020, 255), (1036, 0), (1040, 0)])
    # itemAni7 / eat7: the cake, then a slice flies to each girl.
    highlight(tl, "itemAni7", "item8", REST[7])
    tl.animation("eat7", 1110, 1190)
    for k, mouth in enumerate(MOUTHS):
        f = 1110 + k * 8
        tl.track(f"slice{k + 1}", "visible", [(1100, False), (f, True), (f + 52, False),
                                              (1200, False)])
        tl.track(f"slice{k + 1}", "position", keys((1110, CAKE_HOME), (f, CAKE_HOME),
                                                   (f + 30, (mouth[0], mouth[1] - 40), "out"),
                                                   (1190, (mouth[0], mouth[1] - 40))))
        tl.track(f"slice{k + 1}", "scale", [(1110, 1), (f + 30, 1), (f + 52, 0.2), (1190, 0.2)])
    # cakeOut: the cake plate slides away and the music player comes (1 s).
    tl.animation("cakeOut", 1200, 1260)
    tl.track("item8", "position", [(1200, CAKE_HOME), (1236, (-200, CAKE_HOME[1]), "in"),
                                   (1260, (-200, CAKE_HOME[1]))])
    tl.track("item9", "position", [(1200, (820, PLAYER_HOME[1])), (1210, (820, PLAYER_HOME[1])),
                                   (1252, PLAYER_HOME, "out"), (1260, PLAYER_HOME)])
    tl.track("item9", "scale", [(1200, 1), (1252, 1), (1256, (1.08, 0.92)), (1260, 1)])
    return tl


def keys(*items):
    """Track keys in frame order, a later key on a frame already keyed dropped
    (staggered starts that fall on the animation's first frame)."""
    out, seen = [], set()
    for k in items:
        if k[0] not in seen:
            seen.add(k[0])
            out.append(k)
    return out


def highlight(tl, name, node, rest):
    a, b = rest - 28, rest + 28
    tl.animation(name, a, b)
    tl.track(node, "scale", [(a, 1), (a + 14, 1.16, "inout"), (rest, 1, "inout"),
                             (rest + 14, 1.16, "inout"), (b, 1, "inout")])


# ---------------------------------------------------------------- popups

POP_SIZE = (580, 230)
POP_AT = (320, 690)
POP_OFF = (320, 1220)


def bubble(text, border):
    return kit.speech_bubble(text, border, POP_SIZE, font=32)


def face_picture(mouth_open):
    return kit.popup_face(art.HAIR_BROWN, mouth_open)


def popups(ctx):
    for n in (1, 2):
        ctx.picture(f"SuccessParty/line{n}.png", bubble(LINES[n], art.LILAC))
    ctx.picture("SuccessParty/face.png", face_picture(False))
    ctx.picture("SuccessParty/faceTalk.png", face_picture(True))
    w, h = POP_SIZE
    kids = [csb.sprite("Text", "SuccessParty/line1.png", position=(w / 2, h / 2)),
            csb.sprite("Face", "SuccessParty/face.png", position=(84, h / 2 + 4), z=1)]
    tl = csb.Timeline()
    for name, a, b, line in (("lipAni1", 0, 60, 1), ("lipAni2", 90, 150, 2)):
        tl.animation(name, a, b)
        keys = [(f, "SuccessParty/faceTalk.png" if k % 2 == 0 else "SuccessParty/face.png")
                for k, f in enumerate(range(a, b, 8))]
        tl.track("Face", "picture", keys + [(b, "SuccessParty/face.png")])
        tl.track("Text", "picture", [(a, f"SuccessParty/line{line}.png"),
                                     (b, f"SuccessParty/line{line}.png")])
    tl.animation("ChangeText1", 65, 85)
    tl.track("Text", "picture", [(65, "SuccessParty/line1.png"), (75, "SuccessParty/line2.png"),
                                 (85, "SuccessParty/line2.png")])
    tl.track("Text", "scale", [(65, 1), (75, (1, 0.05), "in"), (85, 1, "out")])
    ctx.scene("SuccessPopUp1.csb", "SuccessPopUp1", kids, tl, size=POP_SIZE)

    tl = csb.Timeline()
    tl.animation("popcome1", 0, 50)
    tl.track("Pop1", "position", [(0, POP_OFF), (36, (POP_AT[0], POP_AT[1] - 20), "out"),
                                  (50, POP_AT, "inout")])
    tl.track("Pop1", "scale", [(0, 0.6), (36, 1.04, "out"), (50, 1, "inout")])
    tl.animation("PopUpOut1", 60, 100)
    tl.track("Pop1", "position", [(60, POP_AT), (96, POP_OFF, "in"), (100, POP_OFF)])
    tl.track("Pop1", "scale", [(60, 1), (96, 0.6, "in"), (100, 0.6)])
    ctx.scene("SuccessPopUpBg.csb", "SuccessPopUpBg",
              [csb.file_node("Pop1", "SuccessPopUp1.csb", position=POP_OFF, anchor=(0.5, 0.5))],
              tl)
    ctx.run_on("SuccessPopUp1.csb", "SuccessPopUpBg.csb", "Pop1")


# ---------------------------------------------------------------- end panel

PANEL = (540, 660)
PANEL_REST = (320, 470)
PANEL_OFF = (320, 1420)


def end_board():
    w, h = PANEL
    c = Canvas(w, h)
    c.paste(art.panel(w, h, art.CREAM, art.PINK, radius=48, width=14), 0, 0)
    c.polygon([(40, 40), (w - 40, 40), (w - 14, 80), (w - 40, 120), (40, 120), (14, 80)],
              art.ROSE, art.OUTLINE, 4)
    c.text(w / 2, 80, "You did it!", 48, art.WHITE, art.OUTLINE, stroke=5)
    # a trophy with a star for the salon's success
    cx = w / 2
    c.rrect((cx - 70, 400, cx + 70, 430), 10, (214, 160, 112), art.OUTLINE, 4)
    c.rrect((cx - 16, 340, cx + 16, 402), 6, art.SUN, art.OUTLINE, 4)
    c.pieslice((cx - 90, 150, cx + 90, 350), 0, 180, art.SUN)
    c.arc((cx - 90, 150, cx + 90, 350), 0, 180, art.OUTLINE, 5)
    c.line([(cx - 90, 250), (cx + 90, 250)], art.OUTLINE, 5)
    for sx in (-1, 1):
        c.arc((cx + sx * 100 - 30, 240, cx + sx * 100 + 30, 300), 0, 360, art.OUTLINE, 5)
    c.star(cx, 292, 34, art.WHITE, art.OUTLINE, 4)
    return c.image()


def end_panel(ctx):
    ctx.picture("SuccessParty/endBoard.png", end_board())
    ctx.picture("SuccessParty/endHome.png", art.round_button(120, art.SKY, "home"))
    ctx.picture("SuccessParty/endReplay.png", art.round_button(120, art.ORANGE, "replay"))
    ctx.picture("SuccessParty/endCapture.png", art.round_button(120, art.LILAC, "camera"))
    ctx.picture("SuccessParty/dim.png", art.solid(64, 96, art.BLACK))
    c = Canvas(32, 32)
    art.heart(c, 16, 17, 15, art.WHITE, None)
    ctx.picture("particles/heart.png", c.image())
    ctx.particles("particles/endHearts.plist", burst(
        texture="particles/heart.png", count=60, life=1.2, duration=0.4, speed=260, size=30,
        colors=((1, 0.45, 0.65), (1, 0.8, 0.9)), gravity=(0, -200)))
    ctx.particles("particles/endHeartRain.plist", burst(
        texture="particles/heart.png", count=90, life=3.0, duration=2.0, speed=90, size=26,
        end_size=18, angle=270, spread=30, gravity=(0, -50), area=(320, 10),
        colors=((1, 0.5, 0.7), (0.8, 0.6, 1)), additive=False))
    w, h = PANEL
    popup_kids = [
        csb.sprite("home", "SuccessParty/endHome.png", position=(110, 100)),
        csb.sprite("replay", "SuccessParty/endReplay.png", position=(w / 2, 100)),
        csb.sprite("capture", "SuccessParty/endCapture.png", position=(w - 110, 100)),
        csb.particles("heart0", "particles/endHearts.plist", position=(w / 2, h - 200), z=2),
    ]
    kids = [
        csb.sprite("dim", "SuccessParty/dim.png", position=(W / 2, H / 2), scale=(10, 10),
                   opacity=0, z=-1),
        csb.sprite("popup", "SuccessParty/endBoard.png", position=PANEL_OFF,
                   children=popup_kids),
        csb.particles("heart1", "particles/endHeartRain.plist", position=(W / 2, H + 10), z=3),
    ]
    tl = csb.Timeline()
    # inComingGE: the board drops in with a bounce (0.8 s: it has landed when
    # the level's fanfare plays).
    tl.animation("inComingGE", 0, 48)
    x, y = PANEL_REST
    tl.track("popup", "position", [(0, PANEL_OFF), (28, (x, y - 30), "in"), (36, (x, y + 18), "out"),
                                   (42, (x, y - 6), "inout"), (48, PANEL_REST, "inout")])
    tl.track("popup", "rotation", [(0, -8), (28, 0, "in"), (48, 0)])
    tl.track("dim", "opacity", [(0, 0), (20, 150), (48, 150)])
    ctx.scene("levelUpMenuEnd.csb", "levelUpMenuEnd", kids, tl)


# ---------------------------------------------------------------- sounds

def speak(ctx, text, pitch=0, speed=None):
    return snd.line(text, ctx.tmp, pitch, speed)


jingle = snd.jingle


def munch(seed, bites=3, gap=0.16):
    s = snd.silence(0.05)
    for k in range(bites):
        b = snd.lowpass(snd.noise(0.09, seed=seed + k, attack=0.002, decay=40), 2500, 900)
        snd.mix(s, b, k * gap, 0.8)
    return snd.normalize(s, 0.7)


def with_voice(ctx, sfx, text, at, pitch=250):
    s = snd.silence(0.05)
    snd.mix(s, sfx, 0)
    snd.mix(s, speak(ctx, text, pitch, speed=170), at, 0.9)
    return snd.normalize(s, 0.8)


def party_tune():
    """The dance tune: four bars of a bouncy beat that loop without a seam."""
    bpm = 128
    beat = 60 / bpm
    bars = [("C3", ["C5", "E5", "G5", "E5"]), ("A2", ["A4", "C5", "E5", "C5"]),
            ("F2", ["F4", "A4", "C5", "A4"]), ("G2", ["G4", "B4", "D5", "G5"])]
    s = snd.silence(beat * 4 * len(bars))
    bell = ((1, 1.0), (2, 0.35), (3, 0.1))
    for i, (bass, melody) in enumerate(bars):
        t0 = i * 4 * beat
        for b in range(4):
            snd.mix(s, snd.tone(snd.note_freq(bass), beat * 0.8, ((1, 1), (2, 0.3)), decay=5),
                    t0 + b * beat, 0.35, wrap=True)
            kick = snd.tone(110, 0.14, attack=0.001, decay=30, glide_to=50)
            snd.mix(s, kick, t0 + b * beat, 0.5, wrap=True)
            hat = snd.highpass(snd.noise(0.04, seed=i * 8 + b, attack=0.001, decay=80), 5000)
            snd.mix(s, hat, t0 + (b + 0.5) * beat, 0.12, wrap=True)
            snd.mix(s, snd.tone(snd.note_freq(melody[b]), beat * 1.2, bell, decay=4),
                    t0 + b * beat, 0.22, wrap=True)
    return snd.normalize(s, 0.7)


def sounds(ctx):
    ctx.sound("successtart.mp3", jingle(("G4", "C5", "E5", "G5", "C6", "E6", "G6"), 0.12, 1.0))
    ctx.sound("success-party/1.mp3", speak(ctx, LINES[1], 200, speed=165))
    ctx.sound("success-party/2.mp3", speak(ctx, LINES[2], 200, speed=170))
    for n, text in ((1, "Pretty!"), (2, "Wonderful!"), (3, "Lovely!")):
        ctx.sound(f"SuccessExp/{n}.mp3", speak(ctx, text, 250, speed=170))
    ctx.sound("food-come.mp3", with_voice(ctx, jingle(("C6", "G5", "E6", "C7"), 0.1, 0.6),
                                          "Yummy food!", 0.45))
    slurp = snd.lowpass(snd.noise(1.1, seed=51, attack=0.2, decay=2), 600, 1800)
    ctx.sound("drinkjucie.mp3", snd.normalize(slurp, 0.6))
    ctx.sound("while-eating1.mp3", speak(ctx, "Mmm, yummy!", 250, speed=170))
    ctx.sound("while-eating2.mp3", speak(ctx, "Delicious!", 250, speed=170))
    for n in (1, 2, 3):
        ctx.sound(f"eat{n}.mp3", munch(60 + n * 5, bites=2 + n % 2))
    ctx.sound("cutting-cake.mp3", speak(ctx, "Let's cut the cake!", 200, speed=170))
    saw = snd.silence(0.5)
    for k in range(2):
        stroke = snd.highpass(snd.noise(0.2, seed=70 + k, attack=0.05, decay=10), 1500)
        snd.mix(saw, stroke, k * 0.25, 0.7, wrap=True)
    ctx.sound("knife-sound.mp3", snd.normalize(saw, 0.6), loop=True)
    ctx.sound("music-play.mp3", with_voice(ctx, jingle(("E5", "G5", "C6"), 0.1, 0.5),
                                           "Tap the music!", 0.3, pitch=200))
    ctx.sound("when-music-turn-on.mp3", party_tune(), loop=True)
    fan = jingle(("C5", "E5", "G5", "C6", "E6", "G6", "C7"), 0.09, 1.2, 0.8)
    ctx.sound("congratulation2.mp3", with_voice(ctx, fan, "Congratulations!", 0.5, pitch=150))
    ctx.sound("game-completed.mp3", jingle(("G5", "G5", "G5", "C6", "E6", "G6", "C7"), 0.13, 1.4))
