"""Pieces the salon levels share: the standing figures with their bones and
timelines, the speech popups with their talking faces, voices and jingles.

A figure file holds every animation a salon figure plays ("Breath",
"MainAni", "EyeBlink", "WrittenAni"), so any figure can be run with any of
them. Its bones are plain nodes: "Main" → "BodyBone" → "leftArmBone1" →
"leftArmBone2" → "leftArmBone3" (and the same on the right), so a level can
put a held thing in a hand ("…/leftArmBone3/paper").

Figure geometry: the file is FIG_W × FIG_H with the feet at the bottom
middle; placed with anchor (0.5, 0) at F, the right hand (the viewer's left)
is at F + RIGHT_HAND and the left hand at F + LEFT_HAND.
"""

import art
import csb
import kit
import sound as snd
from art import Canvas

FIG_W, FIG_H = 150, 300
SHOULDER_Y = 186
SHOULDER_X = 44
UPPER_ARM, LOWER_ARM = 52, 42
RIGHT_HAND = (-SHOULDER_X, SHOULDER_Y - UPPER_ARM - LOWER_ARM)
LEFT_HAND = (SHOULDER_X, SHOULDER_Y - UPPER_ARM - LOWER_ARM)


# ---------------------------------------------------------------- figures

def figure_pictures(ctx, prefix, dress, hair, long_hair=False, trousers=False):
    """Draws one figure's parts as prefix_<part>.png."""
    c = Canvas(26, 90)  # leg with a shoe; anchor (0.5, 0)
    c.rrect((6, 0, 20, 76), 7, art.darker(dress, 0.3) if trousers else art.SKIN)
    c.rrect((1, 70, 25, 88), 8, art.darker(dress, 0.45))
    ctx.picture(f"{prefix}_leg.png", c.image())
    c = Canvas(120, 126)  # body; anchor (0.5, 0) at the hem
    if trousers:
        c.rrect((14, 4, 106, 122), 24, dress, art.OUTLINE, 4)
        c.polygon([(46, 4), (60, 34), (74, 4)], art.WHITE, art.OUTLINE, 3)
        for y in (54, 80, 106):
            c.circle(60, y, 5, art.lighter(dress, 0.5), None)
    else:
        c.polygon([(36, 4), (84, 4), (116, 122), (4, 122)], dress, art.OUTLINE, 4)
        c.rrect((40, 4, 80, 24), 8, art.WHITE)
        for x in (28, 60, 92):
            art.heart(c, x, 100, 8, art.lighter(dress, 0.6), None)
    ctx.picture(f"{prefix}_body.png", c.image())
    c = Canvas(24, UPPER_ARM + 6)  # upper arm; anchor (0.5, 1) at the shoulder
    c.rrect((3, 2, 21, UPPER_ARM + 4), 9, dress)
    ctx.picture(f"{prefix}_upperArm.png", c.image())
    c = Canvas(20, LOWER_ARM + 6)  # lower arm; anchor (0.5, 1) at the elbow
    c.rrect((3, 2, 17, LOWER_ARM + 4), 8, art.SKIN)
    ctx.picture(f"{prefix}_lowerArm.png", c.image())
    c = Canvas(28, 28)
    c.circle(14, 14, 11, art.SKIN)
    ctx.picture(f"{prefix}_hand.png", c.image())
    c = Canvas(140, 140)  # head; anchor (0.5, 0.5)
    if long_hair:
        c.rrect((14, 40, 126, 136), 30, hair, None)
    c.circle(70, 76, 52, art.SKIN)
    c.pieslice((16, 18, 124, 122), 180, 360, hair)
    c.arc((16, 18, 124, 122), 180, 360, art.OUTLINE, 4)
    if long_hair:
        c.circle(120, 40, 12, art.ROSE, None)
    art.face(c, 70, 92, 44, lashes=long_hair)
    ctx.picture(f"{prefix}_head.png", c.image())
    c = Canvas(70, 24)  # closed eyes, drawn over the open ones for a blink
    for x in (19, 51):
        c.ellipse((x - 10, 2, x + 10, 22), art.SKIN, None)
        c.arc((x - 9, 4, x + 9, 18), 20, 160, art.OUTLINE, 3)
    ctx.picture(f"{prefix}_lids.png", c.image())


def arm(side, prefix, x, held=()):
    """A three-bone arm hanging from the shoulder at (x, SHOULDER_Y)."""
    return csb.node(f"{side}ArmBone1", position=(x, SHOULDER_Y), z=3, children=[
        csb.sprite("UpperArm", f"{prefix}_upperArm.png", anchor=(0.5, 1)),
        csb.node(f"{side}ArmBone2", position=(0, -UPPER_ARM), children=[
            csb.sprite("LowerArm", f"{prefix}_lowerArm.png", anchor=(0.5, 1)),
            csb.node(f"{side}ArmBone3", position=(0, -LOWER_ARM), children=[
                csb.sprite("Hand", f"{prefix}_hand.png")] + list(held))])])


HEAD = "Main/BodyBone/Head"
R1 = "Main/BodyBone/RightArmBone1"
R2 = R1 + "/RightArmBone2"
L1 = "Main/BodyBone/leftArmBone1"


def figure_scene(ctx, file_name, prefix, right_held=(), left_held=()):
    """Writes a figure file with its bones and the salon figures' animations."""
    body = csb.node("BodyBone", children=[
        csb.sprite("Body", f"{prefix}_body.png", position=(0, 70), anchor=(0.5, 0)),
        csb.sprite("Head", f"{prefix}_head.png", position=(0, 244), z=2, children=[
            kit.face_mark((140, 140), (70, 92), 44),
            csb.sprite("Lids", f"{prefix}_lids.png", position=(70, 52), visible=False)]),
        arm("Right", prefix, -SHOULDER_X, right_held),
        arm("left", prefix, SHOULDER_X, left_held),
    ])
    main = csb.node("Main", position=(FIG_W / 2, 0), children=[
        csb.sprite("LegL", f"{prefix}_leg.png", position=(-18, 0), anchor=(0.5, 0)),
        csb.sprite("LegR", f"{prefix}_leg.png", position=(18, 0), anchor=(0.5, 0)),
        body,
    ])
    tl = csb.Timeline()
    # Breath: the body rises a little and the head bobs (1 s, looped).
    tl.animation("Breath", 0, 60)
    tl.track("Main/BodyBone", "scale", [(0, 1), (30, (1.0, 1.03), "inout"), (60, 1, "inout")])
    tl.track(HEAD, "position", [(0, (0, 244)), (30, (0, 250), "inout"), (60, (0, 244), "inout")])
    # MainAni: a nod and a wave of the right hand (2 s).
    tl.animation("MainAni", 70, 190)
    tl.track(HEAD, "rotation", [(70, 0), (90, -8, "inout"), (110, 6, "inout"),
                                (130, 0, "inout"), (190, 0)])
    tl.track(R1, "rotation", [(70, 0), (95, 150, "out"), (110, 125, "inout"),
                              (125, 155, "inout"), (140, 125, "inout"), (170, 0, "inout"),
                              (190, 0)])
    # EyeBlink: eyes open, a quick blink near the end (1 s, looped).
    tl.animation("EyeBlink", 200, 260)
    tl.track(HEAD + "/Lids", "visible", [(200, False), (244, True), (252, False), (260, False)])
    # WrittenAni: head down, the hand scribbles across a page (3.3 s).
    tl.animation("WrittenAni", 270, 470)
    tl.track(HEAD, "rotation", [(270, 0), (285, 10, "inout"), (455, 10), (470, 0, "inout")])
    scribble = [(270, 0), (285, 60, "out")]
    for i, f in enumerate(range(295, 450, 10)):
        scribble.append((f, 48 if i % 2 else 72, "inout"))
    scribble += [(455, 60), (470, 0, "inout")]
    tl.track(R1, "rotation", scribble)
    tl.track(R2, "rotation", [(270, 0), (285, 40, "out"), (455, 40), (470, 0, "inout")])
    ctx.scene(file_name, file_name[:-4], [main], tl, size=(FIG_W, FIG_H))


# ---------------------------------------------------------------- popups

POP_SIZE = (580, 210)
POP_OFF = (320, 1220)


def bubble(text, border):
    return kit.speech_bubble(text, border, POP_SIZE)


def face_picture(hair, mouth_open, long_hair=True):
    c = Canvas(120, 120)
    if long_hair:
        c.rrect((14, 36, 106, 116), 24, hair, None)
    c.circle(60, 64, 46, art.SKIN)
    c.pieslice((14, 14, 106, 104), 180, 360, hair)
    c.arc((14, 14, 106, 104), 180, 360, art.OUTLINE, 4)
    art.face(c, 60, 76, 40, lashes=long_hair, smile=not mouth_open, open_mouth=mouth_open)
    return c.image()


def popups(ctx, folder, bg_file, pop_prefix, pops, spots):
    """The popup background and its popups.

    pops: for popup n (from 1), (face, [line texts of lipAni1, lipAni2, …],
    [(old line index, new text) for ChangeText1, …]); face is (name, hair,
    long hair). Each popup's frame 60 is its rest: the mouth closed, the text
    as it was. spots: where popup n stands while it is in.
    """
    w, h = POP_SIZE
    faces = {}
    kids = []
    for n, ((who, hair, long_hair), lines, changes) in enumerate(pops, start=1):
        if who not in faces:
            ctx.picture(f"{folder}/{who}Face.png", face_picture(hair, False, long_hair))
            ctx.picture(f"{folder}/{who}FaceTalk.png", face_picture(hair, True, long_hair))
            faces[who] = True
        border = (art.PINK, art.SKY, art.LILAC)[(n - 1) % 3]
        texts = list(lines) + [t for _, t in changes]
        names = []
        for i, t in enumerate(texts):
            name = f"{folder}/pop{n}_{i + 1}.png"
            ctx.picture(name, bubble(t, border))
            names.append(name)
        talk, still = f"{folder}/{who}FaceTalk.png", f"{folder}/{who}Face.png"
        tl = csb.Timeline()
        starts = [0] + [100 + 60 * i for i in range(len(lines) - 1)]
        for i, a in enumerate(starts):
            b = a + 50
            tl.animation(f"lipAni{i + 1}", a, b)
            keys = [(f, talk if k % 2 == 0 else still) for k, f in enumerate(range(a, b, 8))]
            tl.track("Face", "picture", keys + [(b, still)])
            tl.track("Text", "picture", [(a, names[i]), (b, names[i])])
        tl.track("Face", "picture", [(60, still)])
        for i, (old, _) in enumerate(changes):
            a = 70 + 30 * i
            tl.animation(f"ChangeText{i + 1}", a, a + 20)
            new = names[len(lines) + i]
            tl.track("Text", "picture", [(a, names[old]), (a + 10, new), (a + 20, new)])
            tl.track("Text", "scale", [(a, 1), (a + 10, (1, 0.05), "in"), (a + 20, 1, "out")])
        ctx.scene(f"{pop_prefix}{n}.csb", f"{pop_prefix}{n}",
                  [csb.sprite("Text", names[0], position=(w / 2, h / 2)),
                   csb.sprite("Face", still, position=(84, h / 2 + 4), z=1)], tl, size=POP_SIZE)
        kids.append(csb.file_node(f"Pop{n}", f"{pop_prefix}{n}.csb", position=POP_OFF,
                                  anchor=(0.5, 0.5)))
    tl = csb.Timeline()
    for n, at in enumerate(spots, start=1):
        a = (n - 1) * 110
        tl.animation(f"popcome{n}", a, a + 50)
        tl.track(f"Pop{n}", "position", [(a, POP_OFF), (a + 36, (at[0], at[1] - 20), "out"),
                                         (a + 50, at, "inout")])
        tl.track(f"Pop{n}", "scale", [(a, 0.6), (a + 36, 1.04, "out"), (a + 50, 1, "inout")])
        tl.animation(f"PopUpOut{n}", a + 60, a + 100)
        tl.track(f"Pop{n}", "position", [(a + 60, at), (a + 96, POP_OFF, "in"), (a + 100, POP_OFF)])
        tl.track(f"Pop{n}", "scale", [(a + 60, 1), (a + 96, 0.6, "in"), (a + 100, 0.6)])
    ctx.scene(bg_file, bg_file[:-4], kids, tl)
    for n in range(1, len(pops) + 1):
        ctx.run_on(f"{pop_prefix}{n}.csb", bg_file, f"Pop{n}")


# ---------------------------------------------------------------- pulses

def bob(tl, path, rest, half=20, high=1.15, tilt=8):
    """A "pick me" bob around a rest frame: over [rest - half, rest + half] the
    node grows and tilts and is calm (scale 1, no tilt) at the rest frame."""
    a, b = rest - half, rest + half
    q = half // 2
    tl.track(path, "scale", [(a, 1), (a + q, high, "inout"), (rest, 1, "inout"),
                             (rest + q, 1 + (high - 1) * 0.6, "inout"), (b, 1, "inout")])
    tl.track(path, "rotation", [(a, 0), (a + q // 2, -tilt), (a + q + q // 2, tilt), (rest, 0),
                                (b, 0)])


def pop_in(keys_from, at, length=14):
    """Scale keys of a thing popping into view at frame `at`."""
    return [(keys_from, 0.01), (at, 0.01), (at + length - 4, 1.15, "out"), (at + length, 1)]


# ---------------------------------------------------------------- sounds

def speak(ctx, text, pitch=0, speed=None):
    return snd.line(text, ctx.tmp, pitch, speed)


jingle = snd.jingle


def clatter(seed, hits=3, low=300, high=2400):
    """A few knocks of things being set down."""
    s = snd.silence(0.05)
    for i in range(hits):
        n = snd.lowpass(snd.noise(0.12, seed=seed + i, attack=0.001, decay=40), high, low)
        snd.mix(s, n, i * 0.09, 0.6)
        snd.mix(s, snd.tone(low * (1 + 0.3 * i), 0.12, ((1, 1), (2.3, 0.3)), attack=0.001,
                            decay=30), i * 0.09, 0.4)
    return snd.normalize(s, 0.7)


def scribble(seconds=1.0, seed=40):
    """A pencil on paper, evened for looping."""
    s = snd.silence(seconds)
    t = 0.0
    i = 0
    while t < seconds - 0.1:
        n = snd.highpass(snd.noise(0.09, seed=seed + i, attack=0.01, decay=18), 2500)
        snd.mix(s, n, t, 0.5, wrap=True)
        t += 0.11 + 0.03 * (i % 3)
        i += 1
    return snd.normalize(s, 0.6)


# ---------------------------------------------------------------- the mum

MOTHER_SIZE = (160, 330)


def mother(ctx):
    """"SkMother.csb", the girl's mum, the same in every level that shows her:
    "Breath" (1 s, looped) and "MainAni", where she leans and waves (3 s)."""
    if "SkMother.csb" in ctx.scenes:
        return
    c = Canvas(150, 200)   # dress
    c.polygon([(46, 6), (104, 6), (146, 194), (4, 194)], art.MINT, art.OUTLINE, 4)
    c.rrect((52, 6, 98, 30), 10, art.WHITE)
    for x, y in ((40, 150), (75, 120), (110, 150)):
        c.circle(x, y, 8, art.WHITE, None)
    ctx.picture("salon/mother_body.png", c.image())
    c = Canvas(28, 66)
    c.rrect((3, 2, 25, 64), 10, art.MINT)
    ctx.picture("salon/mother_arm.png", c.image())
    c = Canvas(150, 150)
    c.circle(75, 80, 56, art.SKIN)
    c.pieslice((14, 12, 136, 132), 180, 360, art.ORANGE)
    c.circle(75, 18, 22, art.ORANGE, art.OUTLINE, 4)   # a bun
    c.arc((14, 12, 136, 132), 180, 360, art.OUTLINE, 4)
    art.face(c, 75, 96, 48, lashes=True)
    ctx.picture("salon/mother_head.png", c.image())
    main = csb.node("Main", position=(MOTHER_SIZE[0] / 2, 0), children=[
        csb.sprite("Body", "salon/mother_body.png", position=(0, 0), anchor=(0.5, 0)),
        csb.sprite("ArmL", "salon/mother_arm.png", position=(-52, 186), anchor=(0.5, 1),
                   rotation=12),
        csb.sprite("ArmR", "salon/mother_arm.png", position=(52, 186), anchor=(0.5, 1),
                   rotation=-12),
        csb.sprite("Head", "salon/mother_head.png", position=(0, 250), z=2,
                   children=[kit.face_mark((150, 150), (75, 96), 48)]),
    ])
    tl = csb.Timeline()
    tl.animation("Breath", 0, 60)
    tl.track("Main/Body", "scale", [(0, 1), (30, (1.02, 1.03), "inout"), (60, 1, "inout")])
    tl.track("Main/Head", "position", [(0, (0, 250)), (30, (0, 255), "inout"),
                                       (60, (0, 250), "inout")])
    # MainAni: she leans to the pram and waves at the sandal (3 s).
    tl.animation("MainAni", 70, 250)
    tl.track("Main/Head", "rotation", [(70, 0), (100, 10, "inout"), (140, 10), (170, -6, "inout"),
                                       (200, 0, "inout"), (250, 0)])
    tl.track("Main/ArmL", "rotation", [(70, 12), (100, 140, "out"), (120, 110, "inout"),
                                       (140, 140, "inout"), (160, 110, "inout"),
                                       (200, 12, "inout"), (250, 12)])
    ctx.scene("SkMother.csb", "SkMother", [main], tl, size=MOTHER_SIZE)
