"""Node trees and timelines that several screens share (levels too).

The hint hand: every "HandPointer" node is built by `hand_pointer()` so that
the one timeline "HandAni1.csb" can drive any of them. The node is a plain
node whose box is the hand's area; its child "hand" carries the picture and
is what the tap motion moves, so the game can place "HandPointer" anywhere
without the animation fighting over its position.

Geometry: with the node at P, the fingertip taps the point P + HAND_TIP
(37 right, 190 below); at rest it hovers HAND_LIFT points above that.
"""

import csb

HAND_PICTURE = "HandPointer.png"
HAND_PICTURE_SIZE = (96, 136)
HAND_TIP_X = 0.36          # fingertip across the picture (from its left edge)
HAND_BOX = (100, 190)      # the node's size: the hand's area, tip at the bottom
HAND_TIP = (HAND_TIP_X * HAND_PICTURE_SIZE[0], -HAND_BOX[1])
HAND_LIFT = 20
HAND_TIMELINE = "HandAni1.csb"


def hand_pointer(position, name="HandPointer", visible=True, z=20):
    """The hint hand node; place it at target - HAND_TIP to tap `target`."""
    return csb.node(name, position=position, anchor=(0, 1), size=HAND_BOX, z=z,
                    visible=visible, children=hand_children())


def hand_children():
    return [csb.sprite("hand", HAND_PICTURE, position=(HAND_TIP[0], HAND_LIFT),
                       anchor=(HAND_TIP_X, 0))]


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
