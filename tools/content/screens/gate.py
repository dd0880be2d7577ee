"""The grown-ups' question asked before a link leaves the game (when the
parental gate is on): three numbers written as words, a keypad of digits to
tap them on, and a way back. A child who cannot read yet cannot answer it.

The game puts "ParentalGate.csb" over the running screen, sets the three
word pictures ("gate/word" + digit + ".png") on "board/word1" … "word3",
shows "board/dot" + n + "/on" as the digits come in and tests "board/key0" …
"key9" and "board/back" by their boxes.
"""

import art
import csb
from art import Canvas

W, H = 640, 960
BOARD = (560, 780)
BOARD_AT = (320, 470)
WORDS = ("zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine")
WORD_SIZE = (168, 64)
KEY_D = 104
# Phone order: 1 2 3 / 4 5 6 / 7 8 9 / 0, in the board's own points.
KEYS = {d: (130 + 150 * ((d - 1) % 3), 436 - 114 * ((d - 1) // 3)) for d in range(1, 10)}
KEYS[0] = (280, 94)


def build(ctx):
    bw, bh = BOARD
    ctx.picture("gate/dim.png", art.solid(64, 96, art.BLACK))
    ctx.picture("gate/board.png", board(bw, bh))
    ctx.picture("gate/back.png", art.round_button(88, art.RED, "cross"))
    for d, word in enumerate(WORDS):
        ctx.picture(f"gate/word{d}.png", word_picture(word))
        ctx.picture(f"gate/key{d}.png", key_picture(d))
    ctx.picture("gate/dot.png", dot(False))
    ctx.picture("gate/dotOn.png", dot(True))

    kids = [csb.sprite("back", "gate/back.png", position=(bw - 26, bh - 26), z=2)]
    for i in range(3):
        kids.append(csb.sprite(f"word{i + 1}", "gate/word0.png",
                               position=(bw / 2 + (i - 1) * 178, 578)))
        kids.append(csb.sprite(f"dot{i + 1}", "gate/dot.png",
                               position=(bw / 2 + (i - 1) * 44, 520), children=[
                                   csb.sprite("on", "gate/dotOn.png", position=(13, 13),
                                              visible=False)]))
    for d, at in sorted(KEYS.items()):
        kids.append(csb.sprite(f"key{d}", f"gate/key{d}.png", position=at))
    root = [
        csb.sprite("dim", "gate/dim.png", position=(W / 2, H / 2), scale=(10, 10), opacity=0),
        csb.sprite("board", "gate/board.png", position=BOARD_AT, children=kids),
    ]
    tl = csb.Timeline()
    tl.animation("gateIn", 0, 20)
    tl.track("dim", "opacity", [(0, 0), (14, 190)])
    tl.track("board", "scale", [(0, 0.6), (14, 1.04, "out"), (20, 1, "inout")])
    ctx.scene("ParentalGate.csb", "question", root, tl)


def board(w, h):
    c = Canvas(w, h)
    c.paste(art.panel(w, h, art.CREAM, art.LILAC, radius=44, width=12), 0, 0)
    lock(c, 78, 76)
    c.text(w / 2 + 24, 76, "For grown-ups", 42, art.PURPLE, art.WHITE, stroke=4)
    c.text(w / 2, 146, "Tap these numbers in order:", 28, art.OUTLINE, None)
    return c.image()


def lock(c, cx, cy):
    """A small padlock beside the title (y downwards on the canvas)."""
    c.arc((cx - 16, cy - 34, cx + 16, cy + 2), 180, 360, art.OUTLINE, 6)
    c.rrect((cx - 24, cy - 12, cx + 24, cy + 26), 8, art.SUN, art.OUTLINE, 4)
    c.circle(cx, cy + 6, 5, art.OUTLINE, None)


def word_picture(word):
    w, h = WORD_SIZE
    c = Canvas(w, h)
    c.rrect((3, 3, w - 3, h - 3), 18, art.WHITE, art.LILAC, 3)
    c.text(w / 2, h / 2, word, 36, art.BLUE, None)
    return c.image()


def key_picture(d):
    col = art.SKY
    c = Canvas(KEY_D, KEY_D)
    r = KEY_D / 2 - 3
    c.circle(KEY_D / 2, KEY_D / 2 + 3, r - 1, art.darker(col, 0.3), None)
    c.circle(KEY_D / 2, KEY_D / 2, r - 2, col, art.OUTLINE, 4)
    c.ellipse((KEY_D * 0.24, KEY_D * 0.12, KEY_D * 0.6, KEY_D * 0.3), art.lighter(col, 0.5),
              None)
    c.text(KEY_D / 2, KEY_D / 2 + 2, str(d), 54, art.WHITE, art.OUTLINE, stroke=5)
    return c.image()


def dot(on):
    c = Canvas(26, 26)
    if on:
        c.circle(13, 13, 11, art.GREEN, art.OUTLINE, 3)
    else:
        c.circle(13, 13, 11, art.WHITE, art.OUTLINE, 3)
    return c.image()
