"""Level 1, collect money: the girl's room with her sleeping piggy bank on the
table, her mum at the left holding out money, the close-up money stage where
five coins and notes drop into the slot and four stickers decorate the
piggy bank, the two speech popups, and every sound of the level.

Layout (design points, origin bottom left), matched to where the game puts
the hint hand and where it tests the touches:
- the girl walks in to stand at GIRL_FLOOR (first tap), then climbs onto the
  table at GIRL_TABLE, where the hand at (500, 860) taps her shoulder, clear of her face;
- the mum's money is at MONEY_SPOT, under the hand at (19, 611);
- on the money stage (which sits at the scene's origin unscaled, so item
  positions are screen positions) the piggy bank's slot is at SLOT, under
  the hand at (433, 817); coins rest at the game's home positions.

The money timeline is the story in frame order: a coin dropped at frame F is
hidden on every frame after F, stickers appear with "DecoItemComing" and stay
on the piggy bank once applied, so holding any rest frame shows the state of
that moment.
"""

import math

import art
import csb
import kit
import sound as snd
from art import Canvas

W, H = 640, 960

GIRL_SIZE = (180, 330)
GIRL_OFF = (760, 180)
GIRL_FLOOR = (330, 180)
GIRL_TABLE = (455, 400)
MUM_SIZE = (190, 380)
MUM_AT = (110, 180)
MONEY_SPOT = (56, 421)
PIGGY_SLEEP_AT = (568, 400)
SHELF_AT = (515, 800)
SLOT = (470, 622)

# The items table of the game: rest frame and home position.
MONEY = [(40, (164.52, 227.97)), (130, (263.27, 228.93)), (220, (367.55, 233.54)),
         (310, (454.30, 232.62)), (400, (530.90, 226.16))]
DECOR = [(540, (169.86, 232.63)), (630, (275.26, 234.15)), (720, (385.14, 233.57)),
         (810, (481.12, 231.99))]
# Where each sticker goes on the big piggy bank.
STICKER_SPOTS = [(222, 640), (330, 470), (462, 520), (186, 676)]
MONEY_PICTURES = ["level1/coin.png", "level1/note.png", "level1/coin.png", "level1/note.png",
                  "level1/coins.png"]
STICKERS = ["bow", "flower", "heart", "crown"]

LINES = {
    1: "My piggy bank is fast asleep. Let's wake it up!",
    2: "Let's fill my piggy bank with money!",
    3: "Hello? Who is calling?",
    4: "Hi! I'll come to your salon today!",
}


def build(ctx):
    pictures(ctx)
    girl(ctx)
    mum(ctx)
    sleeping_piggy(ctx)
    money_stage(ctx)
    room(ctx)
    popups(ctx)
    sounds(ctx)


def flip(p):
    """A design point on a full-screen picture: picture pixels from the top left."""
    return p[0], H - p[1]


# ---------------------------------------------------------------- pictures

def piggy(w, h, asleep=False, slot=False, stickers=()):
    """A round pink piggy bank facing left: snout, ears, legs, curly tail."""
    c = Canvas(w, h)
    s = w / 440
    pink, dark = (255, 170, 200), art.darker((255, 170, 200), 0.2)
    # legs
    for x in (110, 170, 300, 360):
        c.rrect((x * s, 220 * s, (x + 44) * s, 290 * s), 14 * s, dark, art.OUTLINE, 4 * s)
    # tail
    c.arc((400 * s, 100 * s, 438 * s, 140 * s), 90, 400, art.OUTLINE, 7 * s)
    c.arc((400 * s, 100 * s, 438 * s, 140 * s), 90, 400, pink, 4 * s)
    # body
    c.ellipse((40 * s, 10 * s, 430 * s, 270 * s), pink, art.OUTLINE, 5 * s)
    c.ellipse((90 * s, 30 * s, 260 * s, 90 * s), art.lighter(pink, 0.5), None)
    # ears
    for x0 in (80, 150):
        c.polygon([(x0 * s, 40 * s), ((x0 + 22) * s, -2 * s + 8 * s), ((x0 + 52) * s, 34 * s)],
                  dark, art.OUTLINE, 4 * s)
    # snout
    c.ellipse((10 * s, 120 * s, 90 * s, 190 * s), art.lighter(pink, 0.2), art.OUTLINE, 4 * s)
    for x in (34, 60):
        c.ellipse((x * s, 145 * s, (x + 12) * s, 165 * s), art.darker(pink, 0.45), None)
    # eyes
    for x in (110, 170):
        if asleep:
            c.arc(((x - 16) * s, 80 * s, (x + 16) * s, 108 * s), 10, 170, art.OUTLINE, 4 * s)
        else:
            c.circle(x * s, 96 * s, 11 * s, art.OUTLINE, None)
            c.circle((x - 3) * s, 92 * s, 4 * s, art.WHITE, None)
    c.ellipse((90 * s, 130 * s, 130 * s, 150 * s), art.lighter(art.RED, 0.45), None)
    c.arc((100 * s, 150 * s, 150 * s, 185 * s), 20, 160, art.OUTLINE, 4 * s)
    if slot:
        c.rrect((330 * s, 38 * s, 390 * s, 52 * s), 6 * s, art.OUTLINE, None)
    for kind in stickers:
        sx, sy = {"bow": (105, 40), "flower": (235, 150), "heart": (365, 120),
                  "crown": (60, 20)}[kind]
        c.paste(sticker(kind, int(70 * s)), (sx - 35) * s, (sy - 35) * s)
    return c.image()


def sticker(kind, d):
    c = Canvas(d, d)
    m = d / 2
    if kind == "bow":
        for sx in (-1, 1):
            c.polygon([(m, m), (m + sx * d * 0.46, m - d * 0.3), (m + sx * d * 0.46, m + d * 0.3)],
                      art.ROSE, art.OUTLINE, max(2, d / 22))
        c.circle(m, m, d * 0.12, art.PINK, art.OUTLINE, max(2, d / 22))
    elif kind == "flower":
        for i in range(5):
            a = math.radians(i * 72 - 90)
            c.circle(m + d * 0.24 * math.cos(a), m + d * 0.24 * math.sin(a), d * 0.17, art.SUN,
                     art.OUTLINE, max(2, d / 24))
        c.circle(m, m, d * 0.15, art.ORANGE, art.OUTLINE, max(2, d / 24))
    elif kind == "heart":
        art.heart(c, m, m + d * 0.04, d * 0.42, art.RED, art.OUTLINE, max(2, d / 22))
        c.circle(m - d * 0.14, m - d * 0.08, d * 0.06, art.WHITE, None)
    elif kind == "crown":
        pts = [(d * 0.1, d * 0.8), (d * 0.1, d * 0.3), (d * 0.3, d * 0.55), (m, d * 0.15),
               (d * 0.7, d * 0.55), (d * 0.9, d * 0.3), (d * 0.9, d * 0.8)]
        c.polygon(pts, art.SUN, art.OUTLINE, max(2, d / 22))
        for x in (0.3, 0.5, 0.7):
            c.circle(d * x, d * 0.68, d * 0.05, art.ROSE, None)
    return c.image()


def shadow_of(im):
    """A faint plum silhouette where a sticker goes."""
    a = im.getchannel("A").point(lambda v: int(v * 0.45))
    out = art.solid(im.width, im.height, art.OUTLINE)
    out.putalpha(a)
    return out


def coin(d, label="1"):
    c = Canvas(d, d)
    c.circle(d / 2, d / 2 + 2, d / 2 - 3, art.darker(art.SUN, 0.25), None)
    c.circle(d / 2, d / 2, d / 2 - 4, art.SUN, art.OUTLINE, 4)
    c.circle(d / 2, d / 2, d / 2 - 13, art.lighter(art.SUN, 0.3), art.darker(art.SUN, 0.2), 3)
    c.text(d / 2, d / 2, label, d * 0.42, art.darker(art.ORANGE, 0.1), art.OUTLINE, stroke=2)
    return c.image()


def note(w, h):
    c = Canvas(w, h)
    green = (140, 214, 140)
    c.rrect((3, 3, w - 3, h - 3), 8, green, art.OUTLINE, 4)
    c.rrect((11, 11, w - 11, h - 11), 5, None, art.darker(green, 0.25), 2)
    c.circle(w / 2, h / 2, h * 0.26, art.lighter(green, 0.4), art.darker(green, 0.3), 2)
    c.text(w / 2, h / 2, "5", h * 0.34, art.darker(green, 0.45), None)
    return c.image()


def coins(d):
    c = Canvas(d, d)
    for i, (x, y) in enumerate(((0.36, 0.62), (0.64, 0.62), (0.5, 0.38))):
        c.paste(coin(int(d * 0.56), "2"), d * x - d * 0.28, d * y - d * 0.28)
    return c.image()


def zed(size):
    return art.text_banner("z", size, art.LILAC, stroke=4, pad=4, shadow=False)


def pictures(ctx):
    ctx.picture("level1/piggySleep.png", piggy(150, 100, asleep=True))
    ctx.picture("level1/piggySmall.png", piggy(84, 58))
    ctx.picture("level1/piggyBig.png", piggy(440, 300, slot=True))
    ctx.picture("level1/piggyShelf.png", piggy(150, 104, stickers=STICKERS))
    ctx.picture("level1/z.png", zed(40))
    ctx.picture("level1/coin.png", coin(76, "1"))
    ctx.picture("level1/note.png", note(92, 58))
    ctx.picture("level1/coins.png", coins(84))
    for kind in STICKERS:
        im = sticker(kind, 84)
        ctx.picture(f"level1/{kind}.png", im)
        ctx.picture(f"level1/{kind}Shadow.png", shadow_of(im))
    c = Canvas(24, 40)
    c.rrect((2, 2, 22, 38), 5, art.BLUE, art.OUTLINE, 3)
    c.rrect((6, 7, 18, 30), 2, art.SKY, None)
    ctx.picture("level1/phone.png", c.image())


# ---------------------------------------------------------------- the girl

def girl_parts():
    parts = {}
    dress = art.PINK
    c = Canvas(28, 96)  # leg with a shoe; anchor (0.5, 0)
    c.rrect((7, 0, 21, 80), 7, art.SKIN)
    c.rrect((1, 74, 27, 94), 9, art.ROSE)
    parts["leg"] = c.image()
    c = Canvas(136, 124)  # dress; anchor (0.5, 0) at the hem
    c.polygon([(40, 4), (96, 4), (132, 118), (4, 118)], dress, art.OUTLINE, 4)
    c.rrect((44, 4, 92, 26), 8, art.WHITE)
    for x in (30, 68, 106):
        art.heart(c, x, 96, 9, art.WHITE, None)
    parts["dress"] = c.image()
    c = Canvas(26, 64)  # upper arm; anchor (0.5, 1) at the shoulder
    c.rrect((3, 2, 23, 62), 10, dress)
    parts["upperArm"] = c.image()
    c = Canvas(22, 54)  # lower arm; anchor (0.5, 1) at the elbow
    c.rrect((3, 2, 19, 52), 9, art.SKIN)
    parts["lowerArm"] = c.image()
    c = Canvas(30, 30)
    c.circle(15, 15, 12, art.SKIN)
    parts["hand"] = c.image()
    c = Canvas(160, 160)  # head with pigtails; anchor (0.5, 0.5)
    for x in (14, 146):
        c.circle(x, 70, 18, art.HAIR_BROWN)
        c.circle(x, 52, 7, art.ROSE, None)
    c.circle(80, 86, 60, art.SKIN)
    c.pieslice((16, 18, 144, 140), 180, 360, art.HAIR_BROWN)
    c.arc((16, 18, 144, 140), 180, 360, art.OUTLINE, 4)
    c.polygon([(26, 78), (50, 50), (80, 70), (110, 48), (134, 78), (134, 60), (80, 26),
               (26, 60)], art.HAIR_BROWN, None)
    art.face(c, 80, 104, 50)
    parts["head"] = c.image()
    return parts


def girl(ctx):
    for name, im in girl_parts().items():
        ctx.picture(f"level1/girl_{name}.png", im)
    hand_kids = [
        csb.sprite("Hand", "level1/girl_hand.png", position=(0, -4)),
        csb.sprite("PiggBone", "level1/piggySmall.png", position=(-8, -14), visible=False, z=1),
        csb.sprite("Mobile", "level1/phone.png", position=(0, -6), visible=False, z=1),
    ]
    arm = csb.node("RightArmBone1", position=(-50, 186), z=3, children=[
        csb.sprite("UpperArm", "level1/girl_upperArm.png", anchor=(0.5, 1)),
        csb.node("RightArmBone2", position=(0, -58), children=[
            csb.sprite("LowerArm", "level1/girl_lowerArm.png", anchor=(0.5, 1)),
            csb.node("RightArmBone3", position=(0, -48), children=hand_kids)])])
    body = csb.node("BodyBone", children=[
        csb.sprite("Dress", "level1/girl_dress.png", position=(0, 78), anchor=(0.5, 0)),
        csb.sprite("LeftArm", "level1/girl_upperArm.png", position=(50, 186), anchor=(0.5, 1),
                   rotation=-12, children=[
                       csb.sprite("LeftHand", "level1/girl_hand.png", position=(13, -6))]),
        csb.sprite("Head", "level1/girl_head.png", position=(0, 250), z=2,
                   children=[kit.face_mark((160, 160), (80, 104), 50)]),
        arm,
    ])
    main = csb.node("Main", position=(GIRL_SIZE[0] / 2, 0), children=[
        csb.sprite("LegL", "level1/girl_leg.png", position=(-20, 0), anchor=(0.5, 0)),
        csb.sprite("LegR", "level1/girl_leg.png", position=(20, 0), anchor=(0.5, 0)),
        body,
    ])
    arm1 = "Main/BodyBone/RightArmBone1"
    arm2 = arm1 + "/RightArmBone2"
    tl = csb.Timeline()
    # Breath: the body rises a little and the head bobs (1 s, looped).
    tl.animation("Breath", 0, 60)
    tl.track("Main/BodyBone", "scale", [(0, 1), (30, (1.0, 1.025), "inout"), (60, 1, "inout")])
    tl.track("Main/BodyBone/Head", "position", [(0, (0, 250)), (30, (0, 255), "inout"),
                                                (60, (0, 250), "inout")])
    # JumpAni: crouch, a big hop with the arms up, land (1 s).
    tl.animation("JumpAni", 70, 130)
    tl.track("Main", "position", [(70, (90, 0)), (80, (90, 0)), (98, (90, 90), "out"),
                                  (116, (90, 0), "in"), (130, (90, 0))])
    tl.track("Main", "scale", [(70, 1), (80, (1.08, 0.9), "inout"), (90, (0.95, 1.06)),
                               (116, (1, 1)), (121, (1.08, 0.92)), (130, 1, "inout")])
    tl.track(arm1, "rotation", [(70, 0), (92, 150, "out"), (112, 150), (130, 0, "inout")])
    tl.track("Main/BodyBone/LeftArm", "rotation", [(70, -12), (92, -150, "out"), (112, -150),
                                                   (130, -12, "inout")])
    # MobileOnEar: the phone comes out and goes to her ear (frame 140: in her
    # hand at her side; frame 198: at her ear).
    tl.animation("MobileOnEar", 140, 198)
    tl.track(arm1, "rotation", [(140, 0), (185, 120, "inout"), (198, 120)])
    tl.track(arm2, "rotation", [(140, 0), (185, 117, "inout"), (198, 117)])
    tl.track(arm1 + "/RightArmBone2/RightArmBone3/Mobile", "visible", [(140, True)])
    # TalkingOnPhone: nodding while she talks (looped); frame 230 is the
    # still pose with the phone at her ear.
    tl.animation("TalkingOnPhone", 200, 260)
    tl.track(arm1, "rotation", [(200, 120), (260, 120)])
    tl.track(arm2, "rotation", [(200, 117), (260, 117)])
    tl.track("Main/BodyBone/Head", "rotation", [(200, 0), (215, 6, "inout"), (230, 0, "inout"),
                                                (245, -6, "inout"), (260, 0, "inout")])
    # MobileHandBack: the phone goes back down and away (1 s).
    tl.animation("MobileHandBack", 270, 330)
    tl.track(arm1, "rotation", [(270, 120), (315, 0, "inout"), (330, 0)])
    tl.track(arm2, "rotation", [(270, 117), (315, 0, "inout"), (330, 0)])
    tl.track(arm1 + "/RightArmBone2/RightArmBone3/Mobile", "visible",
             [(270, True), (315, False)])
    ctx.scene("CollectSk2.csb", "CollectSk2", [main], tl, size=GIRL_SIZE)


# ---------------------------------------------------------------- the mum

def mum(ctx):
    c = Canvas(150, 190)  # body with skirt; anchor (0.5, 0) at the hem
    c.polygon([(44, 6), (106, 6), (146, 184), (4, 184)], art.PURPLE, art.OUTLINE, 4)
    c.rrect((50, 6, 100, 34), 10, art.WHITE)
    c.rrect((20, 112, 130, 126), 6, art.lighter(art.PURPLE, 0.35), None)
    ctx.picture("level1/mum_body.png", c.image())
    c = Canvas(30, 110)
    c.rrect((8, 0, 22, 94), 7, art.SKIN)
    c.rrect((2, 88, 28, 108), 9, art.darker(art.PURPLE, 0.2))
    ctx.picture("level1/mum_leg.png", c.image())
    c = Canvas(28, 62)
    c.rrect((3, 2, 25, 60), 10, art.PURPLE)
    ctx.picture("level1/mum_upperArm.png", c.image())
    c = Canvas(22, 48)
    c.rrect((3, 2, 19, 46), 9, art.SKIN)
    ctx.picture("level1/mum_lowerArm.png", c.image())
    c = Canvas(150, 150)
    c.circle(75, 80, 56, art.SKIN)
    c.pieslice((14, 14, 136, 134), 180, 360, art.HAIR_DARK)
    c.rrect((14, 70, 34, 140), 10, art.HAIR_DARK, None)
    c.rrect((116, 70, 136, 140), 10, art.HAIR_DARK, None)
    c.arc((14, 14, 136, 134), 180, 360, art.OUTLINE, 4)
    art.face(c, 75, 96, 48)
    ctx.picture("level1/mum_head.png", c.image())

    # Her arm reaches out to the left with the money (the tap spot).
    hand = csb.node("leftArmBone3", position=(0, -44), children=[
        csb.sprite("MumHand", "level1/girl_hand.png"),
        csb.sprite("Money", "level1/note.png", position=(0, -8), rotation=124, scale=0.8,
                   visible=False, z=1)])
    arm = csb.node("leftArmBone1", position=(-56, 266), rotation=30, z=1, children=[
        csb.sprite("UpperArm", "level1/mum_upperArm.png", anchor=(0.5, 1)),
        csb.node("leftArmBone2", position=(0, -56), rotation=-154, children=[
            csb.sprite("LowerArm", "level1/mum_lowerArm.png", anchor=(0.5, 1)), hand])])
    main = csb.node("Main", position=(MUM_SIZE[0] / 2, 0), children=[
        csb.sprite("LegL", "level1/mum_leg.png", position=(-22, 0), anchor=(0.5, 0)),
        csb.sprite("LegR", "level1/mum_leg.png", position=(22, 0), anchor=(0.5, 0)),
        csb.sprite("Body", "level1/mum_body.png", position=(0, 90), anchor=(0.5, 0)),
        csb.sprite("RightArm", "level1/mum_upperArm.png", position=(56, 266), anchor=(0.5, 1),
                   rotation=-10),
        csb.sprite("Head", "level1/mum_head.png", position=(0, 318), z=2,
                   children=[kit.face_mark((150, 150), (75, 96), 48)]),
        arm,
    ])
    tl = csb.Timeline()
    tl.animation("Breath", 0, 90)
    tl.track("Main/Body", "scale", [(0, 1), (45, (1.02, 1.03), "inout"), (90, 1, "inout")])
    tl.track("Main/Head", "position", [(0, (0, 318)), (45, (0, 323), "inout"),
                                       (90, (0, 318), "inout")])
    # MainAni: a friendly nod and a wave of the free hand (3 s).
    tl.animation("MainAni", 100, 280)
    tl.track("Main/Head", "rotation", [(100, 0), (125, -8, "inout"), (150, 4, "inout"),
                                       (175, -8, "inout"), (200, 0, "inout"), (280, 0)])
    tl.track("Main/RightArm", "rotation", [(100, -10), (130, -150, "out"), (150, -125, "inout"),
                                           (170, -160, "inout"), (190, -125, "inout"),
                                           (210, -150, "inout"), (250, -10, "inout"),
                                           (280, -10)])
    ctx.scene("CollectSk1.csb", "CollectSk1", [main], tl, size=MUM_SIZE)


# ---------------------------------------------------------------- sleeping piggy

def sleeping_piggy(ctx):
    kids = [csb.sprite("Piggy", "level1/piggySleep.png", position=(75, 50)),
            csb.sprite("Z1", "level1/z.png", position=(40, 110), opacity=0, z=1),
            csb.sprite("Z2", "level1/z.png", position=(28, 130), scale=0.7, opacity=0, z=1)]
    tl = csb.Timeline()
    # SleepAni: slow breathing and two z's floating up (2 s, looped).
    tl.animation("SleepAni", 0, 120)
    tl.track("Piggy", "scale", [(0, 1), (60, (1.04, 1.06), "inout"), (120, 1, "inout")])
    tl.track("Z1", "position", [(0, (40, 100)), (60, (20, 150), "out"), (120, (20, 150))])
    tl.track("Z1", "opacity", [(0, 0), (15, 255), (50, 255), (62, 0), (120, 0)])
    tl.track("Z2", "position", [(0, (30, 110)), (50, (30, 110)), (110, (6, 170), "out"),
                                (120, (6, 170))])
    tl.track("Z2", "opacity", [(0, 0), (50, 0), (65, 255), (100, 255), (115, 0), (120, 0)])
    ctx.scene("CollectSleepingAni.csb", "CollectSleepingAni", kids, tl, size=(150, 160))


# ---------------------------------------------------------------- money stage

def stage_background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (255, 228, 240), (255, 244, 222)), 0, 0)
    r = art.rng(11)
    for _ in range(40):
        x, y = r.uniform(10, W - 10), r.uniform(90, 560)
        c.circle(x, y, r.uniform(6, 14), art.lighter(art.PINK, 0.6), None)
    # the tray the coins and stickers lie on
    top = H - 320
    c.rrect((16, top, W - 16, H - 130), 30, (214, 160, 112), art.OUTLINE, 5)
    c.rrect((34, top + 16, W - 34, H - 148), 22, (236, 196, 150), None)
    # the table top the piggy bank stands on
    c.rrect((70, H - 400, W - 70, H - 364), 16, (196, 140, 100), art.OUTLINE, 4)
    return c.image()


def money_stage(ctx):
    ctx.picture("level1/stageBg.png", stage_background())
    piggy_at = (330, 510)
    kids = [csb.sprite("StageBg", "level1/stageBg.png", position=(W / 2, H / 2), z=-1),
            csb.sprite("BigPiggy", "level1/piggyBig.png", position=piggy_at),
            csb.sprite("DropCoin", "level1/coin.png", position=(SLOT[0], 720), visible=False,
                       z=3)]
    for i, (kind, spot) in enumerate(zip(STICKERS, STICKER_SPOTS), start=1):
        kids.append(csb.sprite(f"Shadow{i}", f"level1/{kind}Shadow.png", position=spot,
                               visible=False, z=1))
        kids.append(csb.sprite(f"Applied{i}", f"level1/{kind}.png", position=spot,
                               visible=False, z=2))
    for i, ((_, home), pic) in enumerate(zip(MONEY, MONEY_PICTURES), start=1):
        kids.append(csb.sprite(f"item{i}", pic, position=home, z=4))
    for i, ((_, home), kind) in enumerate(zip(DECOR, STICKERS), start=1):
        kids.append(csb.sprite(f"DecoItem{i}", f"level1/{kind}.png", position=home,
                               visible=False, z=4))

    tl = csb.Timeline()
    last = 960
    coin_vis = [(0, False)]
    for n, (rest, home) in enumerate(MONEY, start=1):
        b = rest - 40
        # moneyAni n: the coin bobs to say "pick me" (looped); its rest
        # frame is the calm middle of the bob.
        tl.animation(f"moneyAni{n}", b, b + 60)
        tl.track(f"item{n}", "scale", [(b, 1), (b + 20, 1.15, "inout"), (b + 40, 1, "inout"),
                                       (b + 50, 1.08, "inout"), (b + 60, 1, "inout")])
        tl.track(f"item{n}", "rotation", [(b, 0), (b + 10, -8), (b + 30, 8), (b + 40, 0),
                                          (b + 60, 0)])
        # MoneyDrop n: it slides into the slot and the piggy bank hops.
        d0, d1 = b + 62, b + 88
        tl.animation(f"MoneyDrop{n}", d0, d1)
        tl.track("DropCoin", "position", [(d0, (SLOT[0], 700)), (d1 - 6, (SLOT[0], SLOT[1]), "in"),
                                          (d1, (SLOT[0], SLOT[1]))])
        tl.track("DropCoin", "scale", [(d0, 1), (d1 - 6, 0.5, "in"), (d1, 0.5)])
        tl.track("DropCoin", "picture", [(d0, MONEY_PICTURES[n - 1])])
        coin_vis += [(d0, True), (d1 - 4, False)]
        tl.track("BigPiggy", "scale", [(d0, 1), (d1 - 8, 1), (d1 - 3, (1.05, 0.95)),
                                       (d1, 1, "out")])
        # dropped coins stay gone for the rest of the story
        tl.track(f"item{n}", "visible", [(0, True), (d0, False), (last, False)])
    tl.track("DropCoin", "visible", coin_vis + [(last, False)])

    # DecoItemComing: the stickers pop up onto the tray (1 s).
    tl.animation("DecoItemComing", 450, 510)
    for i, (_, home) in enumerate(DECOR, start=1):
        f = 450 + (i - 1) * 8
        keys = [(450, (home[0], -60)), (f + 30, home, "out"), (510, home)]
        if f > 450:
            keys.insert(1, (f, (home[0], -60)))
        tl.track(f"DecoItem{i}", "position", keys)
    for i, ((rest, home), spot) in enumerate(zip(DECOR, STICKER_SPOTS), start=1):
        tl.animation(f"DecoItemAni{i}", rest - 20, rest + 20)
        tl.track(f"DecoItem{i}", "scale", [(rest - 20, 1), (rest - 10, 1.15, "inout"),
                                           (rest, 1, "inout"), (rest + 10, 1.15, "inout"),
                                           (rest + 20, 1, "inout")])
        # DecoItemDrop i: the sticker pops onto the piggy bank and stays.
        d0, d1 = rest + 25, rest + 60
        tl.animation(f"DecoItemDrop{i}", d0, d1)
        tl.track(f"Applied{i}", "scale", [(d0, 0.2), (d0 + 14, 1.3, "out"), (d1 - 8, 1, "inout"),
                                          (d1, 1)])
        tl.track(f"Applied{i}", "visible", [(0, False), (d0, True), (last, True)])
        tl.track(f"DecoItem{i}", "visible", [(0, False), (450, True), (d0, False),
                                             (last, False)])
        tl.track("BigPiggy", "rotation", [(d0, 0), (d0 + 10, -4, "inout"), (d0 + 20, 4, "inout"),
                                          (d1, 0, "inout")])
    # RemoveItem: the close-up fades away (4/3 s).
    tl.animation("RemoveItem", 880, last)
    tl.track("", "opacity", [(880, 255), (940, 0, "in"), (last, 0)])
    tl.track("", "visible", [(880, True), (last, False)])
    ctx.scene("CollectMoneyDropping.csb", "CollectMoneyDropping", kids, tl)


# ---------------------------------------------------------------- the room

def room_background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (255, 236, 214), (255, 214, 200)), 0, 0)
    # stripes on the wall
    for x in range(0, W, 64):
        c.rect((x, 0, x + 30, H - 180), art.lighter((255, 214, 200), 0.3))
    # window
    c.rrect((70, 120, 290, 360), 20, (200, 234, 255), art.OUTLINE, 6)
    c.line([(180, 124), (180, 356)], art.OUTLINE, 5)
    c.line([(74, 240), (286, 240)], art.OUTLINE, 5)
    c.circle(240, 180, 26, art.SUN, None)
    # shelf on the wall (the piggy bank's place at the end)
    sx, sy = flip((SHELF_AT[0], SHELF_AT[1]))
    c.rrect((sx - 110, sy, sx + 110, sy + 18), 6, (196, 140, 100), art.OUTLINE, 4)
    for bx in (sx - 80, sx + 80):
        c.polygon([(bx - 8, sy + 16), (bx + 8, sy + 16), (bx, sy + 44)], (176, 120, 84),
                  art.OUTLINE, 3)
    # floor
    c.rect((0, H - 180, W, H), (214, 170, 130))
    c.line([(0, H - 180), (W, H - 180)], art.OUTLINE, 5)
    for y in range(H - 150, H, 40):
        c.line([(0, y), (W, y)], (196, 150, 112), 3)
    # the table on the right: top at y = 400, legs to the floor
    tx0, tx1, top = 370, 634, H - 400
    for lx in (tx0 + 20, tx1 - 44):
        c.rrect((lx, top + 20, lx + 24, H - 176), 6, (176, 120, 84), art.OUTLINE, 4)
    c.rrect((tx0, top - 4, tx1, top + 26), 10, (206, 150, 106), art.OUTLINE, 5)
    # a plant by the window
    c.rrect((300, H - 250, 350, H - 178), 10, art.ORANGE, art.OUTLINE, 4)
    for dx, dy in ((-18, -40), (0, -60), (18, -42)):
        c.ellipse((325 + dx - 14, H - 250 + dy - 24, 325 + dx + 14, H - 250 + dy + 24),
                  art.GREEN, art.OUTLINE, 3)
    return c.image()


def room(ctx):
    ctx.picture("level1/room.png", room_background())
    kids = [
        csb.sprite("Bg", "level1/room.png", position=(W / 2, H / 2), z=-1),
        csb.file_node("SleepBg", "CollectSleepingAni.csb", position=PIGGY_SLEEP_AT,
                      anchor=(0.5, 0), z=1),
        csb.sprite("ShelfPiggy", "level1/piggyShelf.png", position=(320, 480), anchor=(0.5, 0),
                   visible=False, z=1),
        csb.file_node("Sk1", "CollectSk1.csb", position=MUM_AT, anchor=(0.5, 0), z=2),
        csb.file_node("Sk2", "CollectSk2.csb", position=GIRL_OFF, anchor=(0.5, 0), z=3),
        csb.node("DummyItem", position=MONEY_SPOT, anchor=(0.5, 0.5), size=(90, 90), z=4),
        csb.file_node("MoneyDropBg", "CollectMoneyDropping.csb", position=(0, 0), anchor=(0, 0),
                      visible=False, z=6),
        # The girl and her mother stand over every spot the hand taps: it
        # comes from below.
        kit.hand_pointer(kit.hand_for((GIRL_FLOOR[0], GIRL_FLOOR[1] + 110)), visible=False,
                         turn=kit.FROM_BELOW_RIGHT),
    ]
    # The tracks follow the story in frame order, so any frame shows the
    # room as it is at that moment (the girl stays on the table, the piggy
    # bank stays in her arms).
    tl = csb.Timeline()
    story_end = 460
    # GirlCome: she walks in from the right (4/3 s).
    tl.animation("GirlCome", 0, 80)
    # GirlMoveOnpaigy: she climbs onto the table next to the piggy bank (2 s).
    tl.animation("GirlMoveOnpaigy", 90, 210)
    tl.track("Sk2", "position", [(0, GIRL_OFF), (76, GIRL_FLOOR, "out"), (90, GIRL_FLOOR),
                                 (130, (430, 300), "out"), (160, (480, 470), "out"),
                                 (190, GIRL_TABLE, "in"), (story_end, GIRL_TABLE)])
    # PaigyMoveOnGirl: the piggy bank hops into her arms (1 s).
    tl.animation("PaigyMoveOnGirl", 220, 280)
    tl.track("SleepBg", "position", [(0, PIGGY_SLEEP_AT), (220, PIGGY_SLEEP_AT),
                                     (250, (520, 560), "out"), (275, (413, 520), "in"),
                                     (story_end, (413, 520))])
    tl.track("SleepBg", "scale", [(0, 1), (220, 1), (275, 0.55, "in"), (story_end, 0.55)])
    tl.track("SleepBg", "visible", [(0, True), (276, False), (story_end, False)])
    # MoneyBgComing: the close-up of the piggy bank slides up (4/3 s). After
    # it the money timeline owns the close-up (it takes it away itself).
    tl.animation("MoneyBgComing", 290, 370)
    tl.track("MoneyDropBg", "visible", [(0, False), (290, True), (370, True)])
    tl.track("MoneyDropBg", "position", [(0, (0, -H)), (290, (0, -H)), (360, (0, 0), "out"),
                                         (370, (0, 0))])
    tl.track("MoneyDropBg", "opacity", [(0, 0), (290, 0), (330, 255), (370, 255)])
    # The close-up hides the room: the girl and her mum wait unseen behind it
    # (their faces are not under the close-up's hints).
    for who in ("Sk1", "Sk2"):
        tl.track(who, "visible", [(0, True), (369, True), (370, False), (379, False),
                                  (380, True), (story_end, True)])
    # PaigyMoveOnShelve: the decorated piggy bank flies up onto the shelf.
    tl.animation("PaigyMoveOnShelve", 380, story_end)
    tl.track("ShelfPiggy", "visible", [(0, False), (380, True), (story_end, True)])
    tl.track("ShelfPiggy", "position", [(380, (320, 420)), (450, SHELF_AT, "inout"),
                                        (story_end, SHELF_AT)])
    tl.track("ShelfPiggy", "scale", [(380, 2.2), (450, 1, "inout"), (story_end, 1)])
    ctx.scene("CollectMoneyScene1.csb", "CollectMoneyScene1", kids, tl)
    for tl_file, path in (("CollectSk2.csb", "Sk2"), ("CollectSk1.csb", "Sk1"),
                          ("CollectSleepingAni.csb", "SleepBg"),
                          ("CollectMoneyDropping.csb", "MoneyDropBg"),
                          (kit.HAND_TIMELINE, "HandPointer")):
        ctx.run_on(tl_file, "CollectMoneyScene1.csb", path)


# ---------------------------------------------------------------- popups

POP_SIZE = (580, 230)
POP1_AT = (320, 700)
POP2_AT = (320, 640)
POP_OFF = (320, 1220)


def bubble(text, border):
    return kit.speech_bubble(text, border, POP_SIZE)


face_picture = kit.popup_face


def popups(ctx):
    for n in range(1, 5):
        border = art.PINK if n < 4 else art.SKY
        ctx.picture(f"level1/line{n}.png", bubble(LINES[n], border))
    for who, hair in (("girl", art.HAIR_BROWN), ("caller", art.HAIR_DARK)):
        ctx.picture(f"level1/{who}Face.png", face_picture(hair, False))
        ctx.picture(f"level1/{who}FaceTalk.png", face_picture(hair, True))
    w, h = POP_SIZE

    def pop_kids(line, who):
        return [csb.sprite("Text", f"level1/line{line}.png", position=(w / 2, h / 2)),
                csb.sprite("Face", f"level1/{who}Face.png", position=(84, h / 2 + 4), z=1)]

    def lips(tl, who, start, end):
        keys = []
        for k, f in enumerate(range(start, end, 8)):
            keys.append((f, f"level1/{who}FaceTalk.png" if k % 2 == 0 else f"level1/{who}Face.png"))
        keys.append((end, f"level1/{who}Face.png"))
        tl.track("Face", "picture", keys)

    # Popup 1, the girl: three lines, each with its talking mouth; the text
    # changes to the next line between them.
    tl = csb.Timeline()
    for name, a, b, line in (("lipAni1", 0, 60, 1), ("lipAni2", 90, 150, 2),
                             ("lipAni3", 200, 260, 3)):
        tl.animation(name, a, b)
        lips(tl, "girl", a, b)
        tl.track("Text", "picture", [(a, f"level1/line{line}.png"), (b, f"level1/line{line}.png")])
    for name, a, b, old, new in (("ChangeText1", 65, 85, 1, 2), ("ChangeText2", 155, 175, 2, 3)):
        tl.animation(name, a, b)
        tl.track("Text", "picture", [(a, f"level1/line{old}.png"), (a + 10, f"level1/line{new}.png"),
                                     (b, f"level1/line{new}.png")])
        tl.track("Text", "scale", [(a, 1), (a + 10, (1, 0.05), "in"), (b, 1, "out")])
    ctx.scene("CollectMoneyPopUp1.csb", "CollectMoneyPopUp1", pop_kids(1, "girl"), tl,
              size=POP_SIZE)

    # Popup 2, the customer on the phone (2.5 s of talking, looped).
    tl = csb.Timeline()
    tl.animation("lipAni1", 0, 150)
    lips(tl, "caller", 0, 150)
    ctx.scene("CollectMoneyPopUp2.csb", "CollectMoneyPopUp2", pop_kids(4, "caller"), tl,
              size=POP_SIZE)

    kids = [csb.file_node("Pop1", "CollectMoneyPopUp1.csb", position=POP_OFF, anchor=(0.5, 0.5)),
            csb.file_node("Pop2", "CollectMoneyPopUp2.csb", position=POP_OFF, anchor=(0.5, 0.5))]
    tl = csb.Timeline()
    for n, at, come, out in ((1, POP1_AT, (0, 50), (60, 100)), (2, POP2_AT, (110, 160),
                                                               (170, 210))):
        a, b = come
        tl.animation(f"popcome{n}", a, b)
        tl.track(f"Pop{n}", "position", [(a, POP_OFF), (b - 14, (at[0], at[1] - 20), "out"),
                                         (b, at, "inout")])
        tl.track(f"Pop{n}", "scale", [(a, 0.6), (b - 14, 1.04, "out"), (b, 1, "inout")])
        a, b = out
        tl.animation(f"PopUpOut{n}", a, b)
        tl.track(f"Pop{n}", "position", [(a, at), (b - 4, POP_OFF, "in"), (b, POP_OFF)])
        tl.track(f"Pop{n}", "scale", [(a, 1), (b - 4, 0.6, "in"), (b, 0.6)])
    ctx.scene("CollectMoneyPopUpBg.csb", "CollectMoneyPopUpBg", kids, tl)
    ctx.run_on("CollectMoneyPopUp1.csb", "CollectMoneyPopUpBg.csb", "Pop1")
    ctx.run_on("CollectMoneyPopUp2.csb", "CollectMoneyPopUpBg.csb", "Pop2")


# ---------------------------------------------------------------- sounds

def speak(ctx, text, pitch=0, speed=None):
    return snd.line(text, ctx.tmp, pitch, speed)


jingle = snd.jingle


def sounds(ctx):
    ctx.sound("collectstart.mp3", jingle(("C5", "E5", "G5", "C6", "G5", "C6"), 0.16, 1.0))
    ctx.sound("collect-money/1.mp3", speak(ctx, LINES[1], 200))
    ctx.sound("collect-money/2.mp3", speak(ctx, LINES[2], 200))
    ctx.sound("collect-money/3.mp3", speak(ctx, LINES[3], 200, speed=165))
    ctx.sound("collect-money/4.mp3", speak(ctx, LINES[4], -100, speed=160))
    boing = snd.tone(220, 0.5, ((1, 1), (2, 0.2)), attack=0.003, decay=5, glide_to=660,
                     vibrato=0.03)
    ctx.sound("girl-jump-on-table.mp3", snd.normalize(boing, 0.7))
    oink = snd.tone(150, 0.35, ((1, 1), (2, 0.6), (3, 0.4), (5, 0.2)), attack=0.01, decay=5,
                    glide_to=110)
    find = snd.silence(0.1)
    snd.mix(find, oink, 0.0, 0.6)
    snd.mix(find, jingle(("G5", "C6")), 0.35, 0.6)
    ctx.sound("piggy-bag-find.mp3", snd.normalize(find, 0.75))
    ctx.sound("girl-pick-piggy.mp3", snd.normalize(
        snd.tone(500, 0.16, ((1, 1), (2, 0.3)), attack=0.002, decay=20, glide_to=1000), 0.7))
    zoom = snd.lowpass(snd.noise(0.8, seed=21, attack=0.5, decay=4), 400, 5000)
    zoom = snd.normalize(zoom, 0.5)
    snd.mix(zoom, snd.tone(300, 0.8, attack=0.4, decay=2, glide_to=900), 0, 0.3)
    ctx.sound("zoom-in-screen-for-collect-money.mp3", snd.normalize(zoom, 0.7))
    clink = snd.silence(0.05)
    for at, f in ((0.0, 2600), (0.07, 3300), (0.16, 2900)):
        snd.mix(clink, snd.tone(f, 0.3, ((1, 1), (2.4, 0.3)), attack=0.001, decay=18), at, 0.4)
    ctx.sound("money-insert.mp3", snd.normalize(clink, 0.7))
    for n, text in ((1, "Yay!"), (2, "Great!"), (3, "One more!")):
        ctx.sound(f"inserting-money{n}.mp3", speak(ctx, text, 250))
    ctx.sound("decoration-apply.mp3", jingle(("E6", "G6", "B6", "E7"), 0.06, 0.5))
    for n, text in ((1, "So pretty!"), (2, "Lovely!"), (3, "Beautiful!")):
        ctx.sound(f"decorating{n}.mp3", speak(ctx, text, 250))
