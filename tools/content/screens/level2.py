"""Level 2, decorate shop: dad writes a note at his desk and hands it to the
girl, six bits of rubbish go into the dustbin, eight things go onto the
shelves, a flower is put together from four pieces, a friend comes over, the
flower is given to her and a cake is eaten.

Layout (design points, origin bottom left), matched to the game's constants:
- the scene root and every container (dustbin stage, shelf, flower frame)
  sit at the origin unscaled, so item positions are screen positions;
- the rubbish lies on the floor at the game's home positions, the bin stands
  at BIN_AT to their right;
- the shelf items wait on a tray at the game's home positions, their
  shadows are on the two shelf boards above;
- the flower in the girl's right hand is where the hint hand points
  (story item 3 is the tap zone over it).

Every timeline follows its story in frame order: a dropped item is hidden on
every later frame and placed things stay placed, so holding any rest frame
shows the state of that moment.
"""

import art
import csb
import kit
import sound as snd
from art import Canvas
from screens import _salon as salon

W, H = 640, 960

SK1_AT = (110, 430)      # dad, behind his desk
SK1_GONE = (-130, 430)
SK2_AT = (330, 430)      # the girl
SK3_AT = (570, 430)      # her friend
SK3_SIDE = (500, 430)
PEN_DESK = (212, 548)
PEN_WRITE = (96, 572)
NOTE_DESK = (150, 560)
NOTE_HAND = (SK2_AT[0] + salon.LEFT_HAND[0], SK2_AT[1] + salon.LEFT_HAND[1] + 20)
FLOWER_IN_HAND = (0, 34)  # the held flower, from the right hand bone
FLOWER_HAND = (SK2_AT[0] + salon.RIGHT_HAND[0], SK2_AT[1] + salon.RIGHT_HAND[1] + 34)
FRIEND_HAND = (SK3_SIDE[0] + salon.RIGHT_HAND[0], SK3_SIDE[1] + salon.RIGHT_HAND[1] + 34)
CAKE_AT = (170, 330)
CAKE_OFF = (-170, 330)

# The game's dust items: rest frame and home position.
DUST = [(70, (88.1, 384.34)), (170, (238.1, 394.85)), (250, (75.9, 296.32)),
        (330, (238.1, 293.28)), (410, (141.08, 200.82)), (490, (278.93, 162.3))]
DUST_KINDS = ["paper", "peel", "can", "bottle", "box", "apple"]
BIN_AT = (490, 230)
BIN_OFF = (800, 230)
BIN_SIZE = (150, 200)

# The game's shelf items: rest frame and home position.
SHELF = [(40, (126.86, 179.01)), (130, (253.5, 182.16)), (220, (369.72, 185.68)),
         (310, (500.01, 185.68)), (470, (128.51, 189.18)), (560, (251.82, 185.68)),
         (650, (358.51, 187.43)), (740, (501.93, 183.93))]
SHELF_KINDS = ["bottle", "jar", "lipstick", "comb", "perfume", "mirror", "polish", "brush"]
SHELF_SPOTS = [(140, 712), (260, 712), (380, 712), (500, 712),
               (140, 492), (260, 492), (380, 492), (500, 492)]

FLOWER_PIECES = [((196, 690), (320, 500)), ((444, 690), (320, 488)),
                 ((196, 420), (320, 600)), ((444, 420), (320, 600))]

LINES = {
    1: "Let's make our shop ready!",
    2: "A flower for you, and a yummy cake!",
    3: "Dad wrote a list. Let's clean up!",
}
HINT = "Tap the pen!"


def build(ctx):
    figures(ctx)
    props(ctx)
    dust_stage(ctx)
    shelf(ctx)
    flower(ctx)
    shop(ctx)
    salon.popups(ctx, "level2", "DecoarPopUpBg.csb", "DecoarPopUp", [
        (("girl", art.HAIR_BROWN, True), [LINES[1], LINES[2]], [(0, HINT)]),
        (("girl", art.HAIR_BROWN, True), [LINES[3]], []),
    ], [(320, 830), (320, 830)])
    sounds(ctx)


# ---------------------------------------------------------------- figures

def figures(ctx):
    salon.figure_pictures(ctx, "level2/dad", art.BLUE, art.HAIR_DARK, trousers=True)
    salon.figure_pictures(ctx, "level2/girl", art.PINK, art.HAIR_BROWN, long_hair=True)
    salon.figure_pictures(ctx, "level2/friend", art.MINT, art.ORANGE, long_hair=True)
    ctx.picture("level2/heldFlower.png", flower_picture(64, 104))
    ctx.picture("level2/heldNote.png", note_picture(52, 62))
    salon.figure_scene(ctx, "DecorSk1.csb", "level2/dad")
    salon.figure_scene(
        ctx, "DecorSk2.csb", "level2/girl",
        right_held=[csb.sprite("flower", "level2/heldFlower.png", position=FLOWER_IN_HAND,
                               visible=False, z=1)],
        left_held=[csb.sprite("paper", "level2/heldNote.png", position=(0, 20), visible=False,
                              z=1)])
    salon.figure_scene(ctx, "DecorSk3.csb", "level2/friend")


def flower_picture(w, h):
    c = Canvas(w, h)
    c.rrect((w / 2 - 4, h * 0.4, w / 2 + 4, h - 2), 4, art.GREEN, art.OUTLINE, 3)
    c.ellipse((w / 2 + 2, h * 0.62, w - 4, h * 0.78), art.GREEN, art.OUTLINE, 3)
    for i in range(6):
        import math
        a = math.radians(i * 60)
        c.circle(w / 2 + w * 0.24 * math.cos(a), h * 0.3 + w * 0.24 * math.sin(a), w * 0.18,
                 art.PINK, art.OUTLINE, 3)
    c.circle(w / 2, h * 0.3, w * 0.14, art.SUN, art.OUTLINE, 3)
    return c.image()


def note_picture(w, h, written=True):
    c = Canvas(w, h)
    c.rrect((3, 3, w - 3, h - 3), 5, art.WHITE, art.OUTLINE, 3)
    if written:
        for i, y in enumerate(range(14, h - 8, 10)):
            c.line([(10, y), (w - 10 - (i % 2) * 10, y)], art.BLUE, 3)
    return c.image()


# ---------------------------------------------------------------- props

def pencil(w, h):
    c = Canvas(w, h)
    c.polygon([(2, h / 2), (18, 3), (18, h - 3)], art.PEACH, art.OUTLINE, 3)
    c.polygon([(2, h / 2), (8, h / 2 - 4), (8, h / 2 + 4)], art.OUTLINE, None)
    c.rrect((16, 3, w - 14, h - 3), 3, art.SUN, art.OUTLINE, 3)
    c.rrect((w - 16, 3, w - 3, h - 3), 4, art.PINK, art.OUTLINE, 3)
    return c.image()


def cake(w, h, bites=0):
    c = Canvas(w, h)
    c.ellipse((6, h - 40, w - 6, h - 6), art.WHITE, art.OUTLINE, 4)  # plate
    if bites < 3:
        right = w - 20 - bites * (w - 40) / 3
        c.rrect((20, h * 0.42, right, h - 26), 12, (236, 186, 130), art.OUTLINE, 4)
        c.rrect((20, h * 0.42, right, h * 0.56), 10, art.lighter(art.PINK, 0.3), art.OUTLINE, 4)
        for x in range(36, int(right) - 10, 26):
            c.circle(x, h * 0.42, 7, art.WHITE, None)
        if bites == 0:
            c.circle(w / 2, h * 0.32, 11, art.RED, art.OUTLINE, 3)
            c.rrect((w / 2 - 3, h * 0.12, w / 2 + 3, h * 0.3), 2, art.SKY, art.OUTLINE, 2)
    else:
        for x, y in ((w * 0.4, h - 34), (w * 0.55, h - 30), (w * 0.62, h - 36)):
            c.circle(x, y, 5, (236, 186, 130), None)
    return c.image()


def desk(w, h):
    c = Canvas(w, h)
    wood = (196, 140, 100)
    for x in (14, w - 38):
        c.rrect((x, 20, x + 24, h - 2), 6, art.darker(wood, 0.15), art.OUTLINE, 4)
    c.rrect((2, 4, w - 2, 32), 10, wood, art.OUTLINE, 4)
    c.rrect((24, 34, w - 24, h - 24), 8, art.lighter(wood, 0.15), art.OUTLINE, 4)
    c.circle(w / 2, h * 0.6, 6, art.SUN, art.OUTLINE, 2)
    return c.image()


def props(ctx):
    ctx.picture("level2/pen.png", pencil(96, 26))
    ctx.picture("level2/note.png", note_picture(74, 86))
    ctx.picture("level2/pad.png", note_picture(74, 86, written=False))
    ctx.picture("level2/desk.png", desk(250, 130))
    for b, name in enumerate(("cake", "cakeBite1", "cakeBite2", "cakePlate")):
        ctx.picture(f"level2/{name}.png", cake(170, 150, b))
    ctx.picture("level2/giftFlower.png", flower_picture(64, 104))


# ---------------------------------------------------------------- dustbin stage

def rubbish(kind, d=84):
    c = Canvas(d, d)
    m = d / 2
    if kind == "paper":
        pts = [(m + d * 0.36 * (1 if i % 2 else 0.72) * dx, m + d * 0.36 *
                (1 if i % 2 else 0.72) * dy) for i, (dx, dy) in enumerate(
                    ((1, 0), (0.7, 0.7), (0, 1), (-0.7, 0.7), (-1, 0), (-0.7, -0.7), (0, -1),
                     (0.7, -0.7)))]
        c.polygon(pts, art.WHITE, art.OUTLINE, 3)
        c.line([(m - 14, m - 6), (m + 10, m + 8)], art.GREY, 3)
    elif kind == "peel":
        c.polygon([(m, d * 0.2), (d * 0.2, d * 0.82), (m - 4, d * 0.58), (m, d * 0.86),
                   (m + 4, d * 0.58), (d * 0.8, d * 0.82)], art.SUN, art.OUTLINE, 3)
        c.rrect((m - 5, d * 0.1, m + 5, d * 0.26), 3, art.HAIR_BROWN, None)
    elif kind == "can":
        c.rrect((d * 0.18, d * 0.34, d * 0.86, d * 0.7), 12, art.RED, art.OUTLINE, 3)
        c.ellipse((d * 0.78, d * 0.34, d * 0.94, d * 0.7), art.GREY, art.OUTLINE, 3)
        c.rrect((d * 0.3, d * 0.46, d * 0.7, d * 0.58), 4, art.WHITE, None)
    elif kind == "bottle":
        c.rrect((d * 0.14, d * 0.36, d * 0.7, d * 0.66), 12, art.lighter(art.GREEN, 0.3),
                art.OUTLINE, 3)
        c.rrect((d * 0.68, d * 0.44, d * 0.9, d * 0.58), 4, art.GREEN, art.OUTLINE, 3)
    elif kind == "box":
        c.polygon([(d * 0.16, d * 0.4), (m, d * 0.22), (d * 0.84, d * 0.4), (d * 0.84, d * 0.8),
                   (d * 0.16, d * 0.8)], (214, 170, 120), art.OUTLINE, 3)
        c.line([(d * 0.16, d * 0.4), (d * 0.84, d * 0.4)], art.OUTLINE, 3)
    elif kind == "apple":
        c.circle(m, m + 4, d * 0.3, art.lighter(art.SUN, 0.2), art.OUTLINE, 3)
        c.ellipse((m - 6, d * 0.22, m + 14, m + 10), art.CREAM, None)
        c.rrect((m - 3, d * 0.12, m + 3, d * 0.28), 2, art.HAIR_BROWN, None)
    return c.image()


def bin_pictures(ctx):
    w, h = BIN_SIZE
    c = Canvas(w - 10, h - 40)
    body = (120, 190, 160)
    c.polygon([(4, 4), (w - 14, 4), (w - 26, h - 44), (16, h - 44)], body, art.OUTLINE, 4)
    for x in range(34, w - 30, 26):
        c.line([(x, 18), (x + 2, h - 58)], art.darker(body, 0.2), 4)
    c.text((w - 10) / 2, (h - 40) * 0.55, "BIN", 26, art.WHITE, art.OUTLINE, stroke=3)
    ctx.picture("level2/binCan.png", c.image())
    c = Canvas(w, 30)
    c.rrect((2, 6, w - 2, 26), 10, art.darker(body, 0.15), art.OUTLINE, 4)
    c.rrect((w / 2 - 16, 0, w / 2 + 16, 12), 5, art.darker(body, 0.3), art.OUTLINE, 3)
    ctx.picture("level2/binLid.png", c.image())


def dust_stage(ctx):
    for n, kind in enumerate(DUST_KINDS, start=1):
        ctx.picture(f"level2/dust{n}.png", rubbish(kind))
    bin_pictures(ctx)
    w, h = BIN_SIZE
    # The bin: its body wobbles ("DustBinAni") and its lid flips open ("CapOpen").
    kids = [csb.node("Body", position=(w / 2, 0), children=[
        csb.sprite("Can", "level2/binCan.png", anchor=(0.5, 0)),
        csb.sprite("Lid", "level2/binLid.png", position=(-w / 2, h - 44), anchor=(0, 0.2),
                   z=1)])]
    tl = csb.Timeline()
    tl.animation("DustBinAni", 0, 30)
    tl.track("Body", "rotation", [(0, 0), (8, -7, "out"), (16, 6, "inout"), (24, -3, "inout"),
                                  (30, 0, "inout")])
    tl.track("Body", "scale", [(0, 1), (8, (1.08, 0.92)), (20, (0.96, 1.05)), (30, 1, "out")])
    # The drop cuts the wobble short wherever it was: the lid's flip starts
    # from the bin standing straight, bumps it once and leaves it straight.
    tl.animation("CapOpen", 40, 80)
    tl.track("Body/Lid", "rotation", [(40, 0), (50, -70, "out"), (68, -70), (80, 0, "in")])
    tl.track("Body", "rotation", [(40, 0), (48, 4, "out"), (58, -2, "inout"), (66, 0, "inout"),
                                  (80, 0)])
    tl.track("Body", "scale", [(40, 1), (80, 1)])
    ctx.scene("DecoDustBin.csb", "DecoDustBin", kids, tl, size=BIN_SIZE)

    kids = [csb.file_node("DustBin", "DecoDustBin.csb", position=BIN_OFF, anchor=(0.5, 0), z=1),
            csb.sprite("DropItem", "level2/dust1.png", position=(BIN_AT[0], 520), visible=False,
                       z=2)]
    for n, (_, home) in enumerate(DUST, start=1):
        kids.append(csb.sprite(f"items{n}", f"level2/dust{n}.png", position=home, z=3))
    tl = csb.Timeline()
    last = 600
    # DustbinComing: the bin rolls in from the right (0.8 s).
    tl.animation("DustbinComing", 0, 48)
    # DustBinRemove: it rolls away again.
    tl.animation("DustBinRemove", 550, last)
    tl.track("DustBin", "position", [(0, BIN_OFF), (44, BIN_AT, "out"), (48, BIN_AT),
                                     (550, BIN_AT), (594, BIN_OFF, "in"), (last, BIN_OFF)])
    drop_vis = [(0, False)]
    drop_pic = []
    mouth = (BIN_AT[0], BIN_AT[1] + h - 30)
    for n, (rest, _) in enumerate(DUST, start=1):
        # ItemAni n: the piece of rubbish bobs, calm at its rest frame.
        tl.animation(f"ItemAni{n}", rest - 20, rest + 20)
        salon.bob(tl, f"items{n}", rest)
        # ItemDrop n: a copy of it drops into the open bin.
        d0, d1 = rest + 22, rest + 56
        tl.animation(f"ItemDrop{n}", d0, d1)
        tl.track("DropItem", "position", [(d0, (mouth[0], mouth[1] + 110)),
                                          (d1 - 8, (mouth[0], mouth[1] - 20), "in"),
                                          (d1, (mouth[0], mouth[1] - 20))])
        tl.track("DropItem", "scale", [(d0, 1), (d1 - 8, 0.45, "in"), (d1, 0.45)])
        drop_pic.append((d0, f"level2/dust{n}.png"))
        drop_vis += [(d0, True), (d1 - 6, False)]
        tl.track(f"items{n}", "visible", [(0, True), (d0, False), (last, False)])
    tl.track("DropItem", "visible", drop_vis + [(last, False)])
    tl.track("DropItem", "picture", drop_pic)
    ctx.scene("DecoRemoveItem.csb", "DecoRemoveItem", kids, tl)


# ---------------------------------------------------------------- shelf

def beauty(kind, d=84):
    c = Canvas(d, d)
    m = d / 2
    if kind == "bottle":
        c.rrect((d * 0.28, d * 0.34, d * 0.72, d * 0.92), 12, art.SKY, art.OUTLINE, 3)
        c.rrect((d * 0.4, d * 0.14, d * 0.6, d * 0.36), 4, art.BLUE, art.OUTLINE, 3)
        c.rrect((d * 0.34, d * 0.5, d * 0.66, d * 0.7), 4, art.WHITE, None)
    elif kind == "jar":
        c.rrect((d * 0.18, d * 0.42, d * 0.82, d * 0.9), 16, art.PEACH, art.OUTLINE, 3)
        c.rrect((d * 0.14, d * 0.28, d * 0.86, d * 0.44), 6, art.ROSE, art.OUTLINE, 3)
    elif kind == "lipstick":
        c.rrect((d * 0.34, d * 0.5, d * 0.66, d * 0.92), 5, art.SUN, art.OUTLINE, 3)
        c.polygon([(d * 0.38, d * 0.5), (d * 0.38, d * 0.22), (d * 0.62, d * 0.12),
                   (d * 0.62, d * 0.5)], art.RED, art.OUTLINE, 3)
    elif kind == "comb":
        c.rrect((d * 0.1, d * 0.3, d * 0.9, d * 0.46), 6, art.LILAC, art.OUTLINE, 3)
        for x in range(int(d * 0.16), int(d * 0.86), 8):
            c.rrect((x, d * 0.44, x + 4, d * 0.74), 2, art.LILAC, art.OUTLINE, 2)
    elif kind == "perfume":
        c.circle(m, d * 0.62, d * 0.28, art.lighter(art.PURPLE, 0.4), art.OUTLINE, 3)
        c.rrect((m - 8, d * 0.2, m + 8, d * 0.36), 4, art.SUN, art.OUTLINE, 3)
    elif kind == "mirror":
        c.rrect((m - 6, d * 0.62, m + 6, d * 0.94), 4, art.PINK, art.OUTLINE, 3)
        c.circle(m, d * 0.4, d * 0.3, art.PINK, art.OUTLINE, 3)
        c.circle(m, d * 0.4, d * 0.22, art.lighter(art.SKY, 0.4), None)
    elif kind == "polish":
        c.rrect((d * 0.26, d * 0.46, d * 0.74, d * 0.92), 10, art.ROSE, art.OUTLINE, 3)
        c.rrect((d * 0.4, d * 0.14, d * 0.6, d * 0.48), 4, art.OUTLINE, None)
    elif kind == "brush":
        c.rrect((d * 0.44, d * 0.4, d * 0.56, d * 0.94), 4, art.HAIR_BROWN, art.OUTLINE, 3)
        c.ellipse((d * 0.3, d * 0.06, d * 0.7, d * 0.46), art.CREAM, art.OUTLINE, 3)
    return c.image()


def shadow_of(im):
    a = im.getchannel("A").point(lambda v: int(v * 0.45))
    out = art.solid(im.width, im.height, art.OUTLINE)
    out.putalpha(a)
    return out


def shelf_wall():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (236, 226, 255), (255, 236, 244)), 0, 0)
    wood = (196, 140, 100)
    for y in (SHELF_SPOTS[0][1], SHELF_SPOTS[4][1]):
        top = H - (y - 44)
        c.rrect((50, top, W - 50, top + 22), 8, wood, art.OUTLINE, 4)
        for bx in (110, W - 110):
            c.polygon([(bx - 10, top + 20), (bx + 10, top + 20), (bx, top + 52)],
                      art.darker(wood, 0.15), art.OUTLINE, 3)
    # the tray the new things come on
    c.rrect((40, H - 250, W - 40, H - 120), 30, (214, 160, 112), art.OUTLINE, 5)
    c.rrect((58, H - 234, W - 58, H - 136), 22, (236, 196, 150), None)
    return c.image()


def shelf(ctx):
    ctx.picture("level2/shelfWall.png", shelf_wall())
    kids = [csb.sprite("Wall", "level2/shelfWall.png", position=(W / 2, H / 2), z=-1)]
    for n, (kind, spot) in enumerate(zip(SHELF_KINDS, SHELF_SPOTS), start=1):
        im = beauty(kind)
        ctx.picture(f"level2/shelf{n}.png", im)
        ctx.picture(f"level2/shelf{n}Shadow.png", shadow_of(im))
        kids.append(csb.sprite(f"Shadow{n}", f"level2/shelf{n}Shadow.png", position=spot,
                               visible=False, z=1))
        kids.append(csb.sprite(f"Placed{n}", f"level2/shelf{n}.png", position=spot,
                               visible=False, z=2))
    for n, (_, home) in enumerate(SHELF, start=1):
        kids.append(csb.sprite(f"Item{n}", f"level2/shelf{n}.png", position=home,
                               visible=n <= 4, z=3))
    tl = csb.Timeline()
    last = 800
    # NewItemComing: the second four come up onto the tray (1 s).
    tl.animation("NewItemComing", 380, 440)
    for n, (rest, home) in enumerate(SHELF, start=1):
        # Shelf item n bobs as "ItemAni" n-1 and is placed as "ItemDrop" n-1.
        tl.animation(f"ItemAni{n - 1}", rest - 20, rest + 20)
        salon.bob(tl, f"Item{n}", rest)
        d0, d1 = rest + 22, rest + 56
        tl.animation(f"ItemDrop{n - 1}", d0, d1)
        tl.track(f"Placed{n}", "visible", [(0, False), (d0, True), (last, True)])
        tl.track(f"Placed{n}", "scale", salon.pop_in(0, d0, 20) + [(last, 1)])
        if n <= 4:
            tl.track(f"Item{n}", "visible", [(0, True), (d0, False), (last, False)])
        else:
            tl.track(f"Item{n}", "visible", [(0, False), (380, True), (d0, False), (last, False)])
            f = 380 + (n - 5) * 6
            keys = [(380, (home[0], -120)), (f + 34, home, "out"), (440, home)]
            if f > 380:
                keys.insert(1, (f, (home[0], -120)))
            tl.track(f"Item{n}", "position", keys)
    ctx.scene("DecoShelveItem.csb", "DecoShelveItem", kids, tl)


# ---------------------------------------------------------------- flower

def flower_piece(k):
    if k == 1:  # the stem
        c = Canvas(30, 170)
        c.rrect((9, 4, 21, 166), 6, art.GREEN, art.OUTLINE, 3)
    elif k == 2:  # the leaves
        c = Canvas(130, 60)
        c.ellipse((4, 8, 62, 52), art.GREEN, art.OUTLINE, 3)
        c.ellipse((68, 8, 126, 52), art.GREEN, art.OUTLINE, 3)
        c.line([(12, 30), (56, 30)], art.darker(art.GREEN, 0.3), 3)
        c.line([(74, 30), (118, 30)], art.darker(art.GREEN, 0.3), 3)
    elif k == 3:  # the petals
        import math
        c = Canvas(150, 150)
        for i in range(6):
            a = math.radians(i * 60)
            c.circle(75 + 38 * math.cos(a), 75 + 38 * math.sin(a), 32, art.PINK, art.OUTLINE, 3)
    else:  # the middle
        c = Canvas(66, 66)
        c.circle(33, 33, 28, art.SUN, art.OUTLINE, 3)
        for x, y in ((24, 26), (40, 28), (30, 42)):
            c.circle(x, y, 4, art.ORANGE, None)
    return c.image()


def flower_frame():
    c = Canvas(480, 480)
    c.circle(240, 240, 232, (255, 236, 210), art.OUTLINE, 8)
    c.circle(240, 240, 212, None, (230, 190, 150), 6)
    return c.image()


def flower(ctx):
    ctx.picture("level2/flowerFrame.png", flower_frame())
    kids = [csb.sprite("Frame", "level2/flowerFrame.png", position=(320, 560), visible=False)]
    for k in range(1, 5):
        ctx.picture(f"level2/piece{k}.png", flower_piece(k))
        kids.append(csb.sprite(f"Item{k}", f"level2/piece{k}.png",
                               position=FLOWER_PIECES[k - 1][0], visible=False, z=k))
    tl = csb.Timeline()
    last = 510
    # ItemAni1 (played once): the frame swells into view with the pieces on it,
    # then the stem bobs. The stem is offered as this starts, so its first
    # frame already shows the frame and every piece at full size (frame 0 is
    # the hidden state the level starts held at).
    tl.animation("ItemAni1", 1, 90)
    tl.track("Frame", "visible", [(0, False), (1, True), (450, True), (last, False)])
    tl.track("Frame", "scale", [(0, 0.9), (1, 0.9), (10, 1.06, "out"), (18, 1, "inout"),
                                (450, 1), (500, 0.2, "in"), (last, 0.2)])
    for k in range(1, 5):
        home, spot = FLOWER_PIECES[k - 1]
        # No pop-in scale: the child may tap the stem while the frame is still
        # swelling, and a later animation would leave the others small.
        tl.track(f"Item{k}", "visible", [(0, False), (1, True), (500, True), (last, False)])
        m0 = 100 * k
        tl.animation(f"move{k}", m0, m0 + 40)
        # The piece goes to its place calm, however far its bob had gone
        # when it was tapped.
        tl.track(f"Item{k}", "scale", [(m0, 1), (m0 + 40, 1)])
        tl.track(f"Item{k}", "rotation", [(m0, 0), (m0 + 40, 0)])
        tl.track(f"Item{k}", "position", [(0, home), (m0, home), (m0 + 36, spot, "inout"),
                                          (450, spot), (500, (320, 560), "in"), (last, (320, 560))])
        tl.track(f"Item{k}", "scale", [(450, 1), (500, 0.2, "in"), (last, 0.2)])
        if k == 1:
            salon.bob(tl, "Item1", 65, half=25)
        else:
            # ItemAni k: piece k bobs (looped) while it waits.
            rest = 100 * (k - 1) + 70
            tl.animation(f"ItemAni{k}", rest - 20, rest + 20)
            salon.bob(tl, f"Item{k}", rest)
    # RemoveFrame: the finished flower shrinks away (into the girl's hand).
    tl.animation("RemoveFrame", 450, last)
    ctx.scene("DecoFlowerMaking.csb", "DecoFlowerMaking", kids, tl)


# ---------------------------------------------------------------- the shop

def shop_background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (255, 232, 240), (255, 244, 226)), 0, 0)
    for x in range(0, W, 80):
        c.rect((x, 0, x + 36, H - 430), art.lighter((255, 232, 240), 0.4))
    # the shop window with the street outside
    c.rrect((380, 130, 600, 380), 20, (200, 234, 255), art.OUTLINE, 6)
    c.line([(490, 134), (490, 376)], art.OUTLINE, 5)
    c.rrect((360, 96, 620, 136), 14, art.ROSE, art.OUTLINE, 4)
    c.text(490, 116, "SALON", 26, art.WHITE, art.OUTLINE, stroke=3)
    # a mirror on the wall
    c.ellipse((70, 110, 210, 290), art.lighter(art.SKY, 0.5), art.OUTLINE, 6)
    # the floor, a bit dusty
    c.rect((0, H - 430, W, H), (230, 196, 160))
    c.line([(0, H - 430), (W, H - 430)], art.OUTLINE, 5)
    for y in range(H - 400, H, 46):
        c.line([(0, y), (W, y)], (214, 178, 142), 3)
    r = art.rng(5)
    for _ in range(30):
        x, y = r.uniform(20, 360), r.uniform(H - 420, H - 130)
        c.circle(x, y, r.uniform(2, 5), (200, 170, 140), None)
    return c.image()


def shop(ctx):
    ctx.picture("level2/shop.png", shop_background())
    zone = (120, 140)
    kids = [
        csb.sprite("Bg", "level2/shop.png", position=(W / 2, H / 2), z=-1),
        csb.file_node("Sk1", "DecorSk1.csb", position=SK1_AT, anchor=(0.5, 0), z=1),
        csb.sprite("Desk", "level2/desk.png", position=(150, 455), z=3),
        csb.sprite("Pad", "level2/pad.png", position=(90, 560), rotation=-6, z=3),
        csb.file_node("Sk2", "DecorSk2.csb", position=SK2_AT, anchor=(0.5, 0), z=2),
        csb.file_node("Sk3", "DecorSk3.csb", position=SK3_AT, anchor=(0.5, 0), z=2),
        csb.sprite("item1", "level2/pen.png", position=PEN_DESK, z=4),
        csb.sprite("item2", "level2/note.png", position=NOTE_DESK, visible=False, z=4),
        csb.node("item3", position=FLOWER_HAND, anchor=(0.5, 0.5), size=zone, z=6),
        csb.sprite("item4", "level2/cake.png", position=CAKE_OFF, visible=False, z=5),
        csb.sprite("FlowerGift", "level2/giftFlower.png", position=FLOWER_HAND, visible=False,
                   z=5),
        csb.file_node("DustItemBg", "DecoRemoveItem.csb", position=(0, 0), anchor=(0, 0), z=7),
        csb.file_node("ShelveItemBg", "DecoShelveItem.csb", position=(0, -H), anchor=(0, 0),
                      visible=False, z=8),
        csb.file_node("FlowerBg", "DecoFlowerMaking.csb", position=(0, 0), anchor=(0, 0), z=9),
        # The flower and the note are in a girl's hands, under her face: the hand
        # comes from below.
        kit.hand_pointer(kit.hand_for(FLOWER_HAND), visible=False, turn=kit.FROM_BELOW_RIGHT),
    ]
    tl = csb.Timeline()
    last = 1030
    # ItemAni1: the pen bobs on the desk (looped); it ends calm on frame 40,
    # where the game holds it when the pen is tapped.
    tl.animation("ItemAni1", 0, 40)
    salon.bob(tl, "item1", 20)
    # PenMove: dad takes the pen to his pad (about 1 s).
    tl.animation("PenMove", 40, 96)
    # PaperShow: the written note pops up and the pen goes back.
    tl.animation("PaperShow", 96, 126)
    tl.track("item1", "position", [(0, PEN_DESK), (40, PEN_DESK), (76, PEN_WRITE, "inout"),
                                   (96, PEN_WRITE), (122, PEN_DESK, "inout"), (last, PEN_DESK)])
    tl.track("item1", "rotation", [(41, 0), (76, -40, "inout"), (96, -40), (122, 0, "inout"),
                                   (last, 0)])
    tl.track("item2", "visible", [(0, False), (100, True), (226, False), (last, False)])
    tl.track("item2", "scale", salon.pop_in(0, 100, 18))
    # ItemAni2: the note bobs (looped), calm at frame 140.
    tl.animation("ItemAni2", 126, 154)
    salon.bob(tl, "item2", 140, half=14)
    # PaperMove: the note flies into the girl's left hand (1 s).
    tl.animation("PaperMove", 170, 230)
    tl.track("item2", "position", [(0, NOTE_DESK), (170, NOTE_DESK), (222, NOTE_HAND, "inout"),
                                   (last, NOTE_HAND)])
    # BoyMove: dad walks off to the left (1.5 s).
    tl.animation("BoyMove", 240, 330)
    tl.track("Sk1", "position", [(0, SK1_AT), (240, SK1_AT), (320, SK1_GONE, "in"),
                                 (last, SK1_GONE)])
    # ShevleBgComing / ShevleBgRemove: the shelf wall slides up and away again.
    tl.animation("ShevleBgComing", 340, 400)
    tl.animation("ShevleBgRemove", 410, 470)
    tl.track("ShelveItemBg", "position", [(0, (0, -H)), (340, (0, -H)), (392, (0, 0), "out"),
                                          (410, (0, 0)), (466, (0, -H), "in"), (last, (0, -H))])
    tl.track("ShelveItemBg", "visible", [(0, False), (340, True), (468, False), (last, False)])
    # GirlMoveOnSide: the friend comes over to the girl (1.5 s).
    tl.animation("GirlMoveOnSide", 480, 570)
    tl.track("Sk3", "position", [(0, SK3_AT), (480, SK3_AT), (560, SK3_SIDE, "inout"),
                                 (last, SK3_SIDE)])
    # CakeComing: the cake rolls in on its plate.
    tl.animation("CakeComing", 580, 650)
    tl.track("item4", "visible", [(0, False), (580, True), (last, True)])
    tl.track("item4", "position", [(0, CAKE_OFF), (580, CAKE_OFF), (640, CAKE_AT, "out"),
                                   (last, CAKE_AT)])
    # FlowerMove: the flower goes from the girl's hand to her friend's.
    tl.animation("FlowerMove", 660, 720)
    tl.track("FlowerGift", "visible", [(0, False), (660, True), (last, True)])
    tl.track("FlowerGift", "position", [(0, FLOWER_HAND), (660, FLOWER_HAND),
                                        (660 + 20, (FLOWER_HAND[0] + 60, FLOWER_HAND[1] + 70),
                                         "out"),
                                        (715, FRIEND_HAND, "in"), (last, FRIEND_HAND)])
    # ItemAni3 (played once): the cake bobs to be tapped.
    tl.animation("ItemAni3", 730, 790)
    salon.bob(tl, "item4", 760, half=30, high=1.1)
    # CakeEating: three bites and only crumbs are left (1.5 s).
    tl.animation("CakeEating", 940, last)
    # calm again, however far its bob had gone when it was tapped
    tl.track("item4", "scale", [(940, 1), (last, 1)])
    tl.track("item4", "rotation", [(940, 0), (last, 0)])
    tl.track("item4", "picture", [(0, "level2/cake.png"), (940, "level2/cake.png"),
                                  (966, "level2/cakeBite1.png"), (992, "level2/cakeBite2.png"),
                                  (1018, "level2/cakePlate.png"), (last, "level2/cakePlate.png")])
    ctx.scene("DecoartingShop.csb", "DecoartingShop", kids, tl)
    for tl_file, path in (("DecorSk1.csb", "Sk1"), ("DecorSk2.csb", "Sk2"),
                          ("DecorSk3.csb", "Sk3"), ("DecoRemoveItem.csb", "DustItemBg"),
                          ("DecoDustBin.csb", "DustItemBg/DustBin"),
                          ("DecoShelveItem.csb", "ShelveItemBg"),
                          ("DecoFlowerMaking.csb", "FlowerBg"),
                          (kit.HAND_TIMELINE, "HandPointer")):
        ctx.run_on(tl_file, "DecoartingShop.csb", path)


# ---------------------------------------------------------------- sounds

def sounds(ctx):
    ctx.sound("DecoShopstar.mp3", salon.jingle(("G4", "C5", "E5", "G5", "E5", "C6"), 0.15, 1.0))
    ctx.sound("decorate-shop/1.mp3", salon.speak(ctx, LINES[1], 200))
    ctx.sound("decorate-shop/2.mp3", salon.speak(ctx, LINES[2], 200))
    ctx.sound("decorate-shop/3.mp3", salon.speak(ctx, LINES[3], 200, speed=165))
    ctx.sound("PencilSounds.mp3", salon.scribble(1.0), loop=True)
    ctx.sound("father-give-paper.mp3", salon.speak(ctx, "Here you are!", -250))
    ctx.sound("give-page-to-girl.mp3", snd.normalize(
        snd.lowpass(snd.noise(0.35, seed=31, attack=0.05, decay=9), 1200, 5000), 0.6))
    ctx.sound("cleaning-items.mp3", salon.speak(ctx, "Clean up time!", 250))
    ctx.sound("put-in-bin.mp3", salon.clatter(50, 2, 180, 1500))
    for n, text in ((1, "Good job!"), (2, "So clean!"), (3, "Well done!")):
        ctx.sound(f"itemsindustbin{n}.mp3", salon.speak(ctx, text, 250))
    ctx.sound("items-on-position.mp3", salon.speak(ctx, "Put them on the shelf!", 250))
    ctx.sound("items-on-place.mp3", salon.clatter(60, 2, 500, 3000))
    for n, text in ((1, "Perfect!"), (2, "Nice!"), (3, "Super!")):
        ctx.sound(f"items-put-on-place{n}.mp3", salon.speak(ctx, text, 250))
    ctx.sound("rosemaking.mp3", salon.speak(ctx, "Let's make a flower!", 250))
    ctx.sound("flower-making.mp3", salon.jingle(("C6", "E6", "G6"), 0.07, 0.5))
    ctx.sound("when-girl-come.mp3", salon.speak(ctx, "Hello, friend!", 300))
    ctx.sound("cut-cake.mp3", salon.jingle(("E5", "G5", "C6", "E6"), 0.1, 0.7))
