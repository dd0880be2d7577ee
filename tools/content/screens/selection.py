"""The level map: islands in a blue sea joined by a sandy path with a
numbered button for each level, balloons in the corners and four dolphins jumping.

The buttons stand where the selection's hint table points: row v of the
table (hand and star) marks level v + 1. The hand comes down from above,
and its fingertip taps the rim of its button, so the palm and cuff stay
clear of the button's number; each button stands below its fingertip, or
beside it where there is no room below or the star is far off.
"""

import math

import art
import csb
import kit
import levels
from art import Canvas
from PIL import Image

W, H = 640, 960

# The hint table, from the game's level table: row v -> (hand node
# position, star position).
HINTS = levels.HINTS
BUTTON_D = 96
NUMBER_FONT = (46, 40)   # a one-digit and a two-digit number
NUMBER_STROKE = 5
# Where level n's button stands from row n-1's fingertip (degrees, 0 to the
# right, counter-clockwise): below it, but for level 1 (the bottom edge is
# under its fingertip), level 7 (its star stands to the left, far above the
# fingertip) and levels 9 and 10 (the hand of the level before would cover
# their numbers; 10 a little low, so its wide number clears the finger).
BUTTON_SIDE = [180, -90, -90, -90, -90, -90, 180, -90, 0, -25]
TIP_IN = 36   # the fingertip this far from its button's centre: on the rim


def hint_tip(v):
    """Where row v's fingertip taps."""
    hand = HINTS[v][0]
    return (hand[0] + kit.HAND_TIP[0], hand[1] + kit.HAND_TIP[1])


def button_centres():
    out = []
    for v in range(len(HINTS)):
        tip, side = hint_tip(v), math.radians(BUTTON_SIDE[v])
        out.append((round(tip[0] + TIP_IN * math.cos(side), 2),
                    round(tip[1] + TIP_IN * math.sin(side), 2)))
    return out


def number_text(n):
    return str(n), NUMBER_FONT[0] if n < 10 else NUMBER_FONT[1]


# All four jump in the lagoon inside the island, the smaller ones where it
# is narrow, so none leaps out of the grass or the road.
DOLPHIN_SPOTS = [(318, 405), (375, 660), (250, 300), (330, 222)]
DOLPHIN_SCALE = [1, 0.6, 0.9, 0.65]
BALLOONS = [((44, 805), art.RED), ((596, 795), art.SUN), ((52, 40), art.LILAC),
            ((598, 430), art.MINT)]


def build(ctx):
    centres = button_centres()
    ctx.picture("selection/map.png", sea_map(centres))
    for n in range(1, len(HINTS) + 1):
        ctx.picture(f"selection/btn{n}.png", level_button(n))
    # Row 0's star stands 78 points above the bottom edge and row 6's 73
    # below the top: at 136 across it stays whole as it swells and tilts.
    ctx.picture("selection/indiStar.png", art.star_picture(136, art.SUN, face=False))
    next_mark_pictures(ctx)
    dolphin_frames(ctx)
    balloons(ctx)

    hand0, star0 = HINTS[0]
    bg = csb.sprite("bg", "selection/map.png", position=(W / 2, H / 2), z=-1, children=[
        csb.sprite(f"Dolphin{i + 1}", "selectionData/Dolphin/1.png", position=p,
                   anchor=DOLPHIN_ANCHOR, scale=DOLPHIN_SCALE[i])
        for i, p in enumerate(DOLPHIN_SPOTS)])
    kids = [bg,
            csb.file_node("BallonBg", "SelectionBollonAni.csb", position=(0, 0), anchor=(0, 0)),
            csb.sprite("indiStar", "selection/indiStar.png", position=star0, z=1),
            *next_marks(centres)]
    for n, c in enumerate(centres, start=1):
        text, size = number_text(n)
        mark = kit.number_mark((BUTTON_D, BUTTON_D), (BUTTON_D / 2, BUTTON_D / 2 + 2), text, size,
                               NUMBER_STROKE)
        kids.append(csb.button(f"btn{n}", f"selection/btn{n}.png", position=c, z=2,
                               children=[mark]))
    kids.append(kit.hand_pointer(hand0, z=5))

    tl = csb.Timeline()
    tl.animation("ButtonAni", 0, 90)
    for n in range(1, len(HINTS) + 1):
        s = 1 + (n - 1) * 4
        tl.track(f"btn{n}", "scale", [(0, 1), (s, 1), (s + 22, 1.08, "inout"),
                                      (s + 44, 1, "inout"), (90, 1)])
    tl.track("indiStar", "scale", [(0, 1), (45, 1.12, "inout"), (90, 1, "inout")])
    tl.track("indiStar", "rotation", [(0, 0), (45, 8, "inout"), (90, 0, "inout")])
    next_mark_tracks(tl)
    ctx.scene("SelectionScene.csb", "SelectionScene", kids, tl)
    ctx.run_on("SelectionBollonAni.csb", "SelectionScene.csb", "BallonBg")
    ctx.run_on(kit.HAND_TIMELINE, "SelectionScene.csb", "HandPointer")


# ---------------------------------------------------------------- where next

# The level to play next: a warm glow and two rings spreading out from under
# its button, and a big arrow beside it nudging towards it. Each button has
# its mark "next" + n, hidden; the game shows the one of the hinted level.
# The arrow takes the first side, in ARROW_SIDES order, where it stays on
# screen and off every other button and the hint hand's palm.
ARROW_AT = -104        # the arrow's centre on the mark's own x axis
ARROW_BOB = (-12, 8)   # how far it pulls back and pokes in
ARROW_SIZE = (92, 70)
# The screen's own buttons over the map: home (590, 150) and sound (590, 60).
LAYER_BUTTONS = [(545, 105, 635, 195), (550, 20, 630, 100)]
ARROW_SIDES = (0, 180, -45, -135, -90, 45, 135)  # degrees clockwise; 0: left of the button
RING_D = 132


def next_mark_pictures(ctx):
    ctx.picture("selection/nextGlow.png", art.glow(230, art.WHITE))
    c = Canvas(RING_D, RING_D)
    c.circle(RING_D / 2, RING_D / 2, RING_D / 2 - 7, None, art.WHITE, 10)
    c.circle(RING_D / 2, RING_D / 2, RING_D / 2 - 14, None, art.ROSE, 5)
    ctx.picture("selection/nextRing.png", c.image())
    w, h = ARROW_SIZE
    c = Canvas(w, h)
    c.polygon([(5, 22), (47, 22), (47, 5), (87, 35), (47, 65), (47, 48), (5, 48)],
              art.ORANGE, art.OUTLINE, 5)
    c.line([(14, 30), (44, 30)], art.lighter(art.ORANGE, 0.6), 5)
    ctx.picture("selection/nextArrow.png", c.image())


def arrow_box(centre, side, along):
    """The screen box of the arrow at `along` on the mark's x axis."""
    r = math.radians(side)
    x = centre[0] + along * math.cos(r)
    y = centre[1] - along * math.sin(r)
    w, h = ARROW_SIZE
    bw = abs(w * math.cos(r)) + abs(h * math.sin(r))
    bh = abs(w * math.sin(r)) + abs(h * math.cos(r))
    return x - bw / 2, y - bh / 2, x + bw / 2, y + bh / 2


def palm_area(v):
    """The screen box of row v's hint hand but its pointing finger, hovering
    and tapping."""
    tip = hint_tip(v)
    w, h = kit.HAND_PICTURE_SIZE
    left = tip[0] - kit.HAND_TIP_X * w
    return left, tip[1] + kit.HAND_FINGER_REACH * h, left + w, tip[1] + h + kit.HAND_LIFT


def arrow_side(centres, n):
    half = BUTTON_D * 1.1 / 2 + 4   # a button at its biggest, and a little room
    others = [(x - half, y - half, x + half, y + half)
              for k, (x, y) in enumerate(centres, start=1) if k != n] + LAYER_BUTTONS
    others.append(palm_area(n - 1))
    for side in ARROW_SIDES:
        boxes = [arrow_box(centres[n - 1], side, ARROW_AT + d) for d in ARROW_BOB]
        on_screen = all(b[0] >= 0 and b[1] >= 0 and b[2] <= W and b[3] <= H for b in boxes)
        clear = not any(b[0] < o[2] and b[2] > o[0] and b[1] < o[3] and b[3] > o[1]
                        for b in boxes for o in others)
        if on_screen and clear:
            return side
    raise ValueError(f"no room for level {n}'s arrow")


def next_marks(centres):
    return [csb.node(f"next{n}", position=c, rotation=arrow_side(centres, n), z=1,
                     visible=False, children=[
                         csb.sprite("glow", "selection/nextGlow.png", opacity=200),
                         csb.sprite("ring1", "selection/nextRing.png", scale=0.8),
                         csb.sprite("ring2", "selection/nextRing.png", scale=0.8, opacity=0),
                         csb.sprite("arrow", "selection/nextArrow.png",
                                    position=(ARROW_AT, 0), z=3)])
            for n, c in enumerate(centres, start=1)]


def next_mark_tracks(tl):
    """Inside "ButtonAni" (90 frames, looped): the glow breathes, a ring
    appears under the button at full strength and fades as it spreads, the
    second when the first has gone, and the arrow pokes twice."""
    back, poke = (ARROW_AT + d for d in ARROW_BOB)
    for n in range(1, 11):
        m = f"next{n}"
        tl.track(f"{m}/glow", "scale", [(0, 0.9), (45, 1.15, "inout"), (90, 0.9, "inout")])
        tl.track(f"{m}/glow", "opacity", [(0, 200), (45, 255, "inout"), (90, 200, "inout")])
        tl.track(f"{m}/ring1", "scale", [(0, 0.8), (45, 1.75, "out"), (46, 0.8), (90, 0.8)])
        tl.track(f"{m}/ring1", "opacity", [(0, 255), (45, 0, "in"), (90, 0)])
        tl.track(f"{m}/ring2", "scale", [(0, 0.8), (45, 0.8), (90, 1.75, "out")])
        tl.track(f"{m}/ring2", "opacity", [(0, 0), (44, 0), (45, 255), (90, 0, "in")])
        tl.track(f"{m}/arrow", "position", [
            (0, (back, 0)), (22, (poke, 0), "out"), (45, (back, 0), "inout"),
            (67, (poke, 0), "out"), (90, (back, 0), "inout")])


# ---------------------------------------------------------------- map

def catmull(points, steps=16):
    pts = [points[0]] + list(points) + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for s in range(steps):
            t = s / steps
            out.append(tuple(0.5 * ((2 * p1[k]) + (-p0[k] + p2[k]) * t
                                    + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t * t
                                    + (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t ** 3)
                             for k in range(2)))
    out.append(points[-1])
    return out


def sea_map(centres):
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (120, 200, 250), (90, 170, 240)), 0, 0)
    r = art.rng(11)
    waves = Canvas(W, H)
    for _ in range(70):
        x, y = r.uniform(0, W), r.uniform(0, H)
        waves.arc((x - 18, y - 8, x + 18, y + 8), 200, 340, (255, 255, 255, 120), 3)
    c.compose(waves)
    # picture coordinates have y downwards
    path = catmull([(x, H - y) for x, y in centres])
    blobs = path[::3]
    for rad, col in ((92, art.OUTLINE), (88, (250, 228, 170)), (70, art.OUTLINE),
                     (66, (150, 220, 120))):
        for x, y in blobs:
            c.circle(x, y, rad, col, None)
    # flowers and bushes on the grass, away from the path
    rr = art.rng(5)
    for x, y in blobs[::2]:
        for _ in range(2):
            a = rr.uniform(0, 2 * math.pi)
            fx, fy = x + 50 * math.cos(a), y + 50 * math.sin(a)
            if min(math.hypot(fx - px, fy - py) for px, py in path) < 40:
                continue
            if rr.random() < 0.5:
                for k in range(5):
                    b = k * 2 * math.pi / 5
                    c.circle(fx + 6 * math.cos(b), fy + 6 * math.sin(b), 5, art.WHITE, None)
                c.circle(fx, fy, 4, art.SUN, None)
            else:
                c.circle(fx, fy, 12, art.GREEN, art.OUTLINE, 2)
    c.line(path, art.OUTLINE, 50)
    c.line(path, (255, 236, 196), 44)
    for i in range(0, len(path) - 1, 4):
        c.line([path[i], path[i + 1]], (255, 255, 255), 6)
    return c.image()


def level_button(n):
    colors = [art.PINK, art.SKY, art.MINT, art.LILAC, art.ORANGE]
    col = colors[(n - 1) % len(colors)]
    d = BUTTON_D
    c = Canvas(d, d)
    c.circle(d / 2, d / 2 + 3, d / 2 - 4, art.darker(col, 0.3), None)
    c.circle(d / 2, d / 2, d / 2 - 5, col, art.OUTLINE, 4)
    c.circle(d / 2, d / 2, d / 2 - 15, art.lighter(col, 0.5), None)
    text, size = number_text(n)
    c.text(d / 2, d / 2 + 2, text, size, art.WHITE, art.OUTLINE, stroke=NUMBER_STROKE)
    return c.image()


# ---------------------------------------------------------------- dolphins

def dolphin_sprite():
    w, h = 96, 52
    c = Canvas(w, h)
    body = (100, 150, 220)
    c.polygon([(10, 26), (0, 8), (20, 22), (0, 44)], body)            # tail
    c.polygon([(44, 12), (56, 0), (62, 14)], body)                     # fin
    c.ellipse((12, 10, 86, 44), body)
    c.ellipse((30, 28, 80, 44), (220, 236, 250), None)
    c.rrect((76, 24, 95, 34), 5, body)                                 # nose
    c.circle(68, 22, 4, art.OUTLINE, None)
    c.circle(69, 21, 1.4, art.WHITE, None)
    c.arc((72, 24, 90, 36), 20, 120, art.OUTLINE, 2)
    return c.image()


# One jump's frames: the sea line lies WATER below the top of the old
# 170 x 150 frame; the dolphin rises up to 29 above that frame's top and its
# rings spread 24 past its sides, so each frame has room round it. The
# sprite's anchor keeps the sea line where it always was.
DOLPHIN_FRAME = (170, 150)
DOLPHIN_ROOM = (28, 36)   # added left and right, and above
DOLPHIN_SIZE = (DOLPHIN_FRAME[0] + 2 * DOLPHIN_ROOM[0], DOLPHIN_FRAME[1] + DOLPHIN_ROOM[1])
DOLPHIN_ANCHOR = (0.5, DOLPHIN_FRAME[1] / 2 / DOLPHIN_SIZE[1])


def dolphin_frames(ctx):
    """24 frames of one jump: up out of the water, over, and back in; frame 1
    and 24 are calm water, so the still picture shows nothing odd."""
    fw, fh = DOLPHIN_SIZE
    ox, oy = DOLPHIN_ROOM
    water = oy + 118
    sprite = dolphin_sprite()
    for i in range(1, 25):
        t = (i - 3) / 18   # 0..1 while in the air (frames 3..21)
        frame = Image.new("RGBA", (fw, fh))
        if 0 <= t <= 1:
            x = ox + 30 + 110 * t
            y = water - 10 - 95 * math.sin(math.pi * t)
            slope = -95 * math.pi * math.cos(math.pi * t) / 110
            ang = math.degrees(math.atan(slope))
            rot = sprite.rotate(-ang, resample=Image.BICUBIC, expand=True)
            frame.alpha_composite(rot, (int(x - rot.width / 2), int(y - rot.height / 2)))
            # the sea hides what is below its surface
            px = frame.load()
            for yy in range(water, fh):
                for xx in range(fw):
                    px[xx, yy] = (0, 0, 0, 0)
        c = Canvas(fw, fh)
        c.paste(frame, 0, 0)
        # Rings and drops where it leaves the water and, two frames apart
        # each, where it dives back, done by the last frame.
        for cx, k in ((ox + 30, i - 3), (ox + 140, 2 * (i - 21))):
            if -2 <= k <= 5 and 1 < i < 24:
                rad = 12 + 6 * (k + 2)
                c.ellipse((cx - rad, water - 6, cx + rad, water + 6), None, art.WHITE, 3)
                if 0 <= k <= 3:
                    for dx in (-14, 0, 14):
                        c.circle(cx + dx, water - 12 - 8 * k + abs(dx) * 0.3, 4,
                                 (255, 255, 255, 230), None)
        c.ellipse((ox + 70, water - 3, ox + 100, water + 3), None, (255, 255, 255, 150), 2)
        ctx.picture(f"selectionData/Dolphin/{i}.png", c.image())


# ---------------------------------------------------------------- balloons

def balloon(col):
    w, h = 74, 130
    c = Canvas(w, h)
    c.line([(37, 84), (32, 100), (42, 114), (36, 128)], art.OUTLINE, 2)
    c.polygon([(31, 84), (43, 84), (37, 76)], col, art.OUTLINE, 3)
    c.ellipse((4, 4, 70, 82), col, art.OUTLINE, 4)
    c.ellipse((16, 14, 32, 38), art.lighter(col, 0.6), None)
    art.face(c, 37, 44, 26, blush=True)
    return c.image()


def balloons(ctx):
    kids = []
    tl = csb.Timeline()
    tl.animation("BallonAni", 0, 240)
    for i, (pos, col) in enumerate(BALLOONS, start=1):
        pic = f"selection/balloon{i}.png"
        ctx.picture(pic, balloon(col))
        name = f"balloon{i}"
        kids.append(csb.sprite(name, pic, position=pos, anchor=(0.5, 0.1)))
        rise = 10 + 4 * i
        x, y = pos
        up = [(x + 3, y + rise), (x - 3, y - rise / 2)][i % 2]
        tl.track(name, "position", [(0, (x, y)), (60, up, "inout"), (120, (x, y), "inout"),
                                    (180, (x - up[0] + x, y + rise * 0.6), "inout"),
                                    (240, (x, y), "inout")])
        tl.track(name, "rotation", [(0, 0), (60, 5 - i, "inout"), (180, -5 + i, "inout"),
                                    (240, 0, "inout")])
    ctx.scene("SelectionBollonAni.csb", "SelectionBollonAni", kids, tl)
