"""Level 7, foot nail colouring: the girl sits in the pedicure chair with her
mum beside her; the start button brings up the close-up of her two feet
(the foot panel), where four category buttons on the right open the choice
grid along the bottom; anklets and toe rings fly on, a design is brushed
onto the right foot and polish onto the ten toe nails; the done button
takes the feet away and brings the payment counter: the card goes into the
reader first, then two notes and two coins and the receipt are tapped one
after another, each flying into the till, guided by the hint hand.

Layout (design points, origin bottom left). The foot panel "Footbg" and
the payment panel "MoneyBg" are full-screen files that slide in to the
scene's origin without scale, so their children (the brushes the game
drags, the payment items it tests) sit at screen positions:
- feet: FOOT_A and FOOT_B are the bottom-left corners of the two foot
  pictures; nails 0-4 are the left foot's toes from left to right, 5-9 the
  right foot's;
- the design brush appears at (580, 308) and rests at (580, 191), the nail
  brush appears at (320.75, 325.35) between the heels: clear of the nails;
- the grid strip is at GRID_AT; the game puts its cells at y 62 and
  x 105, 257, 410 inside it, between the arrows at its two ends;
- payment items 3-6 lie where the game moves the hint hand for them:
  the hand's node at P taps P + kit.HAND_TIP.

Every timeline follows the story in frame order, so holding any frame
shows that moment; none keys the opacity of the nails or the design.
"""

import art
import csb
import kit
from art import Canvas
from screens import _nails as nails

W, H = 640, 960
P = "level7"
FOLDER = "FootNailColouring/"

FOOT_SIZE = (200, 310)
FOOT_A = (95, 352)
FOOT_B = (315, 352)
# Toes of the left foot picture, left to right: (centre x, top y, width).
TOES = [(30, 226, 26), (60, 252, 28), (92, 270, 30), (126, 284, 32), (168, 300, 48)]

CATEGORY_X = 585
CATEGORY_Y = (760, 665, 570, 475)
DONE_AT = (558, 870)
DESIGN_BRUSH_HOME = (580, 191)
NAIL_BRUSH_AT = (320.75, 325.35)
GRID_AT = (50, 8)
GRID_SIZE = (540, 124)
OFF = (0, -H)

START_AT = (320, 250)
GIRL_AT = (430, 430)
MUM_AT = (150, 430)


def hand_tap(p):
    return (p[0] + kit.HAND_TIP[0], p[1] + kit.HAND_TIP[1])


CARD_AT = (470, 410)
READER_AT = (470, 640)
TILL_AT = (170, 760)
# items 2-6: where the hint hand taps them (3-6 from the game's hand places)
ITEMS = [(128, 318)] + [hand_tap(p) for p in ((90, 426), (88, 451), (262, 441), (266, 387))]
ITEM_PICTURES = ["note1", "note2", "note3", "coin", "coin"]

LINES = {1: "Pretty feet time!", 2: "Thank you! Bye!"}
VOICES = {1: "A pretty anklet!", 2: "What a lovely toe ring!", 3: "Now paint the design!",
          4: "Now brush the toe nails!"}


def build(ctx):
    nails.category_pictures(ctx, FOLDER, (150, 60), (36, 36), 112)
    nails.nail_pictures(ctx, FOLDER + "nailpolish/leg1/", FOLDER + "nailpolish/leg2/",
                        nail_sizes(False), nail_sizes(True))
    nails.tool_pictures(ctx, P)
    nails.mother(ctx)
    # "Girl2.csb" is the reception's second customer, come back for her toes;
    # the bust stands in only when the reception level is not in the pack.
    if "Girl2.csb" not in ctx.scenes:
        ctx.picture(f"{P}/girl.png", nails.bust(200, 250, art.HAIR_BROWN, art.SKY))
        nails.breathing_bust(ctx, "Girl2.csb", f"{P}/girl.png", (200, 250))
    foot_panel(ctx)
    money_panel(ctx)
    room(ctx)
    nails.popups(ctx, "FootSpa", "footSpaPopup", LINES)
    sounds(ctx)


def toe_list(mirrored):
    w = FOOT_SIZE[0]
    return TOES if not mirrored else [(w - x, t, tw) for x, t, tw in reversed(TOES)]


def nail_sizes(mirrored):
    return [(tw - 8, 30 if tw > 40 else 22) for _, _, tw in toe_list(mirrored)]


def nail_spots():
    out = []
    for origin, mirrored in ((FOOT_A, False), (FOOT_B, True)):
        for (x, top, _), (_, h) in zip(toe_list(mirrored), nail_sizes(mirrored)):
            out.append((origin[0] + x, origin[1] + top - h / 2 - 5))
    return out


# ---------------------------------------------------------------- pictures

def foot(mirrored):
    """A foot seen from above, toes up, with bare pale toe nails."""
    w, h = FOOT_SIZE
    c = Canvas(w, h)

    def box(x0, y0, x1, y1):
        if mirrored:
            x0, x1 = w - x1, w - x0
        return (x0, h - y1, x1, h - y0)

    for x, top, tw in TOES:
        c.rrect(box(x - tw / 2, 180, x + tw / 2, top), tw / 2, art.SKIN, art.OUTLINE, 4)
    c.ellipse(box(10, 0, 196, 246), art.SKIN, None)
    c.ellipse(box(10, 0, 196, 246), None, art.OUTLINE, 4)
    for (x, top, tw), (nw, nh) in zip(TOES, nail_sizes(False)):
        c.rrect(box(x - nw / 2, top - nh - 5, x + nw / 2, top - 5), nw * 0.45, (255, 226, 226),
                art.SKIN_SHADE, 2)
    return c.image()


def feet_background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (232, 246, 255), (214, 238, 250)), 0, 0)
    c.rrect((20, 150, 530, 760), 40, art.lighter(art.PINK, 0.45), art.OUTLINE, 5)
    for y in range(190, 760, 50):
        c.line([(40, y), (510, y)], art.lighter(art.PINK, 0.25), 3)
    c.rrect((540, 60, 632, 520), 30, art.lighter(art.LILAC, 0.4), art.OUTLINE, 4)
    return c.image()


def salon_room():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (255, 236, 226), (255, 220, 232)), 0, 0)
    for x in range(0, W, 64):
        c.rect((x, 0, x + 30, H - 330), art.lighter((255, 220, 232), 0.35))
    c.rrect((230, 80, 520, 300), 22, (200, 234, 255), art.OUTLINE, 6)
    c.rect((0, H - 330, W, H), (214, 170, 130))
    c.line([(0, H - 330), (W, H - 330)], art.OUTLINE, 5)
    # the pedicure chair behind the girl and its foot bath
    c.rrect((320, H - 620, 540, H - 320), 50, art.ROSE, art.OUTLINE, 5)
    c.rrect((300, H - 340, 560, H - 290), 20, art.darker(art.ROSE, 0.2), art.OUTLINE, 5)
    c.ellipse((350, H - 220, 510, H - 150), art.SKY, art.OUTLINE, 5)
    return c.image()


def counter():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (255, 244, 224), (250, 228, 200)), 0, 0)
    c.rrect((16, 380, W - 16, 900), 36, (236, 196, 150), art.OUTLINE, 5)
    c.rrect((32, 396, W - 32, 884), 28, (246, 216, 176), None)
    # the till at the top left, where the paid items go
    tx, ty = TILL_AT[0], H - TILL_AT[1]
    c.rrect((tx - 120, ty - 80, tx + 120, ty + 80), 24, art.MINT, art.OUTLINE, 5)
    c.rrect((tx - 96, ty - 30, tx + 96, ty + 40), 14, art.darker(art.MINT, 0.2), art.OUTLINE, 3)
    c.text(tx, ty - 55, "TILL", 28, art.WHITE, art.OUTLINE, stroke=3)
    # the card reader
    rx, ry = READER_AT[0], H - READER_AT[1]
    c.rrect((rx - 90, ry - 130, rx + 90, ry + 130), 26, art.GREY, art.OUTLINE, 5)
    c.rrect((rx - 70, ry + 130 - 18, rx + 70, ry + 130 - 6), 4, art.OUTLINE, None)
    for k in range(9):
        kx, ky = rx - 46 + (k % 3) * 46, ry + 10 + (k // 3) * 34
        c.rrect((kx - 16, ky - 12, kx + 16, ky + 12), 6, art.WHITE, art.OUTLINE, 2)
    # a wallet under the notes
    c.rrect((40, H - 360, 230, H - 170), 26, art.HAIR_BROWN, art.OUTLINE, 5)
    return c.image()


def card_picture():
    w, h = 150, 96
    c = Canvas(w, h)
    c.rrect((3, 3, w - 3, h - 3), 14, art.PURPLE, art.OUTLINE, 4)
    c.rect((3, 22, w - 3, 40), art.OUTLINE)
    c.rrect((16, 54, 48, 78), 5, art.SUN, art.OUTLINE, 2)
    c.text(104, 70, "PAY", 22, art.WHITE, None)
    return c.image()


def screen_picture(ok):
    c = Canvas(140, 70)
    c.rrect((3, 3, 137, 67), 10, art.GREEN if ok else art.lighter(art.SKY, 0.3), art.OUTLINE, 3)
    c.text(70, 35, "OK!" if ok else "...", 30, art.WHITE if ok else art.OUTLINE, None)
    return c.image()


def money_pictures(ctx):
    for j, (colour, label) in enumerate(((art.GREEN, "5"), (art.SKY, "10"), (art.PEACH, "20")),
                                        start=1):
        w, h = 120, 66
        c = Canvas(w, h)
        c.rrect((3, 3, w - 3, h - 3), 9, colour, art.OUTLINE, 4)
        c.circle(w / 2, h / 2, h * 0.26, art.lighter(colour, 0.4), art.darker(colour, 0.3), 2)
        c.text(w / 2, h / 2, label, h * 0.34, art.darker(colour, 0.5), None)
        ctx.picture(f"{P}/note{j}.png", c.image())
    d = 64
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, d / 2 - 4, art.SUN, art.OUTLINE, 4)
    c.circle(d / 2, d / 2, d / 2 - 13, art.lighter(art.SUN, 0.3), art.darker(art.SUN, 0.2), 3)
    c.text(d / 2, d / 2, "1", d * 0.42, art.darker(art.ORANGE, 0.1), art.OUTLINE, stroke=2)
    ctx.picture(f"{P}/coin.png", c.image())


# ---------------------------------------------------------------- scenes

def foot_panel(ctx):
    ctx.picture(f"{P}/feetBg.png", feet_background())
    ctx.picture(f"{P}/footLeft.png", foot(False))
    ctx.picture(f"{P}/footRight.png", foot(True))
    ctx.picture(f"{P}/gridPanel.png", nails.grid_panel(*GRID_SIZE))
    for w, h in set(nail_sizes(False)):
        nails.clear_nail(ctx, f"{P}/clearNail{w}x{h}.png", w, h)
    fw = FOOT_SIZE[0]
    kids = [
        csb.sprite("Bg", f"{P}/feetBg.png", position=(W / 2, H / 2), z=-1),
        csb.sprite("FootLeft", f"{P}/footLeft.png", position=FOOT_A, anchor=(0, 0), z=1),
        csb.sprite("FootRight", f"{P}/footRight.png", position=FOOT_B, anchor=(0, 0), z=1),
        # targets: an anklet round the left ankle, a ring on the right foot's
        # second toe, the design on the right foot
        csb.sprite("ApplyItem1", f"{FOLDER}AppledItem1/1.png",
                   position=(FOOT_A[0] + 100, FOOT_A[1] + 30), visible=False, z=4),
        csb.sprite("ApplyItem2", f"{FOLDER}AppledItem2/1.png",
                   position=(FOOT_B[0] + fw - 126, FOOT_B[1] + 228), visible=False, z=4),
        csb.sprite("ApplyItem3", f"{FOLDER}AppledItem3/1.png",
                   position=(FOOT_B[0] + 96, FOOT_B[1] + 112), opacity=0, z=3),
    ]
    for i, ((x, y), (w, h)) in enumerate(zip(nail_spots(), nail_sizes(False) + nail_sizes(True))):
        kids.append(csb.sprite(f"NailPolish{i}", f"{P}/clearNail{w}x{h}.png", position=(x, y),
                               opacity=0, z=3))
    for i, y in enumerate(CATEGORY_Y, start=1):
        kids.append(csb.sprite(f"btn{i}", f"{P}/category{i}.png", position=(CATEGORY_X, y), z=6))
    kids += [
        csb.sprite("Item1", f"{P}/designBrush.png", position=DESIGN_BRUSH_HOME, visible=False,
                   z=8),
        csb.sprite("Item2", f"{P}/nailBrush.png", position=NAIL_BRUSH_AT, visible=False, z=8),
        csb.sprite("Item3", f"{P}/done.png", position=DONE_AT, visible=False, z=8),
        csb.node("grid", position=GRID_AT, size=GRID_SIZE, visible=False, z=9, children=[
            csb.sprite("GridBg", f"{P}/gridPanel.png", position=(GRID_SIZE[0] / 2, 62)),
            csb.sprite("gridbtn2", f"{P}/arrowLeft.png", position=(22, 62), z=3),
            csb.sprite("gridbtn1", f"{P}/arrowRight.png", position=(GRID_SIZE[0] - 22, 62),
                       z=3),
        ]),
    ]
    tl = csb.Timeline()
    # ButtonAni: the category buttons bob one after another (1 s, looped).
    tl.animation("ButtonAni", 0, 60)
    for i in range(1, 5):
        s = 1 + (i - 1) * 8
        tl.track(f"btn{i}", "scale", [(0, 1), (s, 1), (s + 15, 1.12, "out"), (s + 30, 1, "in"),
                                      (60, 1)])
    ctx.scene("FootNailColour.csb", "FootNailColour", kids, tl)


def money_panel(ctx):
    ctx.picture(f"{P}/counter.png", counter())
    ctx.picture(f"{P}/card.png", card_picture())
    ctx.picture(f"{P}/screenWait.png", screen_picture(False))
    ctx.picture(f"{P}/screenOk.png", screen_picture(True))
    money_pictures(ctx)
    kids = [csb.sprite("Bg", f"{P}/counter.png", position=(W / 2, H / 2), z=-1),
            csb.sprite("Screen", f"{P}/screenWait.png", position=(READER_AT[0], READER_AT[1] + 70),
                       z=1),
            csb.sprite("item1", f"{P}/card.png", position=CARD_AT, z=8)]
    for j, (spot, pic) in enumerate(zip(ITEMS, ITEM_PICTURES), start=2):
        # the next to pay lies on top
        kids.append(csb.sprite(f"item{j}", f"{P}/{pic}.png", position=spot, z=8 - j))
    last = 420
    tl = csb.Timeline()
    # ItemAni0: the card bobs, asking to be tapped (1 s, looped).
    tl.animation("ItemAni0", 0, 60)
    tl.track("item1", "scale", [(0, 1), (20, 1.1, "out"), (40, 1, "in"), (60, 1)])
    # CardWorking: the card slides into the reader and the screen says OK (1.5 s).
    tl.animation("CardWorking", 70, 160)
    slot = (READER_AT[0], READER_AT[1] + 150)
    tl.track("item1", "position", [(70, CARD_AT), (110, slot, "inout"), (last, slot)])
    tl.track("item1", "scale", [(70, 1), (110, 0.8, "inout"), (last, 0.8)])
    tl.track("Screen", "picture", [(0, f"{P}/screenWait.png"), (120, f"{P}/screenOk.png"),
                                   (last, f"{P}/screenOk.png")])
    # Noshow k: item k + 1 flies into the till and is gone (2/3 s).
    for k, spot in enumerate(ITEMS, start=1):
        a = 120 + k * 50
        tl.animation(f"Noshow{k}", a, a + 40)
        name = f"item{k + 1}"
        tl.track(name, "position", [(a, spot), (a + 30, TILL_AT, "inout"), (last, TILL_AT)])
        tl.track(name, "scale", [(a, 1), (a + 10, 1.15), (a + 30, 0.5, "in"), (last, 0.5)])
        tl.track(name, "visible", [(0, True), (a + 32, False), (last, False)])
    ctx.scene("FootNailColourMoney.csb", "FootNailColourMoney", kids, tl)


def room(ctx):
    ctx.picture(f"{P}/room.png", salon_room())
    ctx.picture(f"{P}/start.png", art.pill_button(260, 100, art.ROSE, "Start", icon="play"))
    kids = [
        csb.sprite("Room", f"{P}/room.png", position=(W / 2, H / 2), z=-1),
        csb.file_node("Mother", "SkMother.csb", position=MUM_AT, anchor=(0.5, 0), z=1,
                      scale=0.7),  # the mum stands back, below the buttons
        csb.file_node("Girl", "Girl2.csb", position=GIRL_AT, anchor=(0.5, 0), z=1),
        csb.sprite("btn", f"{P}/start.png", position=START_AT, z=3),
        csb.file_node("Footbg", "FootNailColour.csb", position=OFF, anchor=(0, 0),
                      visible=False, z=5),
        csb.file_node("MoneyBg", "FootNailColourMoney.csb", position=OFF, anchor=(0, 0),
                      visible=False, z=6),
        kit.hand_pointer(kit.hand_for(ITEMS[0]), visible=False),
    ]
    last = 400
    tl = csb.Timeline()
    # ButtonAni: the start button pulses (1 s, looped); frame 60 is its rest.
    tl.animation("ButtonAni", 0, 60)
    kit.pulse(tl, "btn", 0, 60, 1.0, 1.1)
    # FootBgComing: the foot panel slides up (4/3 s); FootBgOut takes it down.
    tl.animation("FootBgComing", 70, 150)
    tl.animation("FootBgOut", 160, 220)
    tl.track("Footbg", "visible", [(0, False), (70, True), (220, False), (last, False)])
    tl.track("Footbg", "position", [(70, OFF), (140, (0, 0), "out"), (160, (0, 0)),
                                    (215, OFF, "in"), (last, OFF)])
    # MoneyBgComing brings the payment counter (4/3 s); RemoveMoneyBag takes it.
    tl.animation("MoneyBgComing", 230, 310)
    tl.animation("RemoveMoneyBag", 320, last)
    tl.track("MoneyBg", "visible", [(0, False), (230, True), (392, False), (last, False)])
    tl.track("MoneyBg", "position", [(230, OFF), (300, (0, 0), "out"), (320, (0, 0)),
                                     (390, OFF, "in"), (last, OFF)])
    ctx.scene("FootNailColouring.csb", "FootNailColouring", kids, tl)
    for tl_file, path in (("Girl2.csb", "Girl"), ("SkMother.csb", "Mother"),
                          ("FootNailColour.csb", "Footbg"),
                          ("FootNailColourMoney.csb", "MoneyBg"),
                          (kit.HAND_TIMELINE, "HandPointer")):
        ctx.run_on(tl_file, "FootNailColouring.csb", path)


def sounds(ctx):
    nails.shared_sounds(ctx)
    ctx.sound("FootNailstart.mp3", nails.jingle(("G5", "B5", "D6", "G6", "D6", "B6"), 0.15, 1.0))
    if not ctx.resolves("foot-spa/1.mp3"):
        ctx.sound("foot-spa/1.mp3", nails.speak(ctx, LINES[1]))
    for c, text in VOICES.items():
        ctx.sound(f"FootNail/{c}.mp3", nails.speak(ctx, text))
