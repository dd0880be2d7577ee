"""Level 8, sandal making: a shoemaker's bench with a plain sandal in the
middle, six tools in a tray on the left (polish, heels, needle, hole cutter,
laces, ribbon), a mother with her baby in a pram waiting at the top right,
the close-up panels of the needle, the hole cutter, the laces and the
ribbon pieces, the heel and ribbon grids, and every sound of the level.

Layout (design points, origin bottom left), matched to where the game puts
things and tests the touches:
- the polish rests at POLISH_HOME (scale 0.48) and is rubbed over the sandal
  at SANDAL_AT; the hint hand's authored place points at the sandal;
- the hint hand at (213, 773), (213, 630), (213, 495) taps the laces, so the
  laces lie across x = 250 at LACE_Y;
- the ribbon pieces rest at the game's home positions on the ribbon panel,
  which (like every panel) sits unscaled at the level's origin.

The level timeline follows the story in frame order up to STORY_END: a stage's
panel comes in, goes out, and its work stays on the sandal, so holding any
rest frame (40, 90, 130, 310, 480, 620, 770) shows the sandal as it is at
that moment. Frames 90 to 130 key nothing that changes: the heel stage holds
90 when it opens, 130 when it closes, and 90 again when the needle is taken.
The grid and flying-picture animations lie after STORY_END and key only their
own nodes. Nothing keys the polished sandal's opacity (it is what the child
rubs) or the position of the polish or of a ribbon piece.
"""

import art
import csb
import kit
import sound as snd
from art import Canvas
from screens import _salon as salon
from screens.level1 import bubble, face_picture, jingle, speak

W, H = 640, 960
P = "SandleMaking/"

SANDAL_AT = (330, 420)
SANDAL_SIZE = (360, 200)
POLISH_HOME = (55.79, 781.35)
TOOL_Y = [POLISH_HOME[1], 680, 580, 480, 380, 280]
TOOL_X = 56
HEEL_AT = (445, 382)             # top centre of the heel, under the sandal's back
RIBBON_AT = (285, 462)           # the front strap
GRID_AT = (330, 165)
GRID_SIZE = (420, 220)
LACE_Y = (583, 440, 305)
PIECE_HOMES = [(112.91, 218.2), (248.57, 219.21), (374.15, 215.53), (507.48, 220.87)]
PIECE_REST = [40, 130, 220, 310]
# The ribbon board holds the pieces (even as they bob) and stays left of the
# home button at (600, 210) and below the polish that tops the tool tray.
RIBBON_BOARD_AT = (303, 439)
RIBBON_BOARD_SIZE = (526, 578)
BOW_SPOTS = [(235, 585), (415, 585), (325, 585), (325, 480)]
PASS_REST = [90, 300, 500]
SEAM_Y = (560, 470, 380)
STORY_END = 775

STYLE_COLORS = [art.ROSE, art.SKY, art.SUN, art.LILAC, art.MINT, art.ORANGE]

LINE = "Let's make a pretty sandal for this mum!"


def build(ctx):
    pictures(ctx)
    people(ctx)
    panels(ctx)
    level_root(ctx)
    popups(ctx)
    sounds(ctx)


def flip(p, h=H):
    return p[0], h - p[1]


# ---------------------------------------------------------------- pictures

def sole(c, s, fill):
    """The sandal's sole seen from the side, toe at the left (picture pixels)."""
    w = SANDAL_SIZE[0]
    c.polygon([(14 * s, 100 * s), (40 * s, 112 * s), (w * s - 14 * s, 112 * s),
               (w * s - 10 * s, 140 * s), (30 * s, 140 * s), (8 * s, 126 * s)], fill, art.OUTLINE,
              5 * s)


def sandal_picture(shiny, with_heel):
    w, h = SANDAL_SIZE
    c = Canvas(w, h)
    base = (196, 178, 160) if not shiny else (255, 150, 188)
    if with_heel:
        c.polygon([(262, 138), (340, 138), (332, 192), (282, 192)], art.darker(base, 0.2),
                  art.OUTLINE, 5)
    # back counter (where the holes and the laces go)
    c.polygon([(254, 112), (262, 46), (300, 40), (346, 60), (346, 112)], art.darker(base, 0.08),
              art.OUTLINE, 5)
    sole(c, 1, base)
    if shiny:
        c.line([(40, 120), (300, 120)], art.lighter(base, 0.6), 5)
        for x, y in ((280, 64), (316, 76), (90, 124)):
            c.star(x, y, 9, art.WHITE, None)
    else:
        r = art.rng(3)
        for _ in range(26):   # dull and dusty
            x, y = r.uniform(30, 340), r.uniform(104, 138)
            c.circle(x, y, r.uniform(2, 4), art.darker(base, 0.3), None)
        for _ in range(10):
            x, y = r.uniform(266, 340), r.uniform(52, 108)
            c.circle(x, y, r.uniform(2, 4), art.darker(base, 0.3), None)
    return c.image()


def heel_picture(n):
    """Heel style n (0 is the plain one of the scene file), 90 x 80, attached
    at its top edge."""
    w, h = 90, 80
    c = Canvas(w, h)
    col = (150, 120, 100) if n == 0 else STYLE_COLORS[n - 1]
    shape = [
        [(6, 2), (84, 2), (76, 56), (26, 56)],                  # 0 block
        [(4, 2), (86, 2), (70, 70), (30, 70)],                  # 1 block, tall
        [(4, 2), (86, 2), (86, 72), (40, 72)],                  # 2 wedge
        [(6, 2), (84, 2), (54, 24), (50, 76), (40, 76), (44, 24)],  # 3 stiletto
        [(6, 2), (84, 2), (64, 30), (60, 52), (46, 52), (48, 30)],  # 4 kitten
        [(2, 2), (88, 2), (88, 60), (2, 60)],                   # 5 platform
        [(8, 2), (82, 2), (66, 40), (72, 74), (38, 74), (44, 40)],  # 6 spool
    ][n]
    c.polygon(shape, col, art.OUTLINE, 4)
    if n:
        c.circle(45, 20, 7, art.WHITE, art.OUTLINE, 2)
        c.star(30, 12, 5, art.lighter(col, 0.6), None)
    return c.image()


def ribbon_picture(n):
    """Ribbon style n, 210 x 110: a strap arching over the toes with a bow on
    top. Style 0, the scene file's, is the bow the child joins from the four
    pieces (rose loops and tails, a pink knot), so the sandal shows her work
    until she picks a style."""
    w, h = 210, 110
    c = Canvas(w, h)
    col = art.ROSE if n == 0 else STYLE_COLORS[n - 1]
    c.arc((10, 20, 200, 200), 185, 355, art.OUTLINE, 26)
    c.arc((10, 20, 200, 200), 185, 355, col, 18)
    m = (105, 30)
    for sx in (-1, 1):
        c.polygon([m, (m[0] + sx * 46, m[1] - 24), (m[0] + sx * 46, m[1] + 24)], col,
                  art.OUTLINE, 4)
    for sx in (-1, 1):
        c.polygon([(m[0], m[1] + 6), (m[0] + sx * 26, m[1] + 48), (m[0] + sx * 10, m[1] + 50)],
                  art.darker(col, 0.15), art.OUTLINE, 3)
    c.circle(m[0], m[1], 11, art.PINK if n == 0 else art.lighter(col, 0.4), art.OUTLINE, 3)
    if n % 2:
        for x in (40, 170):
            c.circle(x, 70, 6, art.WHITE, None)
    return c.image()


def tool_picture(kind, d=92):
    c = Canvas(d, d)
    m = d / 2
    c.circle(m, m + 2, m - 3, art.darker(art.CREAM, 0.2), None)
    c.circle(m, m, m - 4, art.CREAM, art.OUTLINE, 4)
    if kind == "heels":
        c.paste(heel_picture(2).resize((50, 44)), m - 25, m - 18)
    elif kind == "needle":
        c.line([(m - 24, m + 24), (m + 22, m - 22)], art.OUTLINE, 9)
        c.line([(m - 24, m + 24), (m + 22, m - 22)], art.GREY, 5)
        c.circle(m + 16, m - 16, 4, art.CREAM, None)
        c.arc((m - 30, m - 10, m + 10, m + 30), 100, 330, art.RED, 4)
    elif kind == "cutter":
        c.rrect((m - 10, m - 30, m + 10, m + 6), 5, art.BLUE, art.OUTLINE, 4)
        c.polygon([(m - 8, m + 6), (m + 8, m + 6), (m + 3, m + 30), (m - 3, m + 30)], art.GREY,
                  art.OUTLINE, 3)
    elif kind == "laces":
        for i in range(3):
            y = m - 16 + i * 16
            c.line([(m - 28, y), (m - 14, y - 8), (m, y), (m + 14, y - 8), (m + 28, y)],
                   art.PURPLE, 5)
    elif kind == "ribbon":
        for sx in (-1, 1):
            c.polygon([(m, m), (m + sx * 30, m - 18), (m + sx * 30, m + 18)], art.ROSE,
                      art.OUTLINE, 3)
        c.circle(m, m, 8, art.PINK, art.OUTLINE, 3)
    return c.image()


def polish_picture():
    """A big polish bottle with a brush (shown at 0.48 in the tray, 0.7 in use)."""
    w, h = 190, 190
    c = Canvas(w, h)
    c.circle(w / 2, h / 2 + 3, 90, art.darker(art.CREAM, 0.2), None)
    c.circle(w / 2, h / 2, 88, art.CREAM, art.OUTLINE, 6)
    c.rrect((70, 20, 120, 70), 10, art.OUTLINE, None)
    c.rrect((48, 66, 142, 170), 26, art.ROSE, art.OUTLINE, 7)
    c.rrect((62, 80, 90, 150), 12, art.lighter(art.ROSE, 0.5), None)
    c.text(95, 122, "shine", 24, art.WHITE, art.OUTLINE, stroke=3)
    return c.image()


def check_picture():
    c = Canvas(40, 40)
    c.circle(20, 20, 17, art.GREEN, art.OUTLINE, 3)
    art._icon(c, "check", 20, 21, 11)
    return c.image()


def background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (236, 226, 255), (255, 232, 214)), 0, 0)
    for y in range(40, 500, 60):   # wall planks
        c.line([(0, y), (W, y)], art.lighter((236, 226, 255), 0.4), 4)
    # shelf with shoe boxes behind the mother
    c.rrect((300, 170, 620, 186), 6, (196, 140, 100), art.OUTLINE, 4)
    for i, col in enumerate((art.PINK, art.SKY, art.SUN, art.MINT)):
        x = 320 + i * 74
        c.rrect((x, 112, x + 64, 170), 6, col, art.OUTLINE, 4)
        c.rrect((x, 112, x + 64, 126), 4, art.darker(col, 0.15), None)
    # the bench
    top = H - 330
    c.rrect((96, top, W - 10, top + 40), 14, (206, 150, 106), art.OUTLINE, 5)
    c.rect((110, top + 40, W - 24, H), (226, 178, 134))
    c.line([(110, top + 40), (W - 24, top + 40)], art.OUTLINE, 4)
    # a felt mat under the sandal
    sx, sy = flip((SANDAL_AT[0], SANDAL_AT[1] - 110))
    c.ellipse((sx - 200, sy - 26, sx + 200, sy + 26), art.lighter(art.GREEN, 0.3), art.OUTLINE, 4)
    # the tool tray on the left
    c.rrect((2, H - 850, 110, H - 220), 22, (186, 130, 92), art.OUTLINE, 5)
    c.rrect((12, H - 840, 100, H - 230), 16, (214, 160, 116), None)
    return c.image()


def board(w, h, color=art.CREAM, border=art.LILAC):
    return art.panel(w, h, color, border, radius=30, width=8)


def pictures(ctx):
    ctx.picture(P + "bg.png", background())
    ctx.picture(P + "sandalPlain.png", sandal_picture(False, True))
    ctx.picture(P + "sandalShiny.png", sandal_picture(True, False))
    ctx.picture(P + "heel0.png", heel_picture(0))
    ctx.picture(P + "ribbon0.png", ribbon_picture(0))
    for n in range(1, 7):
        ctx.picture(f"{P}Heel/{n}.png", heel_picture(n))
        ctx.picture(f"{P}riboonstyle/{n}.png", ribbon_picture(n))
    ctx.picture(P + "polish.png", polish_picture())
    for kind in ("heels", "needle", "cutter", "laces", "ribbon"):
        ctx.picture(f"{P}tool_{kind}.png", tool_picture(kind))
    ctx.picture(P + "check.png", check_picture())
    # what each stage leaves on the sandal
    c = Canvas(320, 14)
    for x in range(4, 316, 18):
        c.rrect((x, 4, x + 10, 10), 3, art.WHITE, art.OUTLINE, 2)
    ctx.picture(P + "stitches.png", c.image())
    c = Canvas(100, 30)
    for x in (18, 50, 82):
        c.circle(x, 15, 8, art.OUTLINE, None)
        c.circle(x, 15, 4, art.darker(art.OUTLINE, 0.3), None)
    ctx.picture(P + "holes.png", c.image())
    c = Canvas(100, 60)
    for a, b in (((14, 52), (86, 10)), ((14, 10), (86, 52))):
        c.line([a, b], art.OUTLINE, 9)
        c.line([a, b], art.PURPLE, 5)
    ctx.picture(P + "laces.png", c.image())
    # grids
    ctx.picture(P + "grid.png", board(*GRID_SIZE, border=art.PINK))
    c = Canvas(84, 84)
    c.rrect((3, 3, 81, 81), 16, art.WHITE, art.OUTLINE, 4)
    ctx.picture(P + "cell.png", c.image())
    ctx.picture(P + "done.png", art.round_button(80, art.GREEN, "check"))
    # panels
    ctx.picture(P + "board.png", board(470, 440))
    ctx.picture(P + "ribbonBoard.png", board(*RIBBON_BOARD_SIZE, border=art.PINK))
    c = Canvas(380, 360)   # a close-up of the sandal's upper
    c.rrect((4, 4, 376, 356), 40, (255, 170, 200), art.OUTLINE, 6)
    c.rrect((24, 24, 356, 336), 30, art.lighter((255, 170, 200), 0.3), None)
    ctx.picture(P + "upperClose.png", c.image())
    c = Canvas(340, 12)
    for x in range(0, 336, 20):
        c.rrect((x + 2, 2, x + 14, 10), 3, art.RED, art.OUTLINE, 2)
    ctx.picture(P + "seam.png", c.image())
    c = Canvas(50, 150)   # the needle, tip at the bottom
    c.polygon([(22, 148), (18, 20), (25, 4), (32, 20), (28, 148)], art.GREY, art.OUTLINE, 3)
    c.ellipse((20, 10, 30, 30), art.CREAM, art.OUTLINE, 2)
    c.arc((-10, 0, 26, 60), 200, 330, art.RED, 3)
    ctx.picture(P + "needleBig.png", c.image())
    c = Canvas(70, 150)   # the hole cutter, punch at the bottom
    c.rrect((14, 4, 56, 96), 12, art.BLUE, art.OUTLINE, 4)
    c.rrect((22, 14, 34, 80), 5, art.lighter(art.BLUE, 0.5), None)
    c.polygon([(26, 96), (44, 96), (40, 148), (30, 148)], art.GREY, art.OUTLINE, 3)
    ctx.picture(P + "cutterBig.png", c.image())
    c = Canvas(30, 30)
    c.circle(15, 15, 12, art.OUTLINE, None)
    c.circle(15, 15, 6, art.darker(art.OUTLINE, 0.4), None)
    ctx.picture(P + "hole.png", c.image())
    for straight in (False, True):
        c = Canvas(300, 60)
        if straight:
            pts = [(10, 30), (290, 30)]
        else:
            pts = [(10 + i * 14, 30 + (16 if i % 2 else -16)) for i in range(21)]
        c.line(pts, art.OUTLINE, 12)
        c.line(pts, art.PURPLE, 7)
        for x, y in (pts[0], pts[-1]):
            c.rrect((x - 8, y - 6, x + 8, y + 6), 3, art.SUN, art.OUTLINE, 2)
        ctx.picture(P + ("laceStraight.png" if straight else "laceWavy.png"), c.image())
    for i, im in enumerate(bow_pieces(), start=1):
        ctx.picture(f"{P}piece{i}.png", im)
        ctx.picture(f"{P}pieceShadow{i}.png", shadow_of(im))


def bow_pieces():
    out = []
    for sx in (-1, 1):   # the two loops
        c = Canvas(130, 100)
        m = (65 - sx * 55, 50)
        c.polygon([m, (65 + sx * 55, 8), (65 + sx * 60, 50), (65 + sx * 55, 92)], art.ROSE,
                  art.OUTLINE, 4)
        c.polygon([(m[0] + sx * 20, 50), (65 + sx * 40, 30), (65 + sx * 40, 70)],
                  art.darker(art.ROSE, 0.2), None)
        out.append(c.image())
    c = Canvas(64, 64)   # the knot
    c.circle(32, 32, 26, art.PINK, art.OUTLINE, 4)
    c.circle(25, 25, 7, art.lighter(art.PINK, 0.5), None)
    out.append(c.image())
    c = Canvas(110, 110)   # the tails
    for sx in (-1, 1):
        c.polygon([(55, 4), (55 + sx * 46, 96), (55 + sx * 24, 104), (55 + sx * 6, 60)],
                  art.darker(art.ROSE, 0.1), art.OUTLINE, 4)
    out.append(c.image())
    return out


def shadow_of(im):
    a = im.getchannel("A").point(lambda v: int(v * 0.4))
    out = art.solid(im.width, im.height, art.OUTLINE)
    out.putalpha(a)
    return out


# ---------------------------------------------------------------- people

BABY_SIZE = (150, 150)


def people(ctx):
    salon.mother(ctx)

    c = Canvas(150, 90)   # pram
    c.pieslice((6, -80, 144, 86), 0, 180, art.SKY)
    c.arc((6, -80, 144, 86), 0, 180, art.OUTLINE, 5)
    c.line([(6, 4), (144, 4)], art.OUTLINE, 5)
    ctx.picture(P + "pram.png", c.image())
    c = Canvas(40, 40)
    c.circle(20, 20, 16, art.GREY, art.OUTLINE, 4)
    c.circle(20, 20, 5, art.OUTLINE, None)
    ctx.picture(P + "wheel.png", c.image())
    c = Canvas(90, 90)
    c.circle(45, 48, 36, art.SKIN)
    c.pieslice((6, 6, 84, 80), 180, 360, art.PINK)
    c.arc((6, 6, 84, 80), 180, 360, art.OUTLINE, 4)
    art.face(c, 45, 56, 30)
    ctx.picture(P + "baby_head.png", c.image())
    c = Canvas(22, 22)
    c.circle(11, 11, 9, art.SKIN)
    ctx.picture(P + "baby_hand.png", c.image())
    kids = [
        csb.sprite("Head", P + "baby_head.png", position=(75, 96), z=0,
                   children=[kit.face_mark((90, 90), (45, 56), 30)]),
        csb.sprite("HandL", P + "baby_hand.png", position=(40, 84), z=2),
        csb.sprite("HandR", P + "baby_hand.png", position=(110, 84), z=2),
        csb.sprite("Pram", P + "pram.png", position=(75, 62), z=1),
        csb.sprite("Wheel1", P + "wheel.png", position=(35, 18), z=1),
        csb.sprite("Wheel2", P + "wheel.png", position=(115, 18), z=1),
    ]
    tl = csb.Timeline()
    tl.animation("Breath", 0, 60)
    tl.track("Head", "position", [(0, (75, 96)), (30, (75, 101), "inout"), (60, (75, 96), "inout")])
    # MainAni: the baby giggles and waves both hands (2 s).
    tl.animation("MainAni", 70, 190)
    tl.track("Head", "rotation", [(70, 0), (90, -10, "inout"), (110, 10, "inout"),
                                  (130, -10, "inout"), (150, 0, "inout"), (190, 0)])
    for name, base in (("HandL", (40, 84)), ("HandR", (110, 84))):
        tl.track(name, "position", [(70, base), (85, (base[0], base[1] + 26), "out"),
                                    (100, base, "in"), (115, (base[0], base[1] + 26), "out"),
                                    (130, base, "in"), (190, base)])
    ctx.scene("SkBaby.csb", "SkBaby", kids, tl, size=BABY_SIZE)


# ---------------------------------------------------------------- panels

def tool_panel(ctx, file_name, tool_picture_name, holes):
    """The needle panel or the hole panel: a close-up of the sandal's upper,
    three rows worked in three passes. Pass k waits at its rest frame
    (90, 300, 500) inside "NeedleAni" k, "NeedleWorking" k does the row."""
    board_at = (340, 470)
    x0, x1 = 180, 500
    tool = "needal"
    kids = [csb.node("Work", position=(0, 0), size=(W, H), children=[
        csb.sprite("Board", P + "board.png", position=board_at),
        csb.sprite("Upper", P + "upperClose.png", position=board_at),
    ])]
    rows = []
    for k, y in enumerate(SEAM_Y, start=1):
        if holes:
            xs = [x0 + 40, (x0 + x1) / 2, x1 - 40]
            row = [csb.sprite(f"Hole{k}{j}", P + "hole.png", position=(x, y), visible=False)
                   for j, x in enumerate(xs, start=1)]
            kids[0]["children"] += row
            rows.append(xs)
        else:
            kids[0]["children"].append(
                csb.sprite(f"Seam{k}", P + "seam.png", position=(x0 - 10, y), anchor=(0, 0.5),
                           scale=(0, 1)))
            rows.append(None)
    kids.append(csb.sprite(tool, tool_picture_name, position=(720, 820), anchor=(0.5, 0), z=5))

    tl = csb.Timeline()
    last = 770
    tl.animation("NeedleComing", 0, 60)
    starts = [(x0, y) if not holes else (rows[i][0], y) for i, y in enumerate(SEAM_Y)]
    pos = [(0, (720, 820)), (50, starts[0], "out")]
    spans = [(70, 110, 112, 290), (292, 330, 332, 490), (492, 530, 532, 700)]
    for k, ((a0, a1, w0, w1), rest) in enumerate(zip(spans, PASS_REST), start=1):
        base = starts[k - 1]
        up = (base[0], base[1] + 16)
        tl.animation(f"NeedleAni{k}", a0, a1)
        # the calm pose at the pass's rest frame, bobbing around it
        pos += [(a0, base), (a0 + 5, up, "out"), (rest, base, "in"), (rest + 10, up, "out"),
                (a1, base, "in")]
        tl.animation(f"NeedleWorking{k}", w0, w1)
        y = SEAM_Y[k - 1]
        if holes:
            t = w0
            for j, x in enumerate(rows[k - 1], start=1):
                pos += [(t, (x, y + 30)), (t + 20, (x, y), "in"), (t + 36, (x, y + 30), "out")]
                tl.track(f"Work/Hole{k}{j}", "visible", [(0, False), (t + 20, True), (last, True)])
                t += 50
            pos.append((w1 - 4, (rows[k - 1][-1], y + 30)))
        else:
            n = 8
            for i in range(n + 1):
                x = x0 + (x1 - x0) * i / n
                f = w0 + (w1 - w0 - 14) * i / n
                pos.append((int(f), (x, y + (0 if i % 2 == 0 else 22)), "inout"))
            tl.track(f"Work/Seam{k}", "scale", [(0, (0, 1)), (w0, (0, 1)), (w1 - 14, (1, 1)),
                                           (last, (1, 1))])
        nxt = starts[k] if k < 3 else (600, 860)
        pos.append((w1, nxt, "inout"))
    tl.track(tool, "position", pos)
    # HoleMoveonShoes: the close-up shrinks onto the sandal and fades (1 s).
    tl.animation("HoleMoveonShoes", 710, last)
    tl.track("Work", "scale", [(710, 1), (last - 6, 0.25, "in"), (last, 0.25)])
    tl.track("Work", "position", [(710, (0, 0)), (last - 6, (260, 250), "in"), (last, (260, 250))])
    tl.track("Work", "opacity", [(710, 255), (730, 255), (last - 6, 0, "in"), (last, 0)])
    tl.track(tool, "opacity", [(710, 255), (730, 0), (last, 0)])
    ctx.scene(file_name, file_name[:-4], kids, tl)


def lace_panel(ctx):
    kids = [csb.sprite("Board", P + "board.png", position=(330, 450), scale=(1, 1.12)),
            csb.node("cloth", position=(0, 0), size=(W, H), children=[
                csb.sprite("Counter", P + "upperClose.png", position=(330, 450),
                           scale=(1.1, 1.2))] + [
                csb.sprite(f"lace{k}", P + "laceWavy.png", position=(310, y), z=1)
                for k, y in enumerate(LACE_Y, start=1)])]
    tl = csb.Timeline()
    last = 330
    for k in range(1, 4):
        a = (k - 1) * 90
        tl.animation(f"LaceMove{k}", a, a + 60)
        # the lace is pulled: it stretches, then lies straight for good
        tl.track(f"cloth/lace{k}", "picture", [(0, P + "laceWavy.png"), (a + 20, P + "laceStraight.png"),
                                               (last, P + "laceStraight.png")])
        tl.track(f"cloth/lace{k}", "scale", [(a, 1), (a + 18, (1.12, 0.7), "out"), (a + 34, 1, "out"),
                                             (a + 60, 1)])
    # MoveOnShoes: the laced close-up shrinks onto the sandal and fades (1 s).
    tl.animation("MoveOnShoes", 270, last)
    for path in ("cloth", "Board"):
        tl.track(path, "opacity", [(270, 255), (290, 255), (last - 6, 0, "in"), (last, 0)])
    tl.track("cloth", "position", [(270, (0, 0)), (last - 6, (300, 230), "in"), (last, (300, 230))])
    tl.track("cloth", "scale", [(270, 1), (last - 6, 0.25, "in"), (last, 0.25)])
    ctx.scene("SandlelaceBg.csb", "SandlelaceBg", kids, tl)


def ribbon_panel(ctx):
    kids = [csb.sprite("Board", P + "ribbonBoard.png", position=RIBBON_BOARD_AT, z=-1)]
    bow = []
    for i, spot in enumerate(BOW_SPOTS, start=1):
        kids.append(csb.sprite(f"shadow{i}", f"{P}pieceShadow{i}.png", position=spot,
                               visible=False))
        bow.append(csb.sprite(f"Placed{i}", f"{P}piece{i}.png", position=spot, visible=False,
                              z=1 if i == 3 else 0))
    kids.append(csb.node("Bow", position=(0, 0), size=(W, H), z=1, children=bow))
    for i, home in enumerate(PIECE_HOMES, start=1):
        kids.append(csb.sprite(f"btn{i}", f"{P}piece{i}.png", position=home, z=3))
    tl = csb.Timeline()
    last = 440
    for i, rest in enumerate(PIECE_REST, start=1):
        a0, a1 = rest - 30, rest + 30
        # "ItemAni" i-1: piece i bobs to say "pick me"; calm at its rest frame
        tl.animation(f"ItemAni{i - 1}", a0, a1)
        tl.track(f"btn{i}", "scale", [(a0, 1), (a0 + 15, 1.15, "inout"), (rest, 1, "inout"),
                                      (rest + 15, 1.15, "inout"), (a1, 1, "inout")])
        # "itemDrop" i-1: piece i pops into place on the bow and stays
        d0, d1 = a1 + 2, a1 + 30
        tl.animation(f"itemDrop{i - 1}", d0, d1)
        tl.track(f"Bow/Placed{i}", "visible", [(0, False), (d0, True), (last, True)])
        tl.track(f"Bow/Placed{i}", "scale", [(d0, 0.3), (d0 + 14, 1.2, "out"), (d1, 1, "inout")])
    # MoveonShoes: the finished bow flies onto the sandal's strap (1 s).
    tl.animation("MoveonShoes", 380, last)
    tl.track("Bow", "position", [(380, (0, 0)), (last - 6, (RIBBON_AT[0] - 325 * 0.35,
                                                         RIBBON_AT[1] + 10 - 560 * 0.35), "inout"),
                                 (last, (RIBBON_AT[0] - 325 * 0.35, RIBBON_AT[1] + 10 - 560 * 0.35))])
    tl.track("Bow", "scale", [(380, 1), (last - 6, 0.35, "inout"), (last, 0.35)])
    tl.track("Bow", "opacity", [(380, 255), (410, 255), (last - 4, 0), (last, 0)])
    tl.track("Board", "opacity", [(380, 255), (last - 10, 0, "in"), (last, 0)])
    ctx.scene("SandleRibbonBg.csb", "SandleRibbonBg", kids, tl)


def panels(ctx):
    tool_panel(ctx, "SandleNeedleBg.csb", P + "needleBig.png", holes=False)
    tool_panel(ctx, "SandleDraggingBg.csb", P + "cutterBig.png", holes=True)
    lace_panel(ctx)
    ribbon_panel(ctx)


# ---------------------------------------------------------------- the level root

def grid_node(name, pictures, visible, position=GRID_AT, style_scale=0.8):
    """A grid of six styles and a tick; each style is shown at `style_scale`,
    small enough to sit inside its 84-point cell."""
    gw, gh = GRID_SIZE
    cells = []
    for n, pic in enumerate(pictures, start=1):
        col, row = (n - 1) % 3, (n - 1) // 3
        at = (70 + col * 100, 160 - row * 100)
        cells.append(csb.sprite(str(n), P + "cell.png", position=at, children=[
            csb.sprite("Style", pic, position=(42, 42), scale=style_scale)]))
    # the tick stands clear of the third column, so each takes its own taps
    cells.append(csb.sprite("7", P + "done.png", position=(gw - 55, gh / 2)))
    return csb.sprite(name, P + "grid.png", position=position, visible=visible, z=8,
                      children=cells)


def level_root(ctx):
    sx, sy = SANDAL_AT
    sw, sh = SANDAL_SIZE
    # Heel1's place in the polished sandal's own space
    heel_local = (HEEL_AT[0] - (sx - sw / 2), HEEL_AT[1] - (sy - sh / 2))
    tools = [("item1", P + "polish.png", 0.48)] + [
        (f"item{n}", f"{P}tool_{k}.png", 1)
        for n, k in enumerate(("heels", "needle", "cutter", "laces", "ribbon"), start=2)]
    kids = [
        csb.sprite("Bg", P + "bg.png", position=(W / 2, H / 2), z=-2),
        csb.file_node("Mother", "SkMother.csb", position=(548, 560), anchor=(0.5, 0), z=1),
        csb.file_node("Baby", "SkBaby.csb", position=(400, 575), anchor=(0.5, 0), z=2),
        csb.sprite("sandal1", P + "sandalPlain.png", position=SANDAL_AT, z=3),
        csb.sprite("sandal2", P + "sandalShiny.png", position=SANDAL_AT, opacity=0, z=4,
                   children=[csb.sprite("Heel1", P + "heel0.png", position=heel_local,
                                        anchor=(0.5, 1), z=-1)]),
        csb.sprite("Stitches", P + "stitches.png", position=(330, 406), visible=False, z=5),
        csb.sprite("Holes", P + "holes.png", position=(450, 452), visible=False, z=5),
        csb.sprite("Laces", P + "laces.png", position=(450, 448), visible=False, z=6),
        csb.sprite("ribbon", P + "ribbon0.png", position=RIBBON_AT, visible=False, z=6),
        csb.sprite("HeelMove", P + "heel0.png", position=GRID_AT, anchor=(0.5, 1), visible=False,
                   z=9),
        csb.sprite("MoveRibbon", P + "ribbon0.png", position=GRID_AT, visible=False, z=9),
        grid_node("grid", [f"{P}Heel/{n}.png" for n in range(1, 7)], False),
        grid_node("Ribbongrid", [f"{P}riboonstyle/{n}.png" for n in range(1, 7)], False,
                  position=(GRID_AT[0], -160), style_scale=0.36),
    ]
    for i, (name, pic, scale) in enumerate(tools):
        kids.append(csb.sprite(name, pic, position=(TOOL_X if i else POLISH_HOME[0], TOOL_Y[i]),
                               scale=scale, z=12 if i == 0 else 7))
        kids.append(csb.sprite(f"Done{i + 1}", P + "check.png",
                               position=(TOOL_X + 32, TOOL_Y[i] - 30), visible=False, z=8))
    for name, f in (("NeedleBg", "SandleNeedleBg.csb"), ("DraggingBg", "SandleDraggingBg.csb"),
                    ("lacBg", "SandlelaceBg.csb"), ("RibbonBg", "SandleRibbonBg.csb")):
        kids.append(csb.file_node(name, f, position=(0, -H), anchor=(0, 0), visible=False, z=10))
    kids.append(kit.hand_pointer(kit.hand_for((SANDAL_AT[0], SANDAL_AT[1] + 10)), visible=False))

    tl = csb.Timeline()
    last = STORY_END
    tl.animation("ItemAni1", 0, 30)
    kit.pulse(tl, "item1", 0, 30, 0.48, 0.54)
    # a tool's pulse keeps its rest frame in its span, so a tool tapped
    # mid-pulse settles back to its tray size (the heels and the needle rest
    # at 90; the heels' span runs on to 130, where their grid closes)
    for n, (a0, a1) in ((2, (50, 80)), (3, (140, 170)), (4, (310, 350)), (5, (480, 520)),
                        (6, (620, 660))):
        tl.animation(f"ItemAni{n}", a0, a1)
        mid = (a0 + a1) // 2
        keys = [(a0, 1), (mid, 1.14, "inout"), (a1, 1, "inout")]
        if n == 2:
            keys.append((130, 1))
        elif n == 3:
            keys.insert(0, (90, 1))
        tl.track(f"item{n}", "scale", keys)
    # a tick on each tool once its stage is done (the heels' as their grid opens,
    # so that 90 to 130 show the same)
    for n, f in ((1, 50), (2, 85), (3, 300), (4, 478), (5, 618), (6, 770)):
        tl.track(f"Done{n}", "visible", [(0, False), (f, True), (last, True)])

    def panel(name, show, out):
        a0, a1 = show
        b0, b1 = out
        tl.animation(*((name[1], a0, a1)))
        tl.animation(*((name[2], b0, b1)))
        tl.track(name[0], "visible", [(0, False), (a0, True), (b1, False), (last, False)])
        tl.track(name[0], "position", [(0, (0, -H)), (a0, (0, -H)), (a1 - 6, (0, 0), "out"),
                                       (a1, (0, 0)), (last, (0, 0))])

    # each panel comes in, and when its work is done it leaves and the work
    # shows on the sandal
    panel(("NeedleBg", "NeedleBgShow", "HoleShow"), (180, 230), (240, 305))
    panel(("DraggingBg", "DraggingBgShow", "HoleShow1"), (360, 405), (415, 475))
    panel(("lacBg", "lacBgComing", "lacShowing"), (530, 575), (580, 618))
    panel(("RibbonBg", "RibbonBgShow", "RibbonShow"), (670, 715), (720, 768))
    for name, f, pop in (("Stitches", 290, (290, 305)), ("Holes", 460, (460, 475)),
                         ("Laces", 605, (605, 618)), ("ribbon", 752, (752, 768))):
        tl.track(name, "visible", [(0, False), (f, True), (last, True)])
        tl.track(name, "scale", [(pop[0], 0.3), (pop[0] + 8, 1.15, "out"), (pop[1], 1, "inout")])
    # after the story: the ribbon grid comes up, and the two flying pictures
    tl.animation("RibbonGridComing", 780, 820)
    tl.track("Ribbongrid", "visible", [(780, True)])
    tl.track("Ribbongrid", "position", [(780, (GRID_AT[0], -160)), (812, GRID_AT, "out"),
                                        (820, GRID_AT)])
    # each flies in 2/3 s, landing as the game puts the choice on the sandal
    for name, anim, a0, end in (("HeelMove", "HeelMove", 830, HEEL_AT),
                                ("MoveRibbon", "RibbonMove", 880, RIBBON_AT)):
        a1 = a0 + 20
        tl.animation(anim, a0, a1)
        start = (GRID_AT[0], GRID_AT[1] + 60)
        tl.track(name, "visible", [(a0, True), (a1 - 1, True), (a1, False)])
        tl.track(name, "position", [(a0, start), (a1 - 4, end, "inout"), (a1, end)])
        tl.track(name, "scale", [(a0, 1.3), (a1 - 4, 1, "inout"), (a1, 1)])
    ctx.scene("SandleMaking.csb", "SandleMaking", kids, tl)
    for tl_file, path in (("SkMother.csb", "Mother"), ("SkBaby.csb", "Baby"),
                          ("SandleNeedleBg.csb", "NeedleBg"), ("SandleDraggingBg.csb", "DraggingBg"),
                          ("SandlelaceBg.csb", "lacBg"), ("SandleRibbonBg.csb", "RibbonBg"),
                          (kit.HAND_TIMELINE, "HandPointer")):
        ctx.run_on(tl_file, "SandleMaking.csb", path)


# ---------------------------------------------------------------- popup

POP_SIZE = (580, 230)
POP_AT = (320, 700)
POP_OFF = (320, 1220)


def popup_files(ctx, prefix, line_picture, face, talk):
    """A popup background with one popup "Pop1" that comes in ("popcome1"),
    talks ("lipAni1", 0-60) and goes out ("PopUpOut1")."""
    w, h = POP_SIZE
    kids = [csb.sprite("Text", line_picture, position=(w / 2, h / 2)),
            csb.sprite("Face", face, position=(84, h / 2 + 4), z=1)]
    tl = csb.Timeline()
    tl.animation("lipAni1", 0, 60)
    tl.track("Face", "picture", [(f, talk if (f // 8) % 2 == 0 else face)
                                 for f in range(0, 60, 8)] + [(60, face)])
    ctx.scene(prefix + "PopUp1.csb", prefix + "PopUp1", kids, tl, size=POP_SIZE)
    kids = [csb.file_node("Pop1", prefix + "PopUp1.csb", position=POP_OFF, anchor=(0.5, 0.5))]
    tl = csb.Timeline()
    tl.animation("popcome1", 0, 50)
    tl.track("Pop1", "position", [(0, POP_OFF), (36, (POP_AT[0], POP_AT[1] - 20), "out"),
                                  (50, POP_AT, "inout")])
    tl.track("Pop1", "scale", [(0, 0.6), (36, 1.04, "out"), (50, 1, "inout")])
    tl.animation("PopUpOut1", 60, 100)
    tl.track("Pop1", "position", [(60, POP_AT), (96, POP_OFF, "in"), (100, POP_OFF)])
    tl.track("Pop1", "scale", [(60, 1), (96, 0.6, "in"), (100, 0.6)])
    ctx.scene(prefix + "PopUpBg.csb", prefix + "PopUpBg", kids, tl)
    ctx.run_on(prefix + "PopUp1.csb", prefix + "PopUpBg.csb", "Pop1")


def popups(ctx):
    ctx.picture(P + "line1.png", bubble(LINE, art.MINT))
    ctx.picture(P + "face.png", face_picture(art.ORANGE, False))
    ctx.picture(P + "faceTalk.png", face_picture(art.ORANGE, True))
    popup_files(ctx, "SandaleMaking", P + "line1.png", P + "face.png", P + "faceTalk.png")


# ---------------------------------------------------------------- sounds

def sounds(ctx):
    ctx.sound("sandlemakingstart.mp3", jingle(("D5", "F#5", "A5", "D6", "A5", "D6"), 0.16, 1.0))
    ctx.sound("sandal-making/1.mp3", speak(ctx, LINE, -50, speed=160))
    ctx.sound("polsihstr.mp3", speak(ctx, "Polish the sandal!", 250))
    ctx.sound("polishrub.mp3", snd.normalize(
        snd.lowpass(snd.noise(0.3, seed=81, attack=0.05, decay=6), 1800, 700), 0.5))
    ctx.sound("shiner-appy.mp3", jingle(("C6", "E6", "G6", "C7", "E7"), 0.07, 0.6))
    ctx.sound("heel-choose.mp3", speak(ctx, "Choose a heel!", 250))
    ctx.sound("heel-apply.mp3", snd.normalize(
        snd.tone(240, 0.2, ((1, 1), (2, 0.4)), attack=0.002, decay=18, glide_to=120), 0.7))
    for n, text in enumerate(("Lovely!", "Nice!", "Pretty!", "So cute!", "Wow!", "Great!"),
                             start=1):
        ctx.sound(f"SandleDeco/{n}.mp3", speak(ctx, text, 250))
    stitch = snd.silence(0.5)
    for at in (0.0, 0.25):
        snd.mix(stitch, snd.highpass(snd.noise(0.08, seed=83, attack=0.002, decay=40), 2000), at)
        snd.mix(stitch, snd.tone(900, 0.06, attack=0.001, decay=60), at + 0.02, 0.3)
    ctx.sound("needle-sound.mp3", snd.normalize(stitch, 0.6), loop=True)
    punch = snd.silence(0.6)
    snd.mix(punch, snd.tone(160, 0.15, ((1, 1), (2.3, 0.5)), attack=0.001, decay=30), 0.0)
    snd.mix(punch, snd.highpass(snd.noise(0.05, seed=85, attack=0.001, decay=80), 1200), 0.01, 0.6)
    ctx.sound("holecutter.mp3", snd.normalize(punch, 0.7), loop=True)
    ctx.sound("hole-making.mp3", speak(ctx, "Let's make holes!", 250))
    ctx.sound("while-doing-holes.mp3", speak(ctx, "One more row!", 250))
    ctx.sound("when-making-straight.mp3", speak(ctx, "Pull the laces straight!", 250))
    ctx.sound("strips-ok.mp3", snd.normalize(
        snd.tone(400, 0.25, ((1, 1), (2, 0.3)), attack=0.002, decay=10, glide_to=1200), 0.7))
    ctx.sound("joining-pieces.mp3", speak(ctx, "Join the ribbon pieces!", 250))
