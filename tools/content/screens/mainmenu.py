"""The main menu: the salon's front with the title, a waving boy, a big Play
button and a More fun button; the welcome line and the background tune."""

import art
import csb
import kit
import sound as snd
from art import Canvas

W, H = 640, 960

BOY_SIZE = (220, 400)


def build(ctx):
    boy(ctx)
    title_and_buttons(ctx)
    menu(ctx)
    ctx.sound("welcome.mp3", snd.normalize(
        snd.speak("Welcome to Lumarelle's beauty salon!", ctx.tmp), 0.8))
    ctx.sound("bg.mp3", snd.music_level(tune()), loop=True)


# ---------------------------------------------------------------- pictures

def salon_front():
    c = Canvas(W, H)
    sky = art.gradient(W, H, (150, 214, 255), (214, 240, 255))
    c.paste(sky, 0, 0)
    for x, y, s in ((90, 120, 1.0), (500, 80, 0.8), (330, 190, 0.6)):
        for dx, dy, r in ((-40, 8, 30), (0, -6, 40), (42, 8, 30), (0, 16, 30)):
            c.circle(x + dx * s, y + dy * s, r * s, art.WHITE, None)
    # the salon wall and roof line
    top = 300
    c.rect((30, top, W - 30, H - 150), art.lighter(art.PINK, 0.55))
    c.rrect((30, top, W - 30, H - 150), 8, None, art.OUTLINE, 5)
    for y in range(top + 40, H - 150, 44):
        c.line([(34, y), (W - 34, y)], art.lighter(art.PINK, 0.35), 2)
    # sign board
    c.rrect((120, top - 60, W - 120, top + 20), 24, art.LILAC, art.OUTLINE, 5)
    c.text(W / 2, top - 20, "Beauty Salon", 40, art.WHITE, art.OUTLINE, stroke=5)
    # awning: stripes with scalloped edge
    ay0, ay1 = top + 40, top + 130
    stripe = (W - 60) / 10
    for i in range(10):
        col = art.ROSE if i % 2 == 0 else art.WHITE
        x0 = 30 + i * stripe
        c.polygon([(x0, ay0), (x0 + stripe, ay0), (x0 + stripe, ay1), (x0, ay1)], col, None)
        c.pieslice((x0, ay1 - stripe / 2, x0 + stripe, ay1 + stripe / 2), 0, 180, col)
        c.arc((x0, ay1 - stripe / 2, x0 + stripe, ay1 + stripe / 2), 0, 180, art.OUTLINE, 4)
    c.line([(30, ay0), (W - 30, ay0)], art.OUTLINE, 5)
    # big window with a mirror, a chair and a plant inside
    wx0, wy0, wx1, wy1 = 70, ay1 + 50, W - 70, H - 260
    c.rrect((wx0, wy0, wx1, wy1), 26, (226, 246, 255), art.OUTLINE, 6)
    c.ellipse((wx0 + 40, wy0 + 30, wx0 + 160, wy0 + 190), (190, 228, 250), art.OUTLINE, 4)
    c.rrect((wx1 - 190, wy1 - 120, wx1 - 60, wy1 - 60), 18, art.PURPLE, art.OUTLINE, 4)
    c.rrect((wx1 - 176, wy1 - 190, wx1 - 74, wy1 - 110), 18, art.LILAC, art.OUTLINE, 4)
    c.line([(wx1 - 125, wy1 - 60), (wx1 - 125, wy1 - 14)], art.OUTLINE, 8)
    c.line([(wx0 + 20, wy0 + 90), (wx1 - 20, wy0 + 90)], (255, 255, 255, 255), 3)
    for i in range(7):
        x = wx0 + 60 + i * 75
        art.heart(c, x, wy0 - 26, 12, art.ROSE if i % 2 else art.SUN, art.OUTLINE, 2)
    # flower boxes under the window
    c.rrect((wx0 - 10, wy1 - 4, wx1 + 10, wy1 + 36), 12, (176, 120, 84), art.OUTLINE, 4)
    for i in range(9):
        x = wx0 + 14 + i * 58
        c.circle(x, wy1 - 10, 16, art.GREEN, art.OUTLINE, 3)
        c.circle(x + 18, wy1 - 22, 11, [art.RED, art.SUN, art.PINK][i % 3], art.OUTLINE, 3)
    # pavement
    c.rect((0, H - 150, W, H), (236, 220, 206))
    c.line([(0, H - 150), (W, H - 150)], art.OUTLINE, 5)
    for x in range(0, W, 80):
        c.line([(x, H - 150), (x - 30, H)], (214, 196, 182), 3)
    return c.image()


BOY_HEAD = (170, 170)
BOY_FACE = (85, 104, 60)   # the face on the boy's head picture: centre and radius


def boy_parts():
    """The boy's body parts; joints are at the picture edges the anchors name."""
    shirt, trousers = art.BLUE, (80, 96, 160)
    parts = {}
    c = Canvas(130, 140)  # torso, anchor (0.5, 0): hips at the bottom
    c.rrect((6, 6, 124, 134), 40, shirt)
    c.rrect((40, 6, 90, 40), 14, art.WHITE)
    c.polygon([(65, 40), (52, 60), (65, 72), (78, 60)], art.RED, art.OUTLINE, 3)
    c.rrect((6, 104, 124, 134), 14, trousers)
    parts["torso"] = c.image()
    c = Canvas(40, 120)  # arm, anchor (0.5, 0.92): shoulder at the top
    c.rrect((4, 4, 36, 80), 16, shirt)
    c.circle(20, 96, 18, art.SKIN)
    parts["arm"] = c.image()
    c = Canvas(44, 120)  # leg, anchor (0.5, 0): foot at the bottom
    c.rrect((6, 0, 38, 100), 14, trousers)
    c.rrect((0, 92, 44, 118), 12, art.RED)
    parts["leg"] = c.image()
    c = Canvas(*BOY_HEAD)  # head, anchor (0.5, 0.08): neck at the bottom
    c.ellipse((6, 64, 36, 104), art.SKIN)
    c.ellipse((134, 64, 164, 104), art.SKIN)
    c.circle(85, 88, 72, art.SKIN)
    c.pieslice((10, 8, 160, 150), 180, 360, art.HAIR_BROWN)
    c.polygon([(20, 78), (40, 40), (70, 62), (96, 34), (120, 60), (150, 78), (150, 60),
               (120, 14), (50, 14), (20, 60)], art.HAIR_BROWN, None)
    c.arc((10, 8, 160, 150), 180, 360, art.OUTLINE, 4)
    c.line([(20, 78), (40, 48), (70, 66), (96, 40), (120, 64), (150, 78)], art.OUTLINE, 3)
    art.face(c, *BOY_FACE, open_mouth=False)
    parts["head"] = c.image()
    return parts


def boy(ctx):
    parts = boy_parts()
    for name, im in parts.items():
        ctx.picture(f"mainmenu/boy_{name}.png", im)
    cx = BOY_SIZE[0] / 2
    kids = [csb.node("Main", position=(cx, 0), children=[
        csb.sprite("LegL", "mainmenu/boy_leg.png", position=(-24, 0), anchor=(0.5, 0)),
        csb.sprite("LegR", "mainmenu/boy_leg.png", position=(24, 0), anchor=(0.5, 0)),
        csb.sprite("ArmL", "mainmenu/boy_arm.png", position=(-58, 222), anchor=(0.5, 0.92),
                   rotation=10, z=-1),
        csb.sprite("Body", "mainmenu/boy_torso.png", position=(0, 100), anchor=(0.5, 0)),
        csb.sprite("ArmR", "mainmenu/boy_arm.png", position=(58, 222), anchor=(0.5, 0.92),
                   rotation=-10),
        csb.sprite("Head", "mainmenu/boy_head.png", position=(0, 226), anchor=(0.5, 0.08),
                   children=[kit.face_mark(BOY_HEAD, BOY_FACE[:2], BOY_FACE[2])]),
    ])]
    tl = csb.Timeline()
    # Breath: the chest rises, the head and arms ride along (45 frames).
    tl.animation("Breath", 0, 45)
    tl.track("Main/Body", "scale", [(0, 1), (22, (1.02, 1.05), "inout"), (45, 1, "inout")])
    tl.track("Main/Head", "position", [(0, (0, 226)), (22, (0, 232), "inout"),
                                       (45, (0, 226), "inout")])
    for arm, x in (("ArmL", -58), ("ArmR", 58)):
        tl.track(f"Main/{arm}", "position", [(0, (x, 222)), (22, (x, 228), "inout"),
                                             (45, (x, 222), "inout")])
    # MainAni: a big friendly wave with the right arm, head tilting (2 s).
    tl.animation("MainAni", 60, 180)
    wave = [(60, -10), (78, -150, "out")]
    for i, f in enumerate(range(90, 156, 12)):
        wave.append((f, -125 if i % 2 == 0 else -160, "inout"))
    wave.append((180, -10, "inout"))
    tl.track("Main/ArmR", "rotation", wave)
    tl.track("Main/Head", "rotation", [(60, 0), (80, -8, "inout"), (160, -8), (180, 0, "inout")])
    tl.track("Main/Body", "rotation", [(60, 0), (80, -3, "inout"), (160, -3), (180, 0, "inout")])
    ctx.scene("MainBoy.csb", "MainBoy", kids, tl, size=BOY_SIZE)


def title_and_buttons(ctx):
    # Title: the name with a little crown of stars.
    t = art.text_banner("Lumarelle", 104, art.PINK, stroke=9)
    c = Canvas(t.width + 20, t.height + 70)
    c.paste(t, 10, 60)
    for x, s, r in ((0.2, 18, -15), (0.5, 26, 0), (0.8, 18, 15)):
        c.star(c.w * x, 38 + (0 if x == 0.5 else 10), s, art.SUN, art.OUTLINE, 3, rotation=r)
    title = c.image()
    ctx.picture("mainmenu/title.png", title)
    tl = csb.Timeline()
    tl.animation("TitleAni", 0, 120)
    tl.track("title", "rotation", [(0, 0), (30, -3, "inout"), (90, 3, "inout"),
                                   (120, 0, "inout")])
    tl.track("title", "scale", [(0, 1), (60, 1.05, "inout"), (120, 1, "inout")])
    ctx.scene("MainTitle.csb", "MainTitle", [
        csb.sprite("title", "mainmenu/title.png", position=(title.width / 2, title.height / 2))],
        tl, size=title.size)

    for file_name, root, anim, pic, im in (
            ("MainPlay.csb", "MainPlay", "playAni", "mainmenu/play.png",
             art.pill_button(270, 120, art.GREEN, "Play", icon="play")),
            ("MoreFun.csb", "MoreFun", "moreAni", "mainmenu/moreFun.png",
             art.pill_button(250, 86, art.ORANGE, "More fun", size=32, icon="star"))):
        ctx.picture(pic, im)
        tl = csb.Timeline()
        tl.animation(anim, 0, 60)
        kit.pulse(tl, "btn", 0, 60, 1.0, 1.08)
        ctx.scene(file_name, root, [
            csb.sprite("btn", pic, position=(im.width / 2, im.height / 2))], tl, size=im.size)


def menu(ctx):
    ctx.picture("mainmenu/bg.png", salon_front())
    kids = [
        csb.sprite("bg", "mainmenu/bg.png", position=(W / 2, H / 2), z=-1),
        csb.file_node("Title", "MainTitle.csb", position=(320, 815), anchor=(0.5, 0.5)),
        csb.file_node("ChBg", "MainBoy.csb", position=(160, 108), anchor=(0.5, 0)),
        csb.file_node("Play", "MainPlay.csb", position=(450, 330), anchor=(0.5, 0.5)),
        csb.file_node("moreFun", "MoreFun.csb", position=(450, 200), anchor=(0.5, 0.5)),
    ]
    tl = csb.Timeline()
    tl.animation("MenuIdle", 0, 60)  # the menu's own timeline is held at frame 0
    ctx.scene("MainMenu.csb", "MainMenu", kids, tl)
    for tl_file, path in (("MoreFun.csb", "moreFun"), ("MainTitle.csb", "Title"),
                          ("MainPlay.csb", "Play"), ("MainBoy.csb", "ChBg")):
        ctx.run_on(tl_file, "MainMenu.csb", path)


# ---------------------------------------------------------------- the tune

BPM = 112
BAR = 4 * 60 / BPM
# C - Am - F - G, three times, with a gentle bell melody (beats, note).
CHORDS = [("C3", "E4", "G4", "C5"), ("A2", "E4", "A4", "C5"),
          ("F2", "F4", "A4", "C5"), ("G2", "D4", "G4", "B4")] * 3
MELODY = [
    [(0, "E5"), (1, "G5"), (2, "A5"), (3, "G5")],
    [(0, "E5"), (1.5, "C5"), (2, "D5"), (3, "E5")],
    [(0, "F5"), (1, "A5"), (2, "C6"), (3, "A5")],
    [(0, "G5"), (1, "F5"), (2, "E5"), (3, "D5")],
    [(0, "E5"), (0.5, "G5"), (1, "C6"), (2, "B5"), (3, "G5")],
    [(0, "A5"), (1, "E5"), (2, "C5"), (3, "E5")],
    [(0, "F5"), (1, "G5"), (2, "A5"), (2.5, "G5"), (3, "F5")],
    [(0, "D5"), (1, "G5"), (2, "B5"), (3, "D6")],
    [(0, "C6"), (1, "G5"), (2, "E5"), (3, "G5")],
    [(0, "A5"), (1, "C6"), (2, "E5"), (3, "A5")],
    [(0, "F5"), (1, "E5"), (2, "D5"), (3, "C5")],
    [(0, "D5"), (2, "B4")],
]


def tune():
    """About 26 s that loop without a seam: notes ringing past the end come
    back in at the start."""
    length = BAR * len(CHORDS)
    s = snd.silence(length)
    bell = ((1, 1.0), (2, 0.3), (3, 0.08), (4.1, 0.04))
    pad = ((1, 1.0), (2, 0.15))
    beat = 60 / BPM
    for bar, chord in enumerate(CHORDS):
        t0 = bar * BAR
        bass = snd.note_freq(chord[0])
        for b in (0, 2):
            snd.mix(s, snd.tone(bass, beat * 1.8, pad, attack=0.01, decay=1.6),
                    t0 + b * beat, 0.3, wrap=True)
        for n in chord[1:]:
            snd.mix(s, snd.tone(snd.note_freq(n), BAR, pad, attack=0.25, decay=0.6),
                    t0, 0.07, wrap=True)
        for b in (1, 3):
            tick = snd.highpass(snd.noise(0.05, seed=bar * 4 + b, attack=0.001, decay=60), 4000)
            snd.mix(s, tick, t0 + b * beat, 0.06, wrap=True)
        for b, n in MELODY[bar]:
            snd.mix(s, snd.tone(snd.note_freq(n), 1.2, bell, attack=0.004, decay=3.2),
                    t0 + b * beat, 0.22, wrap=True)
    return snd.normalize(s, 0.7)
