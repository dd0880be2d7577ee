"""The level-up popup: a board drops in with a bounce, shows the level's
number and fills one or two stars; home, refresh and next below.

The game plays "enter" and, at once, "star1" or "star2", so the second
replaces the first straight away: each star animation therefore brings the
board in by itself before its stars fill. "enter" alone does the drop.
"""

import art
import csb
import levels
import sound as snd
from art import Canvas
from screens.common import burst

W, H = 640, 960
PANEL = (520, 640)
SLOTS = [(130, 424), (260, 452), (390, 424)]
OFF = (320, 1400)      # the board waits above the screen
REST = (320, 470)


def build(ctx):
    ctx.picture("levelup/board.png", board())
    ctx.picture("levelup/dim.png", art.solid(64, 96, art.BLACK))
    ctx.picture("levelup/starSlot.png", star_slot())
    ctx.picture("levelup/starFill.png", art.star_picture(124, art.SUN, face=True))
    ctx.picture("levelup/level.png", art.text_banner("Level", 54, art.LILAC, stroke=6))
    ctx.picture("levelup/home.png", art.round_button(120, art.SKY, "home"))
    ctx.picture("levelup/refresh.png", art.round_button(120, art.ORANGE, "refresh"))
    ctx.picture("levelup/next.png", art.round_button(120, art.GREEN, "next"))
    for n in range(1, len(levels.CLASSES) + 1):
        ctx.picture(f"levelupNumebrs/{n}.png", digits(n))
    ctx.particles("particles/levelStar.plist", burst(count=50, life=0.8, duration=0.3,
                                                     speed=240, size=30))

    pw, ph = PANEL
    bg_kids = [
        csb.sprite("levelTitle", "levelup/level.png", position=(200, 300)),
        csb.sprite("levelNo", "levelupNumebrs/1.png", position=(350, 300)),
        csb.sprite("home", "levelup/home.png", position=(110, 110)),
        csb.sprite("refresh", "levelup/refresh.png", position=(260, 110)),
        csb.sprite("next", "levelup/next.png", position=(410, 110)),
    ]
    for i, p in enumerate(SLOTS, start=1):
        bg_kids.append(csb.sprite(f"starSlot{i}", "levelup/starSlot.png", position=p))
        bg_kids.append(csb.sprite(f"starFill{i}", "levelup/starFill.png", position=p, scale=0,
                                  z=1))
        bg_kids.append(csb.particles(f"particleStar{i}", "particles/levelStar.plist",
                                     position=p, autostart=False, z=2))
    kids = [csb.sprite("dim", "levelup/dim.png", position=(W / 2, H / 2), scale=(10, 10),
                       opacity=0, z=-1),
            csb.sprite("bg", "levelup/board.png", position=REST, children=bg_kids)]

    tl = csb.Timeline()
    tl.animation("enter", 0, 60)
    drop_in(tl, 0)
    tl.animation("star1", 70, 190)
    drop_in(tl, 70)
    fill(tl, 1, 130)
    tl.animation("star2", 200, 350)
    drop_in(tl, 200)
    fill(tl, 1, 260)
    fill(tl, 2, 288)
    ctx.scene("levelUpMenu.csb", "levelUpMenu", kids, tl)

    voice = snd.speak("Well done!", ctx.tmp, pitch_cents=100)
    s = snd.silence(0.2)
    for i, n in enumerate(("C6", "E6", "G6", "C7", "E7")):
        snd.mix(s, snd.tone(snd.note_freq(n), 0.8, ((1, 1), (2.76, 0.2)), decay=5), i * 0.08,
                0.3)
    snd.mix(s, snd.normalize(voice, 0.8), 0.5)
    ctx.sound("congratulation.mp3", snd.normalize(s, 0.85))


def drop_in(tl, f):
    """The board falls from above, bounces once and settles (one second)."""
    x, y = REST
    tl.track("bg", "position", [(f, OFF), (f + 34, (x, y - 30), "in"), (f + 44, (x, y + 18),
                                "out"), (f + 52, (x, y - 6), "inout"), (f + 60, REST, "inout")])
    tl.track("bg", "rotation", [(f, -8), (f + 34, 0, "in")])
    tl.track("dim", "opacity", [(f, 0), (f + 24, 150)])


def fill(tl, i, f):
    """Star i pops into its slot."""
    tl.track(f"bg/starFill{i}", "scale", [(f, 0), (f + 16, 1.35, "out"), (f + 28, 1, "inout")])
    tl.track(f"bg/starFill{i}", "rotation", [(f, -90), (f + 16, 0, "out")])


def board():
    w, h = PANEL
    im = art.panel(w, h, art.CREAM, art.PINK, radius=48, width=14)
    c = Canvas(w, h)
    c.paste(im, 0, 0)
    # a ribbon with the words at the top
    c.polygon([(40, 40), (w - 40, 40), (w - 14, 78), (w - 40, 116), (40, 116), (14, 78)],
              art.ROSE, art.OUTLINE, 4)
    c.text(w / 2, 78, "Well done!", 46, art.WHITE, art.OUTLINE, stroke=5)
    c.rrect((60, h - 360, w - 60, h - 240), 40, art.lighter(art.LILAC, 0.7), None)
    return c.image()


def star_slot():
    d = 124
    c = Canvas(d, d)
    c.star(d / 2, d / 2 + 4, d * 0.46, art.lighter(art.GREY, 0.2), art.darker(art.GREY, 0.25),
           4)
    return c.image()


def digits(n):
    s = str(n)
    return art.text_banner(s, 110, [art.ORANGE, art.PINK, art.SKY, art.GREEN, art.PURPLE][n % 5],
                           stroke=9)
