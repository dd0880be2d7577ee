"""Node trees and timelines that several screens share (levels too).

The hint hand: every "HandPointer" node is built by `hand_pointer()` so that
the one timeline "HandAni1.csb" can drive any of them. The node is a plain
node whose box is the hand's area; its child "hand" carries the picture and
is what the tap motion moves, so the game can place "HandPointer" anywhere
without the animation fighting over its position.

Geometry: with the node at P, the fingertip taps the point P + HAND_TIP
(37 right, 190 below); at rest it hovers HAND_LIFT points above that.
"""

import art
import csb
from art import Canvas

HAND_PICTURE = "HandPointer.png"
HAND_PICTURE_SIZE = (96, 136)
HAND_TIP_X = 0.36          # fingertip across the picture (from its left edge)
HAND_BOX = (100, 190)      # the node's size: the hand's area, tip at the bottom
HAND_TIP = (HAND_TIP_X * HAND_PICTURE_SIZE[0], -HAND_BOX[1])
HAND_LIFT = 20
HAND_FINGER_REACH = 0.34   # the pointing finger's share of the picture's height
HAND_TIMELINE = "HandAni1.csb"


# Where the hand comes from, as a turn of the picture round its fingertip
# (clockwise degrees): straight down from above, or from below and to a side
# where a face or the very thing it points at stands above the spot.
FROM_ABOVE = 0
FROM_BELOW_RIGHT = 145
FROM_BELOW_LEFT = -145


def hand_pointer(position, name="HandPointer", visible=True, z=20, turn=FROM_ABOVE):
    """The hint hand node; place it at target - HAND_TIP to tap `target`.
    `turn` swings the hand round its fingertip, so the tip stays where it is."""
    return csb.node(name, position=position, anchor=(0, 1), size=HAND_BOX, z=z,
                    visible=visible, children=hand_children(turn))


def hand_children(turn=FROM_ABOVE):
    keys = {"rotation": turn} if turn else {}
    return [csb.sprite("hand", HAND_PICTURE, position=(HAND_TIP[0], HAND_LIFT),
                       anchor=(HAND_TIP_X, 0), **keys)]


def face_mark(picture_size, centre, r):
    """An unseen "face" node for a head sprite: the box round a face that
    `art.face(c, cx, cy, r)` drew at `centre` of a picture this big (picture
    pixels, y down). The game traces these boxes so that the content check
    can keep hint hands off faces."""
    w, h = picture_size
    cx, cy = centre
    half = 0.9 * r   # eyes, cheeks and smile; the head's rim is hair and ears
    return csb.node("face", position=(cx - half, h - cy - half), size=(2 * half, 2 * half),
                    visible=False)


def number_mark(picture_size, centre, text, size, stroke=0):
    """An unseen "number" node round the number or word `text` that
    `Canvas.text` drew centred at `centre` of a picture this big (picture
    pixels, y down) at font `size` with an outline `stroke` wide. The game
    traces these boxes so that the content check can keep a hint hand's palm
    and cuff off the number or word of what it points at."""
    w, h = art.text_size(text, size)
    w, h = w + 2 * stroke, h + 2 * stroke
    cx, cy = centre
    return csb.node("number", position=(cx - w / 2, picture_size[1] - cy - h / 2), size=(w, h),
                    visible=False)


def hand_for(target):
    """Where to put the hand node so that its finger taps `target`."""
    return (target[0] - HAND_TIP[0], target[1] - HAND_TIP[1])


def hand_timeline():
    """"HandAni": about one second of tapping, looped by the game."""
    tl = csb.Timeline()
    tl.animation("HandAni", 0, 60)
    x = HAND_TIP[0]
    tl.track("hand", "position", [(0, (x, HAND_LIFT)), (22, (x, 0), "in"), (32, (x, 0)),
                                  (60, (x, HAND_LIFT), "out")])
    tl.track("hand", "scale", [(22, 1), (26, (1.06, 0.92)), (32, 1)])
    return tl


def pulse(tl, path, start, end, low=1.0, high=1.08):
    """A gentle looping pulse of a node's scale over [start, end]."""
    mid = (start + end) // 2
    tl.track(path, "scale", [(start, low), (mid, high, "inout"), (end, low, "inout")])


def fade_keys(start, end, a, b, ease="linear"):
    return [(start, a), (end, b, ease)]


# ---------------------------------------------------------------- popups

def speech_bubble(text, border, size=(580, 230), font=30, max_lines=3):
    """A popup's speech board: room for a face on the left and the line's
    words on a white card, the font shrunk until the words fit `max_lines`."""
    w, h = size
    c = Canvas(w, h)
    c.rrect((6, 10, w - 6, h - 4), 40, art.darker(border, 0.25), None)
    c.rrect((6, 4, w - 6, h - 10), 40, border, art.OUTLINE, 4)
    c.rrect((150, 18, w - 20, h - 24), 28, art.WHITE, None)
    lines = art.wrap(text, font, w - 200)
    while len(lines) > max_lines:
        font -= 2
        lines = art.wrap(text, font, w - 200)
    lh = font * 1.25
    y0 = (h - 14) / 2 - lh * (len(lines) - 1) / 2
    for i, ln in enumerate(lines):
        c.text(150 + (w - 170) / 2, y0 + i * lh, ln, font, art.OUTLINE, None)
    return c.image()


def popup_face(hair, mouth_open):
    """The round face that talks beside a popup's words."""
    c = Canvas(120, 120)
    c.circle(60, 64, 48, art.SKIN)
    c.pieslice((12, 12, 108, 104), 180, 360, hair)
    c.arc((12, 12, 108, 104), 180, 360, art.OUTLINE, 4)
    art.face(c, 60, 76, 40, lashes=True, smile=not mouth_open, open_mouth=mouth_open)
    return c.image()
