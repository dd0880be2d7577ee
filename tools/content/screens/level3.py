"""Level 3, reception: the girl turns the board on the door to OPEN, puts five
things from a trolley onto her reception desk, and registers two customers:
for each a camera comes, a photo is taken, and a form is filled in (the photo
is put on it, the name is written, a printer prints the number card, and the
form is stamped).

Layout (design points, origin bottom left), matched to the game's constants:
- the scene root and every container (trolley, cameras, forms, the hand-move
  overlay) sit at the origin unscaled, so item positions are screen
  positions;
- the trolley items wait at the game's home positions, their shadows are on
  the desk top;
- the camera's shutter is under the hint hand at (549, 698), the printer's
  three fields just up and left of the fingertips of the hands at
  (255, 587), (86, 463) and (334, 583), which come from below and to the
  right; the print button and the display are in the printer's top corners;
- a form's photo waits at (528.26, 129.05), below the form's photo slot.

The two forms share one layout and one timeline (only the customer's photo
differs), and so do the two cameras. Every timeline follows its story in
frame order, so holding a rest frame (trolley items; the form's 140, 230 and
830; the scene's 220 and 520) shows the state of that moment. Things that the
game hides itself (the photo after its drop, the cameras after their tap) are
keyed only inside the animation that brings them, so a later animation never
shows them again.
"""

import art
import csb
import kit
import sound as snd
from art import Canvas
from screens import _salon as salon

W, H = 640, 960

SK2_AT = (175, 400)          # the girl behind her desk
DESK_AT = (175, 385)         # the desk picture's centre (top edge at y = 470)
DOOR_AT = (530, 555)
BOARD_AT = (530, 610)        # the OPEN / CLOSED board on the door
SIGN_SIZE = (140, 84)
SIGN_FONT, SIGN_STROKE = 30, 3
# The hand comes down onto the board's top edge, above the word on it.
BOARD_TIP = (BOARD_AT[0], BOARD_AT[1] + 28)
CLOCK_AT = (392, 690)
CUSTOMER_AT = (405, 300)
DOOR_IN = (530, 380)
OUTSIDE = (760, 380)
CAM_SPOT = (505, 175)        # where the small cameras come to
CAM_OFF = (505, -120)
SHUTTER = (549 + kit.HAND_TIP[0], 698 + kit.HAND_TIP[1])
# The hand comes to the printer's keys from below and to the right, so each
# key stands a little up and to the left of its fingertip: the tip taps its
# bottom right corner, and the finger and the palm leave its number seen.
FIELD_TIPS = [(x + kit.HAND_TIP[0], y + kit.HAND_TIP[1])
              for x, y in ((255, 587), (86, 463), (334, 583))]
FIELD_OFF_TIP = (-20, 20)
FIELDS = [(x + FIELD_OFF_TIP[0], y + FIELD_OFF_TIP[1]) for x, y in FIELD_TIPS]

# The game's picking items: rest frame and home position.
PICKING = [(90, (349.89, 340.95)), (180, (393.36, 326.81)), (280, (461.82, 339.42)),
           (370, (536.11, 342.01)), (460, (555.63, 343.87))]
PICK_KINDS = ["vase", "book", "phone", "cup", "lamp"]
PICK_SPOTS = [(52, 500), (112, 500), (172, 500), (232, 500), (292, 500)]
TROLLEY_SHIFT = 420

PHOTO_HOME = (528.26, 129.05)
PHOTO_SIZE = (84, 100)
FORM_AT = (300, 540)
FORM_OFF = (-320, 540)
SLOT = (170, 690)
NAME_AT = (250, 720)
PEN_AT = (470, 620)
STAMP_AT = (455, 400)
STAMP_READY = (480, 470)
MARKS = [(120, 470), (210, 470), (120, 370), (210, 370)]
OK_AT = (380, 420)
ST_BUTTONS = [(110, 215), (200, 215), (290, 215), (380, 215), (490, 215)]
PRINTER_AT = (320, 360)
PRINTER_OFF = (980, 360)
# The print button and the display stand in the printer's top corners, clear
# of the hand at the keys below them.
PRINT_BUTTON = (490, 440)
PRINT_SIZE = (150, 70)
DISPLAY_AT = (145, 445)
CARD_SLOT = (320, 540)

LINES = {
    1: "The salon opens today! Let's open the door.",
    2: "Hello! Can I come in?",
    3: "Hi! My turn!",
}


def build(ctx):
    figures(ctx)
    clock(ctx)
    trolley(ctx)
    cameras(ctx)
    forms(ctx)
    hand_move(ctx)
    room(ctx)
    salon.popups(ctx, "level3", "ReceptionPopUpBg.csb", "ReceptionPopUp", [
        (("girl", art.HAIR_BROWN, True), [LINES[1]], []),
        (("guest1", art.ORANGE, True), [LINES[2]], []),
        (("guest2", art.HAIR_DARK, False), [LINES[3]], []),
    ], [(320, 840), (320, 840), (320, 840)])
    sounds(ctx)


# ---------------------------------------------------------------- figures

def figures(ctx):
    salon.figure_pictures(ctx, "level3/guest1", art.SUN, art.ORANGE, long_hair=True)
    salon.figure_pictures(ctx, "level3/guest2", art.LILAC, art.HAIR_DARK)
    salon.figure_scene(ctx, "Girl1.csb", "level3/guest1")
    salon.figure_scene(ctx, "Girl2.csb", "level3/guest2")
    for n, hair, long_hair in ((1, art.ORANGE, True), (2, art.HAIR_DARK, False)):
        c = Canvas(*PHOTO_SIZE)
        c.rrect((2, 2, PHOTO_SIZE[0] - 2, PHOTO_SIZE[1] - 2), 6, art.WHITE, art.OUTLINE, 3)
        c.rect((8, 8, PHOTO_SIZE[0] - 8, PHOTO_SIZE[1] - 22), art.lighter(art.SKY, 0.3))
        c.paste(salon.face_picture(hair, False, long_hair).resize((64, 64)), 10, 12)
        ctx.picture(f"level3/photo{n}.png", c.image())
        big = Canvas(300, 220)
        big.rect((0, 0, 300, 220), art.lighter(art.SKY, 0.3))
        big.paste(salon.face_picture(hair, False, long_hair).resize((180, 180)), 60, 20)
        ctx.picture(f"level3/view{n}.png", big.image())


# ---------------------------------------------------------------- clock

def clock(ctx):
    c = Canvas(96, 96)
    c.circle(48, 48, 44, art.WHITE, art.OUTLINE, 5)
    for i in range(12):
        import math
        a = math.radians(i * 30)
        c.circle(48 + 34 * math.sin(a), 48 - 34 * math.cos(a), 3, art.OUTLINE, None)
    ctx.picture("level3/clock.png", c.image())
    for name, length, width, color in (("hourHand", 22, 7, art.OUTLINE),
                                       ("minuteHand", 32, 5, art.ROSE)):
        c = Canvas(width + 4, length + 4)
        c.rrect((2, 2, width + 2, length + 2), width / 2, color, None)
        ctx.picture(f"level3/{name}.png", c.image())
    kids = [csb.sprite("Face", "level3/clock.png", position=(48, 48)),
            csb.sprite("Hour", "level3/hourHand.png", position=(48, 48), anchor=(0.5, 0.1), z=1),
            csb.sprite("Minute", "level3/minuteHand.png", position=(48, 48), anchor=(0.5, 0.1),
                       z=2)]
    tl = csb.Timeline()
    # ClockAni: the minute hand goes round once while the hour hand creeps (4 s, looped).
    tl.animation("ClockAni", 0, 240)
    tl.track("Minute", "rotation", [(0, 0), (240, 360)])
    tl.track("Hour", "rotation", [(0, 300), (240, 330)])
    ctx.scene("ReceptionClock.csb", "ReceptionClock", kids, tl, size=(96, 96))


# ---------------------------------------------------------------- trolley

def desk_thing(kind, d=60):
    c = Canvas(d, d)
    m = d / 2
    if kind == "vase":
        c.ellipse((d * 0.24, d * 0.4, d * 0.76, d * 0.96), art.SKY, art.OUTLINE, 3)
        for x, col in ((0.36, art.PINK), (0.5, art.SUN), (0.64, art.ROSE)):
            c.line([(d * x, d * 0.44), (d * x, d * 0.2)], art.GREEN, 3)
            c.circle(d * x, d * 0.16, d * 0.1, col, art.OUTLINE, 2)
    elif kind == "book":
        c.rrect((d * 0.12, d * 0.3, d * 0.88, d * 0.9), 6, art.PURPLE, art.OUTLINE, 3)
        c.rrect((d * 0.2, d * 0.4, d * 0.8, d * 0.56), 3, art.WHITE, None)
    elif kind == "phone":
        c.rrect((d * 0.14, d * 0.5, d * 0.86, d * 0.92), 10, art.RED, art.OUTLINE, 3)
        c.rrect((d * 0.06, d * 0.3, d * 0.94, d * 0.5), 10, art.RED, art.OUTLINE, 3)
        c.circle(m, d * 0.7, d * 0.12, art.WHITE, art.OUTLINE, 2)
    elif kind == "cup":
        c.rrect((d * 0.16, d * 0.36, d * 0.7, d * 0.92), 8, art.MINT, art.OUTLINE, 3)
        c.arc((d * 0.56, d * 0.46, d * 0.9, d * 0.76), 270, 90, art.OUTLINE, 4)
        for x in (0.28, 0.46):
            c.circle(d * x, d * 0.3, d * 0.12, art.PINK, None)
    elif kind == "lamp":
        c.polygon([(d * 0.26, d * 0.1), (d * 0.74, d * 0.1), (d * 0.9, d * 0.46),
                   (d * 0.1, d * 0.46)], art.SUN, art.OUTLINE, 3)
        c.rrect((m - 4, d * 0.46, m + 4, d * 0.86), 3, art.OUTLINE, None)
        c.rrect((d * 0.26, d * 0.84, d * 0.74, d * 0.96), 4, art.OUTLINE, None)
    return c.image()


def trolley_picture():
    c = Canvas(320, 150)
    c.rrect((10, 4, 310, 30), 10, art.lighter(art.LILAC, 0.2), art.OUTLINE, 4)
    c.rrect((24, 30, 34, 120), 4, art.GREY, art.OUTLINE, 3)
    c.rrect((286, 30, 296, 120), 4, art.GREY, art.OUTLINE, 3)
    c.rrect((16, 90, 304, 108), 8, art.lighter(art.LILAC, 0.2), art.OUTLINE, 4)
    c.rrect((290, -2, 300, 40), 4, art.GREY, art.OUTLINE, 3)
    for x in (40, 280):
        c.circle(x, 130, 16, art.OUTLINE, None)
        c.circle(x, 130, 6, art.GREY, None)
    return c.image()


def shadow_of(im):
    a = im.getchannel("A").point(lambda v: int(v * 0.45))
    out = art.solid(im.width, im.height, art.OUTLINE)
    out.putalpha(a)
    return out


def trolley(ctx):
    ctx.picture("level3/trolley.png", trolley_picture())
    trolley_at = (455, 245)
    kids = [csb.sprite("Trolley", "level3/trolley.png", position=(trolley_at[0] + TROLLEY_SHIFT,
                                                                    trolley_at[1]))]
    for n, (kind, spot) in enumerate(zip(PICK_KINDS, PICK_SPOTS), start=1):
        im = desk_thing(kind)
        ctx.picture(f"level3/{kind}.png", im)
        ctx.picture(f"level3/{kind}Shadow.png", shadow_of(im))
        kids.append(csb.sprite(f"Shadow{n}", f"level3/{kind}Shadow.png", position=spot,
                               visible=False, z=1))
        kids.append(csb.sprite(f"Placed{n}", f"level3/{kind}.png", position=spot,
                               visible=False, z=2))
    for n, (_, home) in enumerate(PICKING, start=1):
        # item 5 stands behind item 4 on the trolley
        kids.append(csb.sprite(f"item{n}", f"level3/{PICK_KINDS[n - 1]}.png",
                               position=home, z=3 if n == 5 else 3 + n))
    tl = csb.Timeline()
    last = 600
    # TroyleeComing: the trolley rolls in from the right with the five things (1 s).
    tl.animation("TroyleeComing", 0, 60)
    # TroyleeRemove: the empty trolley rolls away.
    tl.animation("TroyleeRemove", 540, last)
    tl.track("Trolley", "position", [(0, (trolley_at[0] + TROLLEY_SHIFT, trolley_at[1])),
                                     (56, trolley_at, "out"), (60, trolley_at), (540, trolley_at),
                                     (596, (trolley_at[0] + TROLLEY_SHIFT, trolley_at[1]), "in"),
                                     (last, (trolley_at[0] + TROLLEY_SHIFT, trolley_at[1]))])
    for n, (rest, home) in enumerate(PICKING, start=1):
        tl.track(f"item{n}", "position", [(0, (home[0] + TROLLEY_SHIFT, home[1])),
                                          (56, home, "out"), (60, home)])
        # ItemAni n-1: item n bobs (looped), calm at its rest frame.
        tl.animation(f"ItemAni{n - 1}", rest - 20, rest + 20)
        salon.bob(tl, f"item{n}", rest)
        # ItemDrop n-1: it appears on the desk with a little hop.
        d0, d1 = rest + 22, rest + 56
        tl.animation(f"ItemDrop{n - 1}", d0, d1)
        tl.track(f"Placed{n}", "visible", [(0, False), (d0, True), (last, True)])
        tl.track(f"Placed{n}", "scale", salon.pop_in(0, d0, 20) + [(last, 1)])
        tl.track(f"item{n}", "visible", [(0, True), (d0, False), (last, False)])
    ctx.scene("ReceptionItemPicking.csb", "ReceptionItemPicking", kids, tl)


# ---------------------------------------------------------------- cameras

def camera_body():
    w, h = 560, 400
    c = Canvas(w, h)
    c.rrect((4, 40, w - 4, h - 4), 40, art.lighter(art.OUTLINE, 0.55), art.OUTLINE, 6)
    c.rrect((60, 4, 200, 56), 14, art.lighter(art.OUTLINE, 0.45), art.OUTLINE, 5)
    c.rrect((40, 90, 440, 370), 20, art.OUTLINE, None)
    c.circle(500, 120, 22, art.SUN, art.OUTLINE, 4)
    return c.image()


def shutter_picture():
    c = Canvas(100, 100)
    c.circle(50, 54, 44, art.darker(art.RED, 0.3), None)
    c.circle(50, 50, 44, art.RED, art.OUTLINE, 5)
    c.circle(38, 36, 12, art.lighter(art.RED, 0.5), None)
    return c.image()


def glow_ring():
    c = Canvas(170, 170)
    c.circle(85, 85, 78, None, art.SUN, 10)
    for i in range(8):
        import math
        a = math.radians(i * 45)
        c.star(85 + 78 * math.cos(a), 85 + 78 * math.sin(a), 12, art.WHITE, art.OUTLINE, 2)
    return c.image()


def camera_file(ctx, file_name, guest, with_glow):
    body_at = (310, 540)
    screen_at = (body_at[0] - 30 + 0, body_at[1] - 10)
    # The scene slides the camera in as "Panel"; the file's node itself stays
    # at the origin, so the sparkle round the small camera shows beforehand.
    panel = csb.node("Panel", position=(0, -H), visible=False, children=[
        csb.sprite("Body", "level3/cameraBody.png", position=body_at),
        csb.sprite("Shutter", "level3/shutter.png", position=SHUTTER, z=1),
        csb.sprite("Pic", f"level3/view{guest}.png", position=screen_at, visible=False, z=1),
        csb.sprite("Flash", "level3/flash.png", position=(W / 2, H / 2), opacity=0, z=3)])
    kids = [panel]
    tl = csb.Timeline()
    # ShowPic: the customer appears on the camera's screen.
    tl.animation("ShowPic", 0, 40)
    tl.track("Panel/Pic", "visible", [(0, False), (10, True), (40, True)])
    tl.track("Panel/Pic", "scale", salon.pop_in(0, 10, 20) + [(40, 1)])
    # TakingPic: the shutter goes down and the flash goes off.
    tl.animation("TakingPic", 50, 90)
    tl.track("Panel/Shutter", "scale", [(50, 1), (56, 0.8, "in"), (66, 1, "out"), (90, 1)])
    tl.track("Panel/Flash", "opacity", [(50, 0), (56, 230), (90, 0, "in")])
    if with_glow:
        # camerAniAgain: a ring sparkles round the small camera (looped).
        kids.append(csb.sprite("Glow", "level3/glow.png", position=CAM_SPOT, visible=False, z=2))
        tl.animation("camerAniAgain", 100, 160)
        tl.track("Glow", "visible", [(0, False), (100, True), (160, True)])
        tl.track("Glow", "scale", [(100, 0.9), (130, 1.12, "inout"), (160, 0.9, "inout")])
        tl.track("Glow", "rotation", [(100, 0), (160, 45)])
    ctx.scene(file_name, file_name[:-4], kids, tl)


def cameras(ctx):
    ctx.picture("level3/cameraBody.png", camera_body())
    ctx.picture("level3/shutter.png", shutter_picture())
    ctx.picture("level3/flash.png", art.solid(W, H, art.WHITE))
    ctx.picture("level3/glow.png", glow_ring())
    c = Canvas(110, 84)
    c.rrect((4, 16, 106, 80), 14, art.lighter(art.OUTLINE, 0.55), art.OUTLINE, 4)
    c.rrect((18, 4, 50, 20), 6, art.lighter(art.OUTLINE, 0.45), art.OUTLINE, 3)
    c.circle(55, 48, 22, art.OUTLINE, None)
    c.circle(55, 48, 13, art.SKY, None)
    c.circle(92, 28, 6, art.RED, None)
    ctx.picture("level3/smallCamera.png", c.image())
    camera_file(ctx, "ReceptionCapturing.csb", 1, False)
    camera_file(ctx, "ReceptionCapturing1.csb", 2, True)


# ---------------------------------------------------------------- forms

def form_board():
    w, h = 500, 560
    c = Canvas(w, h)
    c.rrect((4, 4, w - 4, h - 4), 30, art.CREAM, art.OUTLINE, 6)
    c.rrect((4, 4, w - 4, 60), 30, art.PINK, art.OUTLINE, 6)
    c.text(w / 2, 32, "WELCOME CARD", 30, art.WHITE, art.OUTLINE, stroke=3)
    # the photo slot (SLOT is its centre, in design points)
    sx, sy = SLOT[0] - (FORM_AT[0] - w / 2), (FORM_AT[1] + h / 2) - SLOT[1]
    pw, ph = PHOTO_SIZE
    c.rrect((sx - pw / 2 - 6, sy - ph / 2 - 6, sx + pw / 2 + 6, sy + ph / 2 + 6), 8,
            art.lighter(art.SKY, 0.6), art.GREY, 3)
    for i in range(3):  # the name lines
        y = (FORM_AT[1] + h / 2) - (NAME_AT[1] + 20 - i * 40)
        c.line([(sx + pw / 2 + 30, y), (w - 30, y)], art.GREY, 3)
    # the stamp card, its four places in the middle of it
    bx, by = 20, (FORM_AT[1] + h / 2) - 520
    c.rrect((bx, by, bx + 196, by + 200), 16, art.WHITE, art.GREY, 3)
    for mx, my in MARKS:
        x, y = mx - (FORM_AT[0] - w / 2), (FORM_AT[1] + h / 2) - my
        c.circle(x, y, 34, None, art.lighter(art.GREY, 0.3), 3)
    return c.image()


def mark(kind, d=70):
    c = Canvas(d, d)
    col = (art.ROSE, art.BLUE, art.GREEN, art.PURPLE)[kind]
    if kind == 0:
        art.heart(c, d / 2, d / 2 + 2, d * 0.4, col, None)
    elif kind == 1:
        c.star(d / 2, d / 2 + 2, d * 0.44, col, None)
    elif kind == 2:
        for i in range(5):
            import math
            a = math.radians(i * 72 - 90)
            c.circle(d / 2 + d * 0.2 * math.cos(a), d / 2 + d * 0.2 * math.sin(a), d * 0.16, col,
                     None)
        c.circle(d / 2, d / 2, d * 0.12, art.SUN, None)
    else:
        c.circle(d / 2, d / 2, d * 0.4, col, None)
        c.circle(d / 2 - d * 0.12, d / 2 - d * 0.05, d * 0.06, art.WHITE, None)
        c.circle(d / 2 + d * 0.12, d / 2 - d * 0.05, d * 0.06, art.WHITE, None)
        c.arc((d * 0.3, d * 0.4, d * 0.7, d * 0.66), 20, 160, art.WHITE, 3)
    return c.image()


def stamp_picture():
    c = Canvas(90, 110)
    c.circle(45, 22, 18, art.ROSE, art.OUTLINE, 4)
    c.rrect((36, 34, 54, 76), 6, art.HAIR_BROWN, art.OUTLINE, 4)
    c.rrect((6, 74, 84, 104), 8, art.ROSE, art.OUTLINE, 4)
    return c.image()


def pen_picture():
    c = Canvas(26, 110)
    c.rrect((3, 3, 23, 84), 6, art.BLUE, art.OUTLINE, 3)
    c.polygon([(3, 82), (23, 82), (13, 106)], art.PEACH, art.OUTLINE, 3)
    c.polygon([(9, 96), (17, 96), (13, 106)], art.OUTLINE, None)
    return c.image()


def printer_picture():
    w, h = 560, 330
    c = Canvas(w, h)
    c.rrect((4, 30, w - 4, h - 4), 34, art.lighter(art.SKY, 0.4), art.OUTLINE, 6)
    c.rrect((110, 4, w - 110, 44), 10, art.darker(art.SKY, 0.1), art.OUTLINE, 5)
    c.rrect((140, 14, w - 140, 26), 5, art.OUTLINE, None)
    c.text(w / 2, h - 34, "PRINTER", 26, art.WHITE, art.OUTLINE, stroke=3)
    return c.image()


FIELD_SIZE = (72, 72)
FIELD_TEXT = ((36, 33), 32, 3)   # where, how big and how thick a key's number is


def field_picture(label, color):
    c = Canvas(*FIELD_SIZE)
    c.rrect((4, 8, 68, 70), 16, art.darker(color, 0.3), None)
    c.rrect((4, 2, 68, 64), 16, color, art.OUTLINE, 4)
    at, size, stroke = FIELD_TEXT
    c.text(*at, label, size, art.WHITE, art.OUTLINE, stroke=stroke)
    return c.image()


def display_picture(text):
    c = Canvas(170, 76)
    c.rrect((3, 3, 167, 73), 12, art.OUTLINE, None)
    c.rrect((11, 11, 159, 65), 8, (180, 240, 200), None)
    if text:
        c.text(85, 38, text, 36, art.OUTLINE, None)
    return c.image()


def card_picture():
    c = Canvas(200, 130)
    c.rrect((3, 3, 197, 127), 10, art.WHITE, art.OUTLINE, 4)
    c.text(100, 46, "No. 123", 30, art.ROSE, art.OUTLINE, stroke=2)
    for y in (86, 106):
        c.line([(24, y), (176, y)], art.GREY, 3)
    return c.image()


def name_picture():
    c = Canvas(230, 40)
    pts = []
    import math
    for i in range(0, 221, 4):
        pts.append((6 + i, 22 + 10 * math.sin(i / 9.0) * (1 if (i // 40) % 2 else 0.6)))
    c.line(pts, art.BLUE, 4)
    return c.image()


def form_pictures(ctx):
    ctx.picture("level3/formBoard.png", form_board())
    ctx.picture("level3/pen.png", pen_picture())
    ctx.picture("level3/stamp.png", stamp_picture())
    ctx.picture("level3/name.png", name_picture())
    ctx.picture("level3/printer.png", printer_picture())
    ctx.picture("level3/card.png", card_picture())
    ctx.picture("level3/printed.png", card_picture().resize((150, 98)))
    for n, (label, color) in enumerate((("1", art.ORANGE), ("2", art.PINK), ("3", art.LILAC)),
                                       start=1):
        ctx.picture(f"level3/field{n}.png", field_picture(label, color))
    ctx.picture("level3/printButton.png", art.pill_button(*PRINT_SIZE, art.GREEN, "PRINT"))
    for n, text in enumerate(("", "1", "1 2", "1 2 3")):
        ctx.picture(f"level3/display{n}.png", display_picture(text))
    for k in range(4):
        ctx.picture(f"level3/mark{k + 1}.png", mark(k))
        c = Canvas(80, 80)
        c.circle(40, 42, 36, art.darker(art.CREAM, 0.2), None)
        c.circle(40, 40, 36, art.CREAM, art.OUTLINE, 4)
        c.paste(mark(k, 50), 15, 15)
        ctx.picture(f"level3/stampButton{k + 1}.png", c.image())
    ctx.picture("level3/stampButton5.png", art.round_button(84, art.GREEN, "ok"))
    c = Canvas(170, 120)
    c.rrect((6, 6, 164, 114), 24, None, art.GREEN, 10)
    c.text(85, 60, "OK!", 54, art.GREEN, None)
    ctx.picture("level3/okMark.png", c.image())


def form_file(ctx, file_name, guest):
    photo = f"level3/photo{guest}.png"
    kids = [csb.sprite("Board", "level3/formBoard.png", position=FORM_OFF),
            csb.sprite("Applied", photo, position=SLOT, visible=False, z=1),
            csb.sprite("Name", "level3/name.png", position=(NAME_AT[0], NAME_AT[1]),
                       anchor=(0, 0.5), visible=False, z=1),
            csb.sprite("Printed", "level3/printed.png", position=(370, 600), visible=False, z=1),
            csb.sprite("Shadow", photo, position=SLOT, opacity=110, visible=False, z=2),
            csb.sprite("item1", photo, position=PHOTO_HOME, visible=False, z=9),
            csb.sprite("item2", "level3/pen.png", position=PEN_AT, anchor=(0.5, 0),
                       visible=False, z=6),
            csb.sprite("Printer", "level3/printer.png", position=PRINTER_OFF, z=3),
            csb.sprite("Display", "level3/display0.png", position=DISPLAY_AT, visible=False, z=4),
            csb.sprite("Card", "level3/card.png", position=CARD_SLOT, visible=False, z=2)]
    at, size, stroke = FIELD_TEXT
    for n, spot in enumerate(FIELDS, start=1):
        kids.append(csb.sprite(f"item{n + 2}", f"level3/field{n}.png", position=spot,
                               visible=False, z=4, children=[
                                   kit.number_mark(FIELD_SIZE, at, str(n), size, stroke)]))
    w, h = PRINT_SIZE
    word = art.pill_button_text(w, h)
    kids.append(csb.sprite("item6", "level3/printButton.png", position=PRINT_BUTTON,
                           visible=False, z=4, children=[
                               kit.number_mark(PRINT_SIZE, word[0], "PRINT", *word[1:])]))
    kids.append(csb.sprite("item7", "level3/stamp.png", position=STAMP_AT, visible=False, z=7))
    for k, spot in enumerate(MARKS, start=1):
        kids.append(csb.sprite(f"Mark{k}", f"level3/mark{k}.png", position=spot, visible=False,
                               z=2))
    kids.append(csb.sprite("Mark5", "level3/okMark.png", position=OK_AT, visible=False, z=2))
    for k, spot in enumerate(ST_BUTTONS, start=1):
        kids.append(csb.sprite(f"st{k}", f"level3/stampButton{k}.png", position=spot,
                               visible=False, z=5))

    tl = csb.Timeline()
    last = 1100
    # PictureMove: the photo comes out of the camera and lands below the form.
    tl.animation("PictureMove", 0, 60)
    tl.track("item1", "visible", [(0, False), (2, True), (60, True)])
    tl.track("item1", "position", [(0, (280, 540)), (50, PHOTO_HOME, "inout"), (60, PHOTO_HOME)])
    tl.track("item1", "scale", [(0, 2.6), (50, 1, "inout"), (60, 1)])
    # FormComing / FrameOut / formBgComingAgain / FormBgOut: the board slides in
    # from the left, out for the printer, back, and out at the end.
    tl.animation("FormComing", 62, 100)
    tl.animation("FrameOut", 384, 420)
    tl.animation("formBgComingAgain", 760, 800)
    tl.animation("FormBgOut", 1050, last)
    tl.track("Board", "position", [(0, FORM_OFF), (62, FORM_OFF), (96, FORM_AT, "out"),
                                   (100, FORM_AT), (384, FORM_AT), (416, FORM_OFF, "in"),
                                   (760, FORM_OFF), (796, FORM_AT, "out"), (800, FORM_AT),
                                   (1050, FORM_AT), (1096, FORM_OFF, "in"), (last, FORM_OFF)])

    def on_board(path, first=(100, 384), second=(800, 1050)):
        keys = [(0, False)]
        for a, b in (first, second):
            if a is not None:
                keys += [(a, True), (b, False)]
        tl.track(path, "visible", keys + [(last, False)])

    # ItemAni1: the photo bobs (looped), calm at 140.
    tl.animation("ItemAni1", 120, 160)
    salon.bob(tl, "item1", 140)
    # PicApplyOnForm: the photo is stuck into its slot.
    tl.animation("PicApplyOnForm", 162, 200)
    on_board("Applied", (164, 384))
    tl.track("Applied", "scale", salon.pop_in(0, 164, 20) + [(last, 1)])
    # ItemAni2: the pen bobs (looped), calm at 230.
    tl.animation("ItemAni2", 210, 250)
    on_board("item2", (100, 384), (None, None))
    salon.bob(tl, "item2", 230, tilt=6)
    # PenWorking: the pen writes the customer's name (2 s).
    tl.animation("PenWorking", 252, 380)
    line = NAME_AT[0] + 6
    keys = [(252, PEN_AT), (270, (line, NAME_AT[1]), "inout")]
    for i, f in enumerate(range(280, 360, 10)):
        keys.append((f, (line + 28 * (i + 1), NAME_AT[1] + (8 if i % 2 else -6))))
    keys += [(362, (NAME_AT[0] + 230, NAME_AT[1])), (380, PEN_AT, "inout")]
    tl.track("item2", "position", keys)
    tl.track("item2", "rotation", [(252, 0), (270, 30), (362, 30), (380, 0)])
    on_board("Name", (270, 384))
    tl.track("Name", "scale", [(0, (0.01, 1)), (270, (0.01, 1)), (362, 1), (last, 1)])
    # PrinterBgComing / PrintBgOut: the printer rolls in from the right and away.
    tl.animation("PrinterBgComing", 424, 470)
    tl.animation("PrintBgOut", 714, 750)
    tl.track("Printer", "position", [(0, PRINTER_OFF), (424, PRINTER_OFF),
                                     (466, PRINTER_AT, "out"), (470, PRINTER_AT),
                                     (714, PRINTER_AT), (746, PRINTER_OFF, "in"),
                                     (last, PRINTER_OFF)])
    # The fields and the print button pop up as the printer stops, inside
    # "PrinterBgComing", so its last frame shows them.
    for path in ("item3", "item4", "item5", "item6", "Display"):
        tl.track(path, "visible", [(0, False), (456, True), (714, False), (last, False)])
        if path != "Display":
            tl.track(path, "scale", salon.pop_in(0, 456, 14))
    # PrintNoShow n: field n is pressed and its number shows on the display.
    for n in range(1, 4):
        a = 488 + 24 * (n - 1)
        tl.animation(f"PrintNoShow{n}", a, a + 20)
        tl.track(f"item{n + 2}", "scale", [(a, 1), (a + 6, 0.82, "in"), (a + 14, 1, "out"),
                                          (a + 20, 1)])
    tl.track("Display", "picture", [(0, "level3/display0.png"), (494, "level3/display1.png"),
                                    (518, "level3/display2.png"), (542, "level3/display3.png"),
                                    (last, "level3/display3.png")])
    # PrintBtnAni: the print button bobs (looped).
    tl.animation("PrintBtnAni", 560, 600)
    salon.bob(tl, "item6", 580, high=1.12, tilt=4)
    # PrintWorking: the printer shakes and the number card comes out (2 s).
    tl.animation("PrintWorking", 604, 710)
    tl.track("item6", "scale", [(604, 1), (710, 1)])
    tl.track("item6", "rotation", [(604, 0), (710, 0)])
    tl.track("Printer", "scale", [(604, 1)] + [(f, (1.02, 0.98) if i % 2 else (0.98, 1.02))
                                               for i, f in enumerate(range(610, 690, 8))] +
             [(700, 1), (710, 1)])
    tl.track("Card", "visible", [(0, False), (620, True), (714, False), (last, False)])
    tl.track("Card", "position", [(620, CARD_SLOT), (700, (CARD_SLOT[0], CARD_SLOT[1] + 130),
                                                      "out"), (710, (CARD_SLOT[0],
                                                                     CARD_SLOT[1] + 130))])
    on_board("Printed", (None, None), (800, 1050))
    # itemAni7: the stamp bobs (looped), calm at 830.
    tl.animation("itemAni7", 810, 850)
    # The game hides the stamp itself at the end, so it is keyed only while
    # the form comes back.
    tl.track("item7", "visible", [(760, False), (786, True), (800, True)])
    tl.track("item7", "scale", salon.pop_in(0, 786, 14))
    salon.bob(tl, "item7", 830)
    # StampShow: the stamp comes up by the stamp card and the buttons pop up.
    tl.animation("StampShow", 854, 900)
    tl.track("item7", "position", [(854, STAMP_AT), (884, STAMP_READY, "inout"),
                                   (900, STAMP_READY)])
    for k in range(1, 6):
        on_board(f"st{k}", (None, None), (870, 1050))
        tl.track(f"st{k}", "scale", salon.pop_in(0, 870 + 3 * k, 14))
    # stAni k: the stamp presses mark k on the card (tap as often as liked);
    # the marks are keyed only inside their own animation, so they stay.
    for k, spot in enumerate(MARKS, start=1):
        a = 904 + 28 * (k - 1)
        b = a + 24
        tl.animation(f"stAni{k}", a, b)
        up = (spot[0], spot[1] + 70)
        tl.track("item7", "position", [(a, STAMP_READY), (a + 8, up, "out"),
                                       (a + 12, (spot[0], spot[1] + 40), "in"),
                                       (a + 18, up, "out"), (b, STAMP_READY, "inout")])
        tl.track(f"Mark{k}", "visible", [(a, False), (a + 12, True), (b, True)])
        tl.track(f"Mark{k}", "scale", [(a, 1), (a + 12, 1.3), (b, 1, "out")])
    # stAni5: the big OK goes on the form.
    tl.animation("stAni5", 1016, 1046)
    tl.track("Mark5", "visible", [(1016, False), (1018, True), (1046, True)])
    tl.track("Mark5", "scale", [(1016, 2.2), (1032, 0.9, "in"), (1040, 1.05), (1046, 1)])
    for k in range(1, 6):
        tl.track(f"Mark{k}", "visible", [(1052, False), (last, False)])
    ctx.scene(file_name, file_name[:-4], kids, tl)


def forms(ctx):
    form_pictures(ctx)
    form_file(ctx, "ReceptionPrinting.csb", 1)
    form_file(ctx, "ReceptionPrinting1.csb", 2)


# ---------------------------------------------------------------- hand-move overlay

def hand_move(ctx):
    """A second pointing hand that walks over the stamp buttons. It is clear
    at frame 0 and shows only while "HandMoment" plays, so the overlay can stay
    visible from the start."""
    stops = [kit.hand_for(p) for p in ST_BUTTONS]
    kids = [csb.node("Hand", position=stops[0], anchor=(0, 1), size=kit.HAND_BOX, opacity=0,
                     children=kit.hand_children())]
    tl = csb.Timeline()
    tl.track("Hand", "opacity", [(0, 0)])
    tl.animation("HandMoment", 10, 160)
    keys = []
    for i, p in enumerate(stops):
        f = 10 + 30 * i
        keys += [(f, p, "inout"), (f + 20, p)]
    keys.append((160, stops[0], "inout"))
    tl.track("Hand", "position", keys)
    tl.track("Hand", "opacity", [(10, 255), (150, 255), (160, 0)])
    hand_kids = []
    for i in range(5):
        f = 10 + 30 * i
        hand_kids += [(f + 4, (kit.HAND_TIP[0], kit.HAND_LIFT)), (f + 12, (kit.HAND_TIP[0], 0)),
                      (f + 20, (kit.HAND_TIP[0], kit.HAND_LIFT))]
    tl.track("Hand/hand", "position", hand_kids)
    ctx.scene("ReceptionHandMove.csb", "ReceptionHandMove", kids, tl)


# ---------------------------------------------------------------- the room

def room_background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (232, 244, 255), (255, 240, 232)), 0, 0)
    for y in range(40, H - 380, 70):
        c.line([(0, y), (W, y)], art.lighter((232, 244, 255), 0.5), 8)
    # the door frame (the door itself is a picture of its own)
    c.rrect((440, H - 740, 620, H - 376), 12, (196, 140, 100), art.OUTLINE, 6)
    # a plant and a picture on the wall
    c.rrect((30, H - 880, 170, H - 760), 10, art.lighter(art.PINK, 0.4), art.OUTLINE, 5)
    c.circle(100, H - 820, 30, art.SUN, art.OUTLINE, 4)
    # the floor
    c.rect((0, H - 380, W, H), (214, 196, 230))
    c.line([(0, H - 380), (W, H - 380)], art.OUTLINE, 5)
    for x in range(-200, W, 80):
        c.line([(x, H), (x + 200, H - 380)], (200, 180, 218), 3)
    return c.image()


def door_picture(open_):
    c = Canvas(164, 350)
    if open_:
        c.rect((0, 0, 164, 350), (255, 244, 200))
        c.polygon([(0, 0), (50, 20), (50, 330), (0, 350)], (230, 170, 120), art.OUTLINE, 4)
    else:
        c.rrect((2, 2, 162, 348), 8, (230, 170, 120), art.OUTLINE, 4)
        c.rrect((20, 200, 144, 330), 8, art.lighter((230, 170, 120), 0.2), art.OUTLINE, 3)
        c.circle(140, 180, 9, art.SUN, art.OUTLINE, 3)
    return c.image()


SIGN_TEXT_AT = (70, 44)


def sign(text, color):
    c = Canvas(*SIGN_SIZE)
    c.line([(30, 4), (70, -10), (110, 4)], art.OUTLINE, 3)
    c.rrect((4, 8, 136, 80), 14, color, art.OUTLINE, 4)
    c.text(*SIGN_TEXT_AT, text, SIGN_FONT, art.WHITE, art.OUTLINE, stroke=SIGN_STROKE)
    return c.image()


def desk_picture():
    c = Canvas(320, 170)
    wood = (206, 150, 106)
    c.rrect((4, 4, 316, 34), 10, art.lighter(wood, 0.15), art.OUTLINE, 4)
    c.rrect((14, 30, 306, 166), 12, wood, art.OUTLINE, 4)
    c.text(160, 100, "RECEPTION", 26, art.WHITE, art.OUTLINE, stroke=3)
    return c.image()


def room(ctx):
    ctx.picture("level3/room.png", room_background())
    ctx.picture("level3/doorClosed.png", door_picture(False))
    ctx.picture("level3/doorOpen.png", door_picture(True))
    ctx.picture("level3/closed.png", sign("CLOSED", art.RED))
    ctx.picture("level3/open.png", sign("OPEN", art.GREEN))
    ctx.picture("level3/desk.png", desk_picture())
    zone = (110, 110)  # round the shutter, and on the screen
    kids = [
        csb.sprite("Bg", "level3/room.png", position=(W / 2, H / 2), z=-1),
        csb.sprite("Door", "level3/doorClosed.png", position=DOOR_AT),
        csb.sprite("item1", "level3/closed.png", position=BOARD_AT, z=1, children=[
            kit.number_mark(SIGN_SIZE, SIGN_TEXT_AT, "CLOSED", SIGN_FONT, SIGN_STROKE)]),
        csb.file_node("ClockBg", "ReceptionClock.csb", position=CLOCK_AT, anchor=(0.5, 0.5)),
        csb.file_node("Sk2", "DecorSk2.csb", position=SK2_AT, anchor=(0.5, 0), z=1),
        csb.sprite("Desk", "level3/desk.png", position=DESK_AT, z=2),
        csb.file_node("girl1", "Girl1.csb", position=OUTSIDE, anchor=(0.5, 0), z=3),
        csb.file_node("girl2", "Girl2.csb", position=OUTSIDE, anchor=(0.5, 0), z=3),
        csb.file_node("PickingBg", "ReceptionItemPicking.csb", position=(0, 0), anchor=(0, 0),
                      z=4),
        csb.sprite("item2", "level3/smallCamera.png", position=CAM_OFF, visible=False, z=5),
        csb.sprite("item4", "level3/smallCamera.png", position=CAM_OFF, visible=False, z=5),
        csb.file_node("CamerBg", "ReceptionCapturing.csb", position=(0, 0), anchor=(0, 0), z=6),
        csb.file_node("CamerBg1", "ReceptionCapturing1.csb", position=(0, 0), anchor=(0, 0),
                      z=6),
        csb.node("item3", position=SHUTTER, anchor=(0.5, 0.5), size=zone, z=7),
        csb.node("item5", position=SHUTTER, anchor=(0.5, 0.5), size=zone, z=7),
        csb.file_node("PrintingBg", "ReceptionPrinting.csb", position=(0, 0), anchor=(0, 0), z=8),
        csb.file_node("PrintingBg1", "ReceptionPrinting1.csb", position=(0, 0), anchor=(0, 0),
                      z=8),
        # Down onto the board; the level turns it for the shutter by the
        # right edge and for the printer's keys under the customer's face.
        kit.hand_pointer(kit.hand_for(BOARD_TIP), visible=False),
    ]
    tl = csb.Timeline()
    last = 620
    # OpenBoardAni: the board on the door turns round from CLOSED to OPEN.
    tl.animation("OpenBoardAni", 0, 40)
    tl.track("item1", "scale", [(0, 1), (12, (0.05, 1), "in"), (24, 1, "out"), (40, 1)])
    tl.track("item1", "rotation", [(0, 0), (24, 0), (30, 8), (36, -5), (40, 0)])
    tl.track("item1", "picture", [(0, "level3/closed.png"), (12, "level3/open.png"),
                                  (last, "level3/open.png")])
    # DoorOpen: the door opens, the first customer walks in, the door shuts.
    tl.animation("DoorOpen", 50, 130)
    # RemoveGirl: she leaves through the door; SecondGirlComing: the next one comes in.
    tl.animation("RemoveGirl", 350, 410)
    tl.animation("SecondGirlComing", 414, 470)
    tl.track("Door", "picture", [(0, "level3/doorClosed.png"), (52, "level3/doorOpen.png"),
                                 (120, "level3/doorClosed.png"), (352, "level3/doorOpen.png"),
                                 (406, "level3/doorClosed.png"), (416, "level3/doorOpen.png"),
                                 (462, "level3/doorClosed.png"), (last, "level3/doorClosed.png")])
    tl.track("girl1", "position", [(0, OUTSIDE), (56, OUTSIDE), (70, DOOR_IN), (118, CUSTOMER_AT,
                                                                                 "out"),
                                   (350, CUSTOMER_AT), (390, DOOR_IN, "in"), (404, OUTSIDE),
                                   (last, OUTSIDE)])
    tl.track("girl2", "position", [(0, OUTSIDE), (418, OUTSIDE), (430, DOOR_IN),
                                   (466, CUSTOMER_AT, "out"), (last, CUSTOMER_AT)])
    # CamerComing: the first small camera flies in; CamerAni: it bobs (looped,
    # calm at 220).
    tl.animation("CamerComing", 140, 200)
    tl.track("item2", "visible", [(140, True), (200, True)])
    tl.track("item2", "position", [(0, CAM_OFF), (140, CAM_OFF), (190, CAM_SPOT, "out"),
                                   (last, CAM_SPOT)])
    tl.animation("CamerAni", 200, 240)
    salon.bob(tl, "item2", 220)
    # CamerBgComing / RemoveCamerBg: the big camera slides up and away.
    tl.animation("CamerBgComing", 244, 290)
    tl.animation("RemoveCamerBg", 300, 340)
    tl.track("CamerBg/Panel", "visible", [(0, False), (244, True), (340, False), (last, False)])
    tl.track("CamerBg/Panel", "position", [(0, (0, -H)), (244, (0, -H)), (284, (0, 0), "out"),
                                     (300, (0, 0)), (336, (0, -H), "in"), (last, (0, -H))])
    # CamerComingAgain: the second small camera flies in (its sparkle is on
    # the second camera's own timeline).
    tl.animation("CamerComingAgain", 474, 516)
    tl.track("item4", "visible", [(474, True), (516, True)])
    tl.track("item4", "position", [(0, CAM_OFF), (474, CAM_OFF), (510, CAM_SPOT, "out"),
                                   (last, CAM_SPOT)])
    # CamerBgComingAgain / CamerBgOut: the second big camera.
    tl.animation("CamerBgComingAgain", 524, 570)
    tl.animation("CamerBgOut", 580, last)
    # The small camera has been tapped away: its sparkle goes with it, not
    # half a second later when the big camera's own timeline moves on.
    tl.track("CamerBg1/Glow", "opacity", [(524, 0), (last, 0)])
    tl.track("CamerBg1/Panel", "visible", [(0, False), (524, True), (616, False),
                                           (last, False)])
    tl.track("CamerBg1/Panel", "position", [(0, (0, -H)), (524, (0, -H)), (564, (0, 0), "out"),
                                      (580, (0, 0)), (614, (0, -H), "in"), (last, (0, -H))])
    ctx.scene("ReceptionScene.csb", "ReceptionScene", kids, tl)
    for tl_file, path in (("ReceptionClock.csb", "ClockBg"), ("DecorSk2.csb", "Sk2"),
                          ("Girl1.csb", "girl1"), ("Girl2.csb", "girl2"),
                          ("ReceptionItemPicking.csb", "PickingBg"),
                          ("ReceptionCapturing.csb", "CamerBg"),
                          ("ReceptionCapturing1.csb", "CamerBg1"),
                          ("ReceptionPrinting.csb", "PrintingBg"),
                          ("ReceptionPrinting1.csb", "PrintingBg1"),
                          (kit.HAND_TIMELINE, "HandPointer")):
        ctx.run_on(tl_file, "ReceptionScene.csb", path)


# ---------------------------------------------------------------- sounds

def sounds(ctx):
    ctx.sound("recepstart.mp3", salon.jingle(("C5", "G5", "E5", "C6", "G5", "E6"), 0.15, 1.0))
    ctx.sound("reception-scene/1.mp3", salon.speak(ctx, LINES[1], 200))
    ctx.sound("reception-scene/2.mp3", salon.speak(ctx, LINES[2], 300, speed=170))
    ctx.sound("reception-scene/3.mp3", salon.speak(ctx, LINES[3], 0, speed=170))
    ctx.sound("opening-time.mp3", salon.speak(ctx, "Opening time!", 250))
    ctx.sound("doorboard.mp3", salon.clatter(70, 2, 250, 1800))
    ctx.sound("placing-items.mp3", salon.speak(ctx, "Put them on the desk!", 250))
    for n, text in ((1, "Good!"), (2, "Nice!"), (3, "Great!"), (4, "One more!")):
        ctx.sound(f"placing-items-on-position{n}.mp3", salon.speak(ctx, text, 250))
    ding = snd.silence(0.05)
    for at, f in ((0.0, 1320), (0.35, 1046)):
        snd.mix(ding, snd.tone(f, 0.9, ((1, 1), (2.4, 0.2)), attack=0.002, decay=4), at, 0.5)
    ctx.sound("door-open.mp3", snd.normalize(ding, 0.7))
    ctx.sound("1st-customer.mp3", salon.speak(ctx, "Our first customer!", 250))
    ctx.sound("2nd-customer.mp3", salon.speak(ctx, "Another customer!", 250))
    hum = snd.silence(1.0)
    for i in range(8):
        snd.mix(hum, snd.lowpass(snd.noise(0.1, seed=80 + i, attack=0.01, decay=12), 900, 2500),
                i * 0.125, 0.5, wrap=True)
        snd.mix(hum, snd.tone(180, 0.12, ((1, 1), (2, 0.4)), attack=0.005, decay=10),
                i * 0.125, 0.25, wrap=True)
    ctx.sound("printer-working.mp3", snd.normalize(hum, 0.6), loop=True)
    thump = snd.tone(120, 0.25, ((1, 1), (2, 0.5), (3, 0.2)), attack=0.002, decay=16)
    snd.mix(thump, snd.lowpass(snd.noise(0.1, seed=91, attack=0.001, decay=40), 900), 0, 0.5)
    ctx.sound("stamp.mp3", snd.normalize(thump, 0.8))
