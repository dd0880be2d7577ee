"""Level 5, hand nail colouring: the girl's two hands lie on the salon table,
her mum watches; four category buttons along the bottom open the choice
grid on the left; bracelets and rings fly onto the hands, a design is
brushed onto the back of the left hand and polish onto the ten nails; the
done button at the top right leads to the payment, where three notes are
dragged up into the cash box, shown by a hand that drags each one.

Layout (design points, origin bottom left; the level root is centred
unscaled, so root children sit at screen positions and the brushes and
notes, which the game drags, follow the finger exactly):
- hands: HAND_A and HAND_B are the bottom-left corners of the two hand
  pictures; nails 0-4 are the left hand's from left to right, 5-9 the
  right hand's;
- the brushes rest at the game's places (580, 191) and (560, 197), below
  the right hand, clear of every nail and of the design;
- the grid panel is at GRID_AT; the game puts its cells at x 99 and
  y 418, 259, 110 inside it, between the arrows at its top and bottom.

The root timeline follows the story in frame order (buttons, buttons out,
payment in, three drops, payment out), so holding any frame shows that
moment. It keys no opacity of the nails or the design, which the brushes
paint.
"""

import art
import csb
import kit
import sound as snd
from art import Canvas
from screens import _nails as nails

W, H = 640, 960
P = "level5"
FOLDER = "NailPolishColouring/"

HAND_SIZE = (220, 300)
HAND_A = (212, 262)
HAND_B = (410, 262)
# Fingers of the left hand picture, left to right: (centre x, top y, width).
FINGERS = [(34, 240, 30), (72, 274, 34), (112, 290, 36), (152, 272, 34), (198, 252, 34)]
NAIL_H = 32

GIRL_AT = (430, 556)
MUM_AT = (118, 580)
GRID_AT = (8, 150)
GRID_SIZE = (196, 560)
CATEGORY_Y = 70
CATEGORY_X = (250, 345, 440, 535)
DONE_AT = (558, 870)
DESIGN_BRUSH_HOME = (580, 191)
NAIL_BRUSH_HOME = (560, 197)

MONEY_HOMES = [(551.23, 447.54), (398.31, 445.24), (256.93, 446.07)]
SLOT_Y = 690
NOTE = (112, 64)

LINES = {1: "Your hands look so soft now!", 2: "Thank you! Bye!"}
VOICES = {1: "A pretty bracelet!", 2: "What a lovely ring!", 3: "Now paint the design!",
          4: "Now brush the nails!"}


def build(ctx):
    nails.category_pictures(ctx, FOLDER, (150, 60), (44, 44), 124)
    nails.nail_pictures(ctx, FOLDER + "nailpolish/RightHand/", FOLDER + "nailpolish/leftHand/",
                        nail_sizes(False), nail_sizes(True))
    nails.tool_pictures(ctx, P)
    nails.mother(ctx)
    people(ctx)
    payment_hint(ctx)
    scene(ctx)
    nails.popups(ctx, "Spa", "spaPopup", LINES)
    sounds(ctx)


def finger_list(mirrored):
    w = HAND_SIZE[0]
    fingers = FINGERS if not mirrored else [(w - x, t, fw) for x, t, fw in reversed(FINGERS)]
    return fingers


def nail_sizes(mirrored):
    return [(fw - 8, NAIL_H) for _, _, fw in finger_list(mirrored)]


def nail_spots():
    """World centres of the ten nails, left to right."""
    out = []
    for origin, mirrored in ((HAND_A, False), (HAND_B, True)):
        for x, top, _ in finger_list(mirrored):
            out.append((origin[0] + x, origin[1] + top - NAIL_H / 2 - 6))
    return out


# ---------------------------------------------------------------- pictures

def hand(mirrored):
    """A hand lying palm down, fingers up, with bare pale nails."""
    w, h = HAND_SIZE
    c = Canvas(w, h)

    def box(x0, y0, x1, y1):   # design-space box inside the picture -> pixels
        if mirrored:
            x0, x1 = w - x1, w - x0
        return (x0, h - y1, x1, h - y0)

    c.rrect(box(52, 0, 160, 70), 30, art.SKIN, art.OUTLINE, 4)
    for x, top, fw in FINGERS:
        bottom = 100 if x > 190 else 150
        c.rrect(box(x - fw / 2, bottom, x + fw / 2, top), fw / 2, art.SKIN, art.OUTLINE, 4)
    c.rrect(box(18, 40, 192, 196), 44, art.SKIN, None)
    c.rrect(box(18, 40, 192, 196), 44, None, art.OUTLINE, 4)
    for x, top, fw in FINGERS:
        c.rrect(box(x - fw / 2 + 4, top - NAIL_H - 6, x + fw / 2 - 4, top - 6), fw * 0.4,
                (255, 226, 226), art.SKIN_SHADE, 2)
    return c.image()


def table_background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, 420, (255, 232, 242), (255, 214, 230)), 0, 0)
    for x in range(0, W, 70):
        c.rect((x, 0, x + 34, 400), art.lighter((255, 214, 230), 0.35))
    c.rrect((240, 40, 600, 330), 26, (210, 236, 255), art.OUTLINE, 6)
    c.rect((0, 396, W, H), (214, 170, 130))
    c.line([(0, 398), (W, 398)], art.OUTLINE, 5)
    # a soft towel under the hands
    c.rrect((196, 380, 636, 880), 34, art.lighter(art.MINT, 0.35), art.OUTLINE, 4)
    for y in range(410, 880, 46):
        c.line([(214, y), (618, y)], art.lighter(art.MINT, 0.1), 3)
    return c.image()


def money_panel():
    """The payment counter with the cash box and its three slots."""
    w, h = 640, 520
    c = Canvas(w, h)
    c.rrect((6, 30, w - 6, h - 6), 34, (236, 196, 150), art.OUTLINE, 5)
    c.rrect((22, 46, w - 22, h - 22), 26, (246, 216, 176), None)
    # the cash box: its top is at panel height 430 - 130 (design y 690 +- 50)
    c.rrect((150, 60, 620, 210), 22, art.SKY, art.OUTLINE, 5)
    c.text(385, 28 + 18, "PAY HERE", 30, art.WHITE, art.OUTLINE, stroke=3)
    return c.image()


def note_picture(colour, label):
    w, h = NOTE
    c = Canvas(w, h)
    c.rrect((3, 3, w - 3, h - 3), 9, colour, art.OUTLINE, 4)
    c.rrect((12, 12, w - 12, h - 12), 5, None, art.darker(colour, 0.25), 2)
    c.circle(w / 2, h / 2, h * 0.26, art.lighter(colour, 0.4), art.darker(colour, 0.3), 2)
    c.text(w / 2, h / 2, label, h * 0.34, art.darker(colour, 0.5), None)
    return c.image()


def slot_picture():
    w, h = NOTE[0] + 10, NOTE[1] + 10
    c = Canvas(w, h)
    c.rrect((3, 3, w - 3, h - 3), 10, art.lighter(art.SKY, 0.5), art.WHITE, 4)
    for x in range(12, w - 12, 16):
        c.line([(x, h / 2), (x + 8, h / 2)], art.WHITE, 3)
    return c.image()


# ---------------------------------------------------------------- nodes

def people(ctx):
    ctx.picture(f"{P}/girl.png", nails.bust(200, 250, art.HAIR_BROWN, art.PINK))
    nails.breathing_bust(ctx, "HandColourGirl1.csb", f"{P}/girl.png", (200, 250))


def payment_hint(ctx):
    """"HandNailAni.csb" on "HandBg": "HandAni1/2/3" drag a note from its
    place up into its slot (1.5 s, looped)."""
    tl = csb.Timeline()
    for j, home in enumerate(MONEY_HOMES, start=1):
        a = (j - 1) * 100
        b = a + 90
        top = (home[0], SLOT_Y)
        tl.animation(f"HandAni{j}", a, b)
        tl.track("hand", "position", [(a, home), (a + 15, home), (a + 60, top, "inout"),
                                      (b, top)])
        tl.track("hand", "opacity", [(a, 0), (a + 10, 255), (a + 70, 255), (b, 0)])
        tl.track("note", "position", [(a, home), (a + 15, home), (a + 60, top, "inout"),
                                      (b, top)])
        tl.track("note", "opacity", [(a, 0), (a + 10, 150), (a + 70, 150), (b, 0)])
        tl.track("note", "picture", [(a, f"{P}/note{j}.png"), (b, f"{P}/note{j}.png")])
    kids = [csb.sprite("note", f"{P}/note1.png", position=MONEY_HOMES[0], opacity=0),
            csb.sprite("hand", kit.HAND_PICTURE, position=MONEY_HOMES[0],
                       anchor=(kit.HAND_TIP_X, 0), opacity=0, z=1)]
    ctx.scene("HandNailAni.csb", "HandNailAni", kids, tl)


def scene(ctx):
    ctx.picture(f"{P}/table.png", table_background())
    ctx.picture(f"{P}/handLeft.png", hand(False))
    ctx.picture(f"{P}/handRight.png", hand(True))
    ctx.picture(f"{P}/gridPanel.png", nails.grid_panel(*GRID_SIZE))
    ctx.picture(f"{P}/moneyPanel.png", money_panel())
    ctx.picture(f"{P}/slot.png", slot_picture())
    for j, (colour, label) in enumerate(((art.GREEN, "5"), (art.SKY, "10"), (art.PEACH, "20")),
                                        start=1):
        ctx.picture(f"{P}/note{j}.png", note_picture(colour, label))
    ctx.picture(f"{P}/blank.png", Canvas(8, 8).image())
    for i, (w, h) in enumerate(nail_sizes(False) + nail_sizes(True)):
        nails.clear_nail(ctx, f"{P}/clearNail{w}.png", w, h)

    hw, hh = HAND_SIZE
    kids = [
        csb.sprite("Table", f"{P}/table.png", position=(W / 2, H / 2), z=-1),
        csb.file_node("Mother", "SkMother.csb", position=MUM_AT, anchor=(0.5, 0), z=1,
                      scale=0.7),  # the mum stands back, below the buttons
        csb.file_node("Girl", "HandColourGirl1.csb", position=GIRL_AT, anchor=(0.5, 0), z=1),
        csb.sprite("HandLeft", f"{P}/handLeft.png", position=HAND_A, anchor=(0, 0), z=2),
        csb.sprite("HandRight", f"{P}/handRight.png", position=HAND_B, anchor=(0, 0), z=2),
        # targets: the right wrist's bracelet, the ring finger's ring, the design
        csb.sprite("ApplyItem1", f"{FOLDER}AppledItem1/1.png",
                   position=(HAND_B[0] + hw - 104, HAND_B[1] + 36), visible=False, z=4),
        csb.sprite("ApplyItem2", f"{FOLDER}AppledItem2/1.png",
                   position=(HAND_A[0] + 72, HAND_A[1] + 202), visible=False, z=4),
        csb.sprite("ApplyItem3", f"{FOLDER}AppledItem3/1.png",
                   position=(HAND_A[0] + 104, HAND_A[1] + 112), opacity=0, z=3),
    ]
    for i, ((x, y), (w, h)) in enumerate(zip(nail_spots(), nail_sizes(False) + nail_sizes(True))):
        kids.append(csb.sprite(f"NailPolish{i}", f"{P}/clearNail{w}.png", position=(x, y),
                               opacity=0, z=3))
    for i, x in enumerate(CATEGORY_X, start=1):
        kids.append(csb.sprite(f"btn{i}", f"{P}/category{i}.png", position=(x, CATEGORY_Y), z=6))
    kids += [
        csb.sprite("Item1", f"{P}/designBrush.png", position=DESIGN_BRUSH_HOME, visible=False,
                   z=8),
        csb.sprite("Item2", f"{P}/nailBrush.png", position=NAIL_BRUSH_HOME, visible=False, z=8),
        csb.sprite("Item3", f"{P}/done.png", position=DONE_AT, visible=False, z=8),
        csb.node("grid", position=GRID_AT, size=GRID_SIZE, visible=False, z=9, children=[
            csb.sprite("GridBg", f"{P}/gridPanel.png", position=(99, GRID_SIZE[1] / 2)),
            csb.sprite("gridbtn2", f"{P}/arrowUp.png", position=(99, 530), z=3),
            csb.sprite("gridbtn1", f"{P}/arrowDown.png", position=(99, 26), z=3),
        ]),
        csb.sprite("MoneyPanel", f"{P}/moneyPanel.png", position=(W / 2, -300), visible=False,
                   z=10),
    ]
    for j, home in enumerate(MONEY_HOMES, start=1):
        kids.append(csb.sprite(f"dummy{j}", f"{P}/slot.png", position=(home[0], SLOT_Y),
                               visible=False, z=11))
        kids.append(csb.sprite(f"Paid{j}", f"{P}/note{j}.png", position=(home[0], SLOT_Y),
                               visible=False, z=12))
        kids.append(csb.sprite(f"Money{j}", f"{P}/note{j}.png", position=home, visible=False,
                               z=13))
    kids.append(csb.file_node("HandBg", "HandNailAni.csb", position=(0, 0), anchor=(0, 0),
                              visible=False, z=14))

    last = 440
    tl = csb.Timeline()
    # ButtonAni: the category buttons bob one after another (1 s, looped).
    tl.animation("ButtonAni", 0, 60)
    for i in range(1, 5):
        s = 1 + (i - 1) * 8
        tl.track(f"btn{i}", "scale", [(0, 1), (s, 1), (s + 15, 1.12, "out"), (s + 30, 1, "in"),
                                      (60, 1)])
    # ButtonOut: they drop off the bottom (2/3 s) and stay away.
    tl.animation("ButtonOut", 70, 110)
    for i, x in enumerate(CATEGORY_X, start=1):
        tl.track(f"btn{i}", "position", [(70, (x, CATEGORY_Y)), (76, (x, CATEGORY_Y + 16), "out"),
                                         (104, (x, -90), "in"), (last, (x, -90))])
    # MoneyBgComing: the payment counter slides up with the notes (4/3 s).
    tl.animation("MoneyBgComing", 120, 200)
    tl.track("MoneyPanel", "visible", [(0, False), (120, True), (last, True)])
    # (one track for the counter's whole stay, so every frame shows it where it is)
    tl.track("MoneyPanel", "position", [(120, (W / 2, -300)), (190, (W / 2, 560), "out"),
                                        (360, (W / 2, 560)), (430, (W / 2, -300), "in"),
                                        (last, (W / 2, -300))])
    for j in range(1, 4):
        d0 = 210 + (j - 1) * 50
        tl.track(f"dummy{j}", "visible", [(0, False), (150, True), (last, True)])
        tl.track(f"dummy{j}", "opacity", [(150, 0), (200, 255)])
        tl.track(f"Money{j}", "visible", [(0, False), (150, True), (d0, False), (last, False)])
        tl.track(f"Money{j}", "opacity", [(150, 0), (200, 255)])
        # Drop j: the note pops into its slot and stays there.
        tl.animation(f"Drop{j}", d0, d0 + 40)
        tl.track(f"Paid{j}", "visible", [(0, False), (d0, True), (last, True)])
        tl.track(f"Paid{j}", "scale", [(d0, 0.4), (d0 + 16, 1.2, "out"), (d0 + 40, 1, "inout")])
    # RemoveMoneyBag: the paid counter slides away (4/3 s).
    tl.animation("RemoveMoneyBag", 360, last)
    for j in range(1, 4):
        for name in (f"dummy{j}", f"Paid{j}"):
            tl.track(name, "opacity", [(360, 255), (420, 0), (last, 0)])
    ctx.scene("HandNailColouring.csb", "HandNailColouring", kids, tl)
    for tl_file, path in (("HandColourGirl1.csb", "Girl"), ("SkMother.csb", "Mother"),
                          ("HandNailAni.csb", "HandBg")):
        ctx.run_on(tl_file, "HandNailColouring.csb", path)


def sounds(ctx):
    nails.shared_sounds(ctx)
    ctx.sound("handNailstart.mp3", nails.jingle(("E5", "G5", "C6", "E6", "C6", "G6"), 0.15, 1.0))
    for c, text in VOICES.items():
        ctx.sound(f"HandNail/{c}.mp3", nails.speak(ctx, text))
