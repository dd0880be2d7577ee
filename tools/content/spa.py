"""What the hand spa (level 4) and the foot spa (level 6) share: the seated
girl, the spoken popup, the nail cutter and nail filler with their close-up
tray, and the spa sounds both levels play.

The nail tray is a close-up panel of four nails. Its timeline is the story
of the two tools in frame order, with the rest frames the game holds when a
pass starts: 80 (cutter pass 1), 320 (cutter pass 2), 610 (filler pass 1),
840 (filler pass 2). Holding any of them shows the nails as they are at that
moment: a cut nail stays short, a filed nail keeps its shine. The cutter
stays parked at the side while the filler works, so it can be tapped again;
at the end of the second filing the panel and both tools leave.
"""

import math

from PIL import Image, ImageChops, ImageDraw

import art
import csb
import kit
import sound as snd
from art import Canvas
from screens.common import GLOW_TEX, burst

W, H = 640, 960

# ---------------------------------------------------------------- the girl

GIRL_SIZE = (320, 400)


def girl_pictures(ctx, prefix, dress):
    c = Canvas(300, 260)  # torso with shoulders; anchor (0.5, 0)
    c.polygon([(70, 40), (230, 40), (292, 258), (8, 258)], dress, art.OUTLINE, 5)
    c.ellipse((10, 20, 110, 110), dress, art.OUTLINE, 5)
    c.ellipse((190, 20, 290, 110), dress, art.OUTLINE, 5)
    c.rect((40, 46, 260, 120), dress)
    c.rrect((120, 26, 180, 60), 12, art.SKIN, None)
    for x in (90, 150, 210):
        art.heart(c, x, 180, 14, art.WHITE, None)
    ctx.picture(f"{prefix}/girl_body.png", c.image())
    c = Canvas(210, 210)  # head with a towel turban; anchor (0.5, 0.5)
    c.circle(105, 118, 78, art.SKIN)
    c.pieslice((22, 30, 188, 190), 180, 360, art.HAIR_BROWN)
    c.ellipse((20, 4, 190, 92), art.WHITE, art.OUTLINE, 5)
    c.ellipse((64, -6, 146, 50), art.lighter(art.SKY, 0.6), art.OUTLINE, 4)
    art.face(c, 105, 138, 64, lashes=True)
    ctx.picture(f"{prefix}/girl_head.png", c.image())


def girl_scene(ctx, file_name, prefix, head_ani=False):
    """The girl seated behind the table: "Breath" (1 s) and, for the foot
    spa, "HeadAni" (a happy sway of the head, 1.5 s)."""
    kids = [csb.node("Main", position=(GIRL_SIZE[0] / 2, 0), children=[
        csb.sprite("Body", f"{prefix}/girl_body.png", position=(0, 0), anchor=(0.5, 0)),
        csb.sprite("Head", f"{prefix}/girl_head.png", position=(0, 300), z=1,
                   children=[kit.face_mark((210, 210), (105, 138), 64)])])]
    tl = csb.Timeline()
    tl.animation("Breath", 0, 60)
    tl.track("Main/Body", "scale", [(0, 1), (30, (1.02, 1.03), "inout"), (60, 1, "inout")])
    tl.track("Main/Head", "position", [(0, (0, 300)), (30, (0, 306), "inout"),
                                       (60, (0, 300), "inout")])
    if head_ani:
        tl.animation("HeadAni", 70, 160)
        tl.track("Main/Head", "rotation", [(70, 0), (92, -10, "inout"), (115, 8, "inout"),
                                           (138, -6, "inout"), (160, 0, "inout")])
    ctx.scene(file_name, file_name[:-4], kids, tl, size=GIRL_SIZE)


# ---------------------------------------------------------------- the popup

POP_SIZE = (580, 230)
POP_AT = (320, 700)
POP_OFF = (320, 1220)


def bubble(text, border):
    return kit.speech_bubble(text, border, POP_SIZE, font=32)


def face_picture(mouth_open):
    return kit.popup_face(art.HAIR_BROWN, mouth_open)


def popups(ctx, prefix, pic_prefix, line1, line2):
    """"<prefix>PopUpBg.csb" with "Pop1" and "Pop2" ("<prefix>PopUp1.csb",
    "<prefix>PopUp2.csb"). Popup 1 talks in "lipAni1" (0-60; frame 60 is the
    closed mouth the game holds afterwards)."""
    w, h = POP_SIZE
    ctx.picture(f"{pic_prefix}/line1.png", bubble(line1, art.PINK))
    ctx.picture(f"{pic_prefix}/line2.png", bubble(line2, art.LILAC))
    ctx.picture(f"{pic_prefix}/face.png", face_picture(False))
    ctx.picture(f"{pic_prefix}/faceTalk.png", face_picture(True))
    for n in (1, 2):
        kids = [csb.sprite("Text", f"{pic_prefix}/line{n}.png", position=(w / 2, h / 2)),
                csb.sprite("Face", f"{pic_prefix}/face.png", position=(84, h / 2 + 4), z=1)]
        tl = csb.Timeline()
        tl.animation("lipAni1", 0, 60)
        keys = [(f, f"{pic_prefix}/faceTalk.png" if k % 2 == 0 else f"{pic_prefix}/face.png")
                for k, f in enumerate(range(0, 60, 8))]
        tl.track("Face", "picture", keys + [(60, f"{pic_prefix}/face.png")])
        ctx.scene(f"{prefix}PopUp{n}.csb", f"{prefix}PopUp{n}", kids, tl, size=POP_SIZE)
    kids = [csb.file_node(f"Pop{n}", f"{prefix}PopUp{n}.csb", position=POP_OFF,
                          anchor=(0.5, 0.5)) for n in (1, 2)]
    tl = csb.Timeline()
    for n, come, out in ((1, (0, 50), (60, 100)), (2, (110, 160), (170, 210))):
        a, b = come
        tl.animation(f"popcome{n}", a, b)
        tl.track(f"Pop{n}", "position", [(a, POP_OFF), (b - 14, (POP_AT[0], POP_AT[1] - 20), "out"),
                                         (b, POP_AT, "inout")])
        tl.track(f"Pop{n}", "scale", [(a, 0.6), (b - 14, 1.04, "out"), (b, 1, "inout")])
        a, b = out
        tl.animation(f"PopUpOut{n}", a, b)
        tl.track(f"Pop{n}", "position", [(a, POP_AT), (b - 4, POP_OFF, "in"), (b, POP_OFF)])
        tl.track(f"Pop{n}", "scale", [(a, 1), (b - 4, 0.6, "in"), (b, 0.6)])
    ctx.scene(f"{prefix}PopUpBg.csb", f"{prefix}PopUpBg", kids, tl)
    for n in (1, 2):
        ctx.run_on(f"{prefix}PopUp{n}.csb", f"{prefix}PopUpBg.csb", f"Pop{n}")


# ---------------------------------------------------------------- nail tools

CUTTER_SIZE = (110, 150)
FILLER_SIZE = (70, 170)


def tool_pictures(ctx):
    c = Canvas(60, 120)  # one blade and handle of the cutter; anchor (0.5, 0.85)
    c.rrect((14, 40, 46, 118), 14, art.ROSE, art.OUTLINE, 4)
    c.polygon([(20, 44), (40, 44), (34, 2), (26, 2)], art.GREY, art.OUTLINE, 4)
    ctx.picture("spa/cutterHalf.png", c.image())
    c = Canvas(24, 24)
    c.circle(12, 12, 9, art.SUN, art.OUTLINE, 3)
    ctx.picture("spa/cutterPin.png", c.image())
    c = Canvas(60, 170)  # the nail file
    c.rrect((14, 4, 46, 120), 12, art.LILAC, art.OUTLINE, 4)
    for y in range(14, 112, 12):
        c.line([(20, y), (40, y + 6)], art.darker(art.LILAC, 0.25), 2)
    c.rrect((10, 112, 50, 166), 14, art.PURPLE, art.OUTLINE, 4)
    ctx.picture("spa/filler.png", c.image())
    ctx.picture("spa/sparkle.png", sparkle(34))


def sparkle(d):
    c = Canvas(d, d)
    c.star(d / 2, d / 2, d / 2 - 2, art.WHITE, art.lighter(art.SKY, 0.2), 2, points=4,
           inner=0.3)
    return c.image()


def tools(ctx):
    """"SpaNailCutter.csb" ("NailCutterAni": the blades snip, 2/3 s) and
    "SpaNailFiller.csb" ("NailFillerAni": the file rubs to and fro, 2/3 s)."""
    tool_pictures(ctx)
    w, h = CUTTER_SIZE
    kids = [csb.node("Blades", position=(w / 2, 0), children=[
        csb.sprite("BladeL", "spa/cutterHalf.png", position=(0, 80), anchor=(0.5, 0.62),
                   rotation=-10),
        csb.sprite("BladeR", "spa/cutterHalf.png", position=(0, 80), anchor=(0.5, 0.62),
                   rotation=10),
        csb.sprite("Pin", "spa/cutterPin.png", position=(0, 80), z=1)])]
    tl = csb.Timeline()
    tl.animation("NailCutterAni", 0, 40)
    tl.track("Blades/BladeL", "rotation", [(0, -10), (10, 8, "in"), (20, -10, "out"),
                                           (30, 8, "in"), (40, -10, "out")])
    tl.track("Blades/BladeR", "rotation", [(0, 10), (10, -8, "in"), (20, 10, "out"),
                                           (30, -8, "in"), (40, 10, "out")])
    ctx.scene("SpaNailCutter.csb", "SpaNailCutter", kids, tl, size=CUTTER_SIZE)
    w, h = FILLER_SIZE
    kids = [csb.sprite("File", "spa/filler.png", position=(w / 2, h / 2)),
            csb.sprite("Glint", "spa/sparkle.png", position=(w / 2, 20), opacity=0, z=1)]
    tl = csb.Timeline()
    tl.animation("NailFillerAni", 0, 40)
    tl.track("File", "position", [(0, (w / 2, h / 2)), (10, (w / 2 - 12, h / 2 + 6), "inout"),
                                  (20, (w / 2 + 12, h / 2 - 6), "inout"),
                                  (30, (w / 2 - 12, h / 2 + 6), "inout"),
                                  (40, (w / 2, h / 2), "inout")])
    tl.track("Glint", "opacity", [(0, 0), (10, 255), (20, 0), (30, 255), (40, 0)])
    ctx.scene("SpaNailFiller.csb", "SpaNailFiller", kids, tl, size=FILLER_SIZE)


# The nail tray: its frames (the game's rest frames are 80, 320, 610, 840).
CUTTER_COMING = (0, 60)
CUTTER_ANI1 = (62, 98)
CUTTER_WORK1 = (100, 280)
CUTTER_ANI2 = (300, 336)
CUTTER_WORK2 = (340, 520)
FILLER_COMING = (530, 590)
FILLER_ANI1 = (592, 628)
FILLER_WORK1 = (630, 800)
FILLER_ANI2 = (810, 850)
FILLER_WORK2 = (860, 1040)
TRAY_END = 1040

PANEL_AT = (320, 600)
PANEL_OFF = (320, 1300)
PANEL_SIZE = (600, 330)
TOOL_REST = (560, 560)
CUTTER_PARK = (80, 560)
NAIL_XS = (170, 270, 370, 470)
NAIL_TIP_Y = 530
SHINE_DY = 30


def nail_panel(fill_top, finger, nail, toes=False):
    """The close-up: four fingers reaching down, or the front of a foot with
    four toes (the big one first), their nails at the bottom; the long tips
    and the shine are separate pictures."""
    w, h = PANEL_SIZE
    c = Canvas(w, h)
    c.rrect((6, 6, w - 6, h - 6), 40, fill_top, art.OUTLINE, 6)
    c.rrect((22, 22, w - 22, h - 22), 30, art.lighter(fill_top, 0.5), None)
    xs = [x - (PANEL_AT[0] - w / 2) for x in NAIL_XS]
    if not toes:
        for px in xs:
            c.rrect((px - 38, 10, px + 38, 250), 34, finger, art.OUTLINE, 5)
            c.rrect((px - 26, 170, px + 26, 240), 20, nail, art.OUTLINE, 4)
        return c.image()
    # Short round toes under the ball of the foot, the big one first, each
    # nail wide and low; the foot's edge curves over the toes' roots and
    # the foot goes on past the top of the close-up.
    f = Canvas(w, h)
    halves = (48, 40, 36, 32)
    fx0, fx1, fy0, fy1 = xs[0] - 90, xs[-1] + 80, -150, 150
    fcx, fcy, fa, fb = (fx0 + fx1) / 2, (fy0 + fy1) / 2, (fx1 - fx0) / 2, (fy1 - fy0) / 2
    edge = [fcy + fb * math.sqrt(max(0.0, 1 - ((px - fcx) / fa) ** 2)) for px in xs]
    def toe(px, half, e, inset, outline):
        root, tip = half - 9 - inset, half - inset
        f.rrect((px - root, e - 40, px + root, 230), root, finger, outline, 5)
        f.ellipse((px - tip, 254 - inset - tip * 2.6, px + tip, 254 - inset), finger, outline, 5)

    for px, half, e in zip(xs, halves, edge):
        toe(px, half, e, 0, art.OUTLINE)
    f.ellipse((fx0, fy0, fx1, fy1), finger, art.OUTLINE, 5)
    for px, half, e in zip(xs, halves, edge):
        toe(px, half, e, 5, None)
    for i, (px, half) in enumerate(zip(xs, halves)):
        nh = half - 13
        f.rrect((px - nh, 186 - (8 if i == 0 else 0), px + nh, 242), nh * 0.8, nail,
                art.OUTLINE, 4)
    window = Image.new("L", f.im.size, 0)
    ImageDraw.Draw(window).rounded_rectangle(
        [22 * art.SS, 22 * art.SS, (w - 22) * art.SS, (h - 22) * art.SS], radius=30 * art.SS,
        fill=255)
    f.im.putalpha(ImageChops.multiply(f.im.getchannel("A"), window))
    c.compose(f)
    return c.image()


def tray(ctx, file_name, panel_picture, tip_picture):
    """The nail tool tray scene; the cutter and filler run their own files."""
    c = Canvas(48, 48)
    c.star(24, 24, 22, art.SUN, art.OUTLINE, 2, points=4, inner=0.35)
    ctx.picture("spa/shine.png", c.image())
    ctx.picture(f"{panel_picture[:-4]}Tip.png", tip_picture)
    # Everything rests where it is seen; "NailCutterComing" brings it in.
    kids = [csb.sprite("Panel", panel_picture, position=PANEL_AT, z=0)]
    tip = f"{panel_picture[:-4]}Tip.png"
    for i, x in enumerate(NAIL_XS, start=1):
        kids.append(csb.sprite(f"Tip{i}", tip, position=(x, NAIL_TIP_Y),
                               anchor=(0.5, 1), z=1))
        kids.append(csb.sprite(f"Shine{i}", "spa/shine.png",
                               position=(x + 10, NAIL_TIP_Y + SHINE_DY),
                               visible=False, z=2))
    kids.append(csb.file_node("NailCutter", "SpaNailCutter.csb", position=TOOL_REST,
                              anchor=(0.5, 0.5),
                              z=4))
    kids.append(csb.file_node("NailFiller", "SpaNailFiller.csb", position=(760, TOOL_REST[1]),
                              anchor=(0.5, 0.5), z=4))
    tl = csb.Timeline()
    for name, (a, b) in (("NailCutterComing", CUTTER_COMING), ("NailCutterAni1", CUTTER_ANI1),
                         ("NailCutterWorking1", CUTTER_WORK1), ("NailCutterAni2", CUTTER_ANI2),
                         ("NailCutterWorking2", CUTTER_WORK2),
                         ("NailFillerComing", FILLER_COMING), ("NailFillerAni1", FILLER_ANI1),
                         ("NailFillerWorking1", FILLER_WORK1), ("NailFillerAni2", FILLER_ANI2),
                         ("NailFillerWorking2", FILLER_WORK2)):
        tl.animation(name, a, b)
    dy = PANEL_OFF[1] - PANEL_AT[1]
    out0 = TRAY_END - 30
    # The panel slides down into view and stays until the filing is done.
    a, b = CUTTER_COMING
    tl.track("Panel", "position", [(a, PANEL_OFF), (b - 8, (PANEL_AT[0], PANEL_AT[1] - 14), "out"),
                                   (b, PANEL_AT, "inout")])
    tl.track("Panel", "position", [(out0, PANEL_AT), (TRAY_END, PANEL_OFF, "in")])
    for i, x in enumerate(NAIL_XS, start=1):
        for part, y in ((f"Tip{i}", NAIL_TIP_Y), (f"Shine{i}", NAIL_TIP_Y + SHINE_DY)):
            px = x + (10 if part.startswith("Shine") else 0)
            tl.track(part, "position", [(a, (px, y + dy)),
                                        (b - 8, (px, y - 14), "out"), (b, (px, y), "inout")])
            tl.track(part, "position", [(out0, (px, y)), (TRAY_END, (px, y + dy), "in")])
    # Cutting: pass 1 takes nails 1 and 2, pass 2 nails 3 and 4; a tip
    # stays gone once cut.
    snips = {}
    for (w0, w1), nails in ((CUTTER_WORK1, (1, 2)), (CUTTER_WORK2, (3, 4))):
        keys = [(w0, TOOL_REST)]
        f = w0 + 20
        for n in nails:
            at = (NAIL_XS[n - 1], NAIL_TIP_Y - 10)
            keys += [(f + 10, at, "inout"), (f + 60, at)]
            snips[n] = f + 40
            f += 70
        keys.append((w1, TOOL_REST, "inout"))
        tl.track("NailCutter", "position", keys)
        tl.track("NailCutter", "scale", [(w0, 1), (w1, 1)])
    for n in range(1, 5):
        tl.track(f"Tip{n}", "visible", [(0, True), (snips[n], False), (TRAY_END, False)])
    a, b = CUTTER_COMING
    tl.track("NailCutter", "position", [(a, (TOOL_REST[0], TOOL_REST[1] + dy)),
                                        (b, TOOL_REST, "out")])
    for (a, b) in (CUTTER_ANI1, CUTTER_ANI2):
        tl.track("NailCutter", "position", [(a, TOOL_REST), (b, TOOL_REST)])
        tl.track("NailCutter", "scale", [(a, 1), ((a + b) // 2, 1.12, "inout"), (b, 1, "inout")])
    # The filler comes in from the right; the cutter goes to rest at the left.
    a, b = FILLER_COMING
    tl.track("NailCutter", "position", [(a, TOOL_REST), (b, CUTTER_PARK, "inout"),
                                        (out0, CUTTER_PARK),
                                        (TRAY_END, (CUTTER_PARK[0], CUTTER_PARK[1] + dy), "in")])
    tl.track("NailFiller", "position", [(0, (760, TOOL_REST[1])), (a, (760, TOOL_REST[1])),
                                        (b, TOOL_REST, "out")])
    shines = {}
    for (w0, w1), nails in ((FILLER_WORK1, (1, 2)), (FILLER_WORK2, (3, 4))):
        keys = [(w0, TOOL_REST)]
        f = w0 + 16
        for n in nails:
            x = NAIL_XS[n - 1]
            keys.append((f + 10, (x, NAIL_TIP_Y + 10), "inout"))
            for k in range(4):
                keys.append((f + 18 + k * 10, (x + (14 if k % 2 == 0 else -14), NAIL_TIP_Y + 10)))
            shines[n] = f + 60
            f += 70
        end = w1 if (w0, w1) == FILLER_WORK1 else out0
        keys.append((end, TOOL_REST, "inout"))
        if end != w1:
            keys.append((w1, (TOOL_REST[0], TOOL_REST[1] + dy), "in"))
        tl.track("NailFiller", "position", keys)
    for (a, b) in (FILLER_ANI1, FILLER_ANI2):
        tl.track("NailFiller", "position", [(a, TOOL_REST), (b, TOOL_REST)])
        tl.track("NailFiller", "scale", [(a, 1), ((a + b) // 2, 1.12, "inout"), (b, 1, "inout")])
    for n in range(1, 5):
        tl.track(f"Shine{n}", "visible", [(0, False), (shines[n], True), (TRAY_END, True)])
    ctx.scene(file_name, file_name[:-4], kids, tl)
    ctx.run_on("SpaNailCutter.csb", file_name, "NailCutter")
    ctx.run_on("SpaNailFiller.csb", file_name, "NailFiller")


def nail_tip(nail):
    c = Canvas(54, 56)  # the long, uneven end of a nail; anchor (0.5, 1) at its root
    c.polygon([(4, 0), (50, 0), (46, 40), (34, 54), (22, 44), (10, 52), (6, 30)],
               art.lighter(nail, 0.3), art.OUTLINE, 4)
    return c.image()


# ---------------------------------------------------------------- particles

def particles(ctx):
    ctx.particles("spa/steam.plist", burst(
        texture=GLOW_TEX, count=40, life=1.6, duration=-1, speed=40, size=60, end_size=110,
        colors=((1, 1, 1), (0.9, 0.95, 1)), gravity=(0, 30), area=(60, 10), additive=False,
        spread=40))
    ctx.particles("spa/rain.plist", burst(
        texture=GLOW_TEX, count=70, life=0.8, duration=-1, speed=260, size=16, end_size=10,
        colors=((0.6, 0.85, 1), (0.5, 0.75, 1)), gravity=(0, -300), area=(50, 4), angle=270,
        spread=20, additive=False))
    ctx.particles("spa/drops.plist", burst(
        texture=GLOW_TEX, count=16, life=0.7, duration=-1, speed=120, size=20, end_size=14,
        colors=((0.7, 1, 0.8), (0.5, 0.9, 0.7)), gravity=(0, -200), area=(4, 2), angle=270,
        spread=10, additive=False))


# ---------------------------------------------------------------- sounds

def speak(ctx, text, pitch=200, speed=None):
    return snd.line(text, ctx.tmp, pitch, speed)


jingle = snd.jingle


def hiss(seconds, seed, lo, hi, peak=0.5):
    """Even noise that loops (steam, running water)."""
    n = snd.noise(seconds, seed=seed, attack=0.001, decay=0.0)
    return snd.normalize(snd.lowpass(snd.highpass(n, lo), hi), peak)


def rub(seed):
    """A soft brushing swish (about 0.4 s)."""
    s = snd.silence(0.05)
    for at, sd in ((0.0, seed), (0.2, seed + 1)):
        snd.mix(s, snd.lowpass(snd.noise(0.18, seed=sd, attack=0.06, decay=12), 1800), at)
    return snd.normalize(s, 0.6)


def snip():
    s = snd.silence(0.05)
    snd.mix(s, snd.highpass(snd.noise(0.04, seed=41, attack=0.0005, decay=90), 2500), 0.0)
    snd.mix(s, snd.tone(3200, 0.08, ((1, 1), (1.7, 0.4)), attack=0.0005, decay=60), 0.0, 0.5)
    return snd.normalize(s, 0.7)


def file_scrape():
    s = snd.silence(0.05)
    for at in (0.0, 0.22):
        snd.mix(s, snd.highpass(snd.noise(0.18, seed=43, attack=0.02, decay=10), 1200), at)
    return snd.normalize(s, 0.55)


def drip():
    s = snd.tone(900, 0.18, attack=0.002, decay=18, glide_to=1600)
    return snd.normalize(s, 0.6)


def shared_sounds(ctx):
    ctx.sound("nail-foil.mp3", file_scrape())


def water(w, h, seed, drops):
    """The water of a bowl or a tub: drops with a shine."""
    c = Canvas(w, h)
    r = art.rng(seed)
    for _ in range(drops):
        x, y = r.uniform(12, w - 12), r.uniform(14, h - 14)
        s = r.uniform(6, 12)
        c.polygon([(x, y - s * 1.6), (x + s, y), (x - s, y)], art.SKY, None)
        c.circle(x, y, s, art.SKY, art.BLUE, 2)
        c.circle(x - s * 0.3, y - s * 0.3, s * 0.3, art.WHITE, None)
    return c.image()
