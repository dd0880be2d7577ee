"""The loading screen, the sound buttons, the top band and the publisher's
splash: the kestrel flies in and lands, then the name "Kestrel Works"."""

import math

import art
import csb
import sound as snd
from PIL import Image
from art import Canvas
from screens.common import burst, BUTTON, GLOW_TEX, STAR_TEX

W, H = 640, 960


def build(ctx):
    loading_screen(ctx)
    sound_buttons(ctx)
    ctx.picture("black.png", art.solid(66, 10, art.BLACK))
    splash(ctx)


# ---------------------------------------------------------------- loading

def loading_screen(ctx):
    # Shown once as it is and once turned by 90 degrees over it: a square
    # sunburst around its centre looks the same both ways.
    ctx.picture("Adloading/bg.png", art.sunburst(
        960, [art.lighter(art.PINK, 0.55), art.lighter(art.LILAC, 0.45),
              art.lighter(art.PINK, 0.3)], rays=20, center_color=art.lighter(art.SUN, 0.5)))

    w, h = 540, 330
    c = Canvas(w, h)
    c.rrect((6, 14, w - 6, h - 4), 60, art.darker(art.LILAC, 0.2), None)
    c.rrect((6, 6, w - 6, h - 12), 60, art.WHITE, art.OUTLINE, 5)
    c.rrect((22, 22, w - 22, h - 28), 46, art.lighter(art.PINK, 0.75), None)
    for x, y, s in ((52, 60, 14), (w - 56, 70, 12), (60, h - 70, 10), (w - 60, h - 64, 15)):
        c.star(x, y, s, art.SUN, art.OUTLINE, 2)
    ctx.picture("Adloading/textBg.png", c.image())

    ctx.picture("Adloading/pub.png", art.text_banner("Kestrel Works", 34, art.ORANGE))
    ctx.picture("Adloading/title.png", art.text_banner("Lumarelle", 80, art.PINK, stroke=7))

    # The strip is the bar's frame (clear inside, drawn over the bar) with a
    # word above; the picture is as tall below the frame as above it, so its
    # centre is the frame's centre and the bar lines up when both share a spot.
    sw, sh, fw, fh, b = 480, 140, 480, 64, 12
    c = Canvas(sw, sh)
    top = (sh - fh) / 2
    c.text(sw / 2, top - 22, "Loading...", 28, art.WHITE, art.OUTLINE, stroke=4)
    c.rrect((0, top, fw, top + fh), fh / 2, art.PINK, art.OUTLINE, 4)
    c.d.rounded_rectangle(c._box((b, top + b, fw - b, top + fh - b)),
                          radius=(fh / 2 - b) * art.SS, fill=(0, 0, 0, 0))
    c.rrect((b - 2, top + b - 2, fw - b + 2, top + fh - b + 2), fh / 2 - b + 2, None,
            art.OUTLINE, 3)
    ctx.picture("Adloading/strip.png", c.image())

    bw, bh = fw - 2 * b, fh - 2 * b
    c = Canvas(bw, bh)
    c.rrect((0, 0, bw, bh), bh / 2, art.SUN, None)
    c.rrect((6, 5, bw - 6, bh * 0.42), bh * 0.2, art.lighter(art.SUN, 0.55), None)
    for x in range(10, bw, 36):
        c.polygon([(x, bh), (x + 14, bh), (x + 30, 0), (x + 16, 0)],
                  art.lighter(art.ORANGE, 0.3) + (110,), None)
    ctx.picture("Adloading/bar.png", c.image())

    ctx.particles("Adloading/title.plist", burst(
        texture=STAR_TEX, count=30, life=1.4, duration=-1, speed=18, size=22, end_size=4,
        area=(250, 140), gravity=(0, 10), colors=((1, 1, 0.7), (1, 0.6, 0.85))))


def sound_buttons(ctx):
    # As big as the levels' other buttons, which stand 70 points apart.
    ctx.picture("soundOn.png", art.round_button(BUTTON, art.PINK, "note"))
    ctx.picture("soundOff.png", art.round_button(BUTTON, art.GREY, "note_off"))


# ---------------------------------------------------------------- splash

def kestrel_body():
    """The bird facing right, wings drawn separately."""
    w, h = 220, 170
    c = Canvas(w, h)
    rust, cream, slate = (214, 120, 70), (255, 236, 205), (126, 150, 196)
    # tail
    c.polygon([(10, 70), (70, 80), (70, 112), (6, 108)], art.darker(rust, 0.1))
    for x in (22, 40):
        c.line([(x, 80), (x + 2, 104)], art.OUTLINE, 3)
    # body
    c.ellipse((44, 50, 176, 150), rust)
    c.ellipse((92, 84, 172, 148), cream, None)
    for x, y in ((110, 104), (128, 118), (146, 102), (120, 132), (150, 126)):
        c.circle(x, y, 3.5, art.darker(rust, 0.25), None)
    # head
    c.circle(160, 56, 44, slate)
    c.pieslice((122, 40, 198, 100), 20, 160, cream)
    c.line([(148, 64), (144, 92)], art.OUTLINE, 6)  # the kestrel's "moustache"
    # beak
    c.polygon([(196, 48), (216, 58), (200, 70)], art.SUN)
    c.arc((196, 52, 214, 72), 270, 40, art.OUTLINE, 2)
    # eye
    c.circle(174, 46, 13, art.WHITE)
    c.circle(177, 46, 8, art.OUTLINE, None)
    c.circle(179, 42, 3, art.WHITE, None)
    c.ellipse((148, 66, 164, 76), art.lighter(art.RED, 0.45), None)
    # feet
    for x in (104, 130):
        c.line([(x, 146), (x, 162)], art.SUN, 5)
        c.line([(x - 8, 164), (x + 8, 164)], art.SUN, 5)
    return c.image()


def kestrel_wing():
    """A pointed wing sweeping back; its shoulder is at the picture's right middle."""
    w, h = 170, 70
    c = Canvas(w, h)
    c.polygon([(4, 22), (60, 4), (166, 30), (120, 46), (70, 62), (8, 50)], (190, 104, 62))
    for x in (70, 100, 128):
        c.line([(x, 22 + (x - 70) * 0.06), (x - 18, 52 - (x - 70) * 0.15)], art.OUTLINE, 3)
    c.polygon([(8, 26), (58, 10), (96, 20), (50, 36)], (126, 150, 196), None)
    return c.image().transpose(Image.FLIP_LEFT_RIGHT)


def splash(ctx):
    bg = art.gradient(W, H, (255, 248, 236), (255, 226, 236))
    c = Canvas(W, H)
    c.paste(bg, 0, 0)
    rays = Canvas(W, H)
    for i in range(12):
        a = math.radians(i * 30)
        rays.polygon([(320, 430), (320 + 900 * math.cos(a), 430 + 900 * math.sin(a)),
                      (320 + 900 * math.cos(a + 0.22), 430 + 900 * math.sin(a + 0.22))],
                     (255, 255, 255, 110), None)
    c.compose(rays)
    ctx.picture("splash/bg.png", c.image())

    c = Canvas(220, 90)
    c.ellipse((4, 40, 216, 86), art.darker(art.PINK, 0.2), art.OUTLINE, 4)
    c.rrect((4, 26, 216, 64), 10, art.PINK, None)
    c.ellipse((4, 8, 216, 54), art.lighter(art.PINK, 0.4), art.OUTLINE, 4)
    c.line([(6, 31), (6, 62)], art.OUTLINE, 4)
    c.line([(214, 31), (214, 62)], art.OUTLINE, 4)
    ctx.picture("splash/podium.png", c.image())
    ctx.picture("splash/kestrel.png", kestrel_body())
    ctx.picture("splash/wing.png", kestrel_wing())
    ctx.picture("splash/name.png", art.text_banner("Kestrel Works", 64, art.ORANGE, stroke=7))
    ctx.picture("splash/presents.png", art.text_banner("presents", 30, art.PURPLE,
                                                       shadow=False, stroke=3))

    land = (320, 575)
    kids = [
        csb.sprite("bg", "splash/bg.png", position=(320, 480)),
        csb.sprite("podium", "splash/podium.png", position=(320, 452)),
        csb.node("bird", position=(-160, 820), rotation=-12, scale=1.3, children=[
            csb.sprite("wingBack", "splash/wing.png", position=(20, 28), anchor=(0.97, 0.5),
                       rotation=40, color=(215, 190, 180), z=-1),
            csb.sprite("body", "splash/kestrel.png", position=(0, 0)),
            csb.sprite("wingFront", "splash/wing.png", position=(10, 18), anchor=(0.97, 0.5),
                       rotation=40),
        ]),
        csb.sprite("name", "splash/name.png", position=(320, 340), scale=0, opacity=0),
        csb.sprite("presents", "splash/presents.png", position=(320, 262), opacity=0),
    ]
    tl = csb.Timeline()
    tl.animation("timeLineSN", 0, 220)
    tl.track("bird", "position", [(0, (-160, 820)), (80, land, "out"), (96, (320, 555)),
                                  (106, land, "out")])
    tl.track("bird", "rotation", [(0, -12), (70, -4), (86, 0, "out")])
    flap = []
    for k, f in enumerate(range(0, 96, 12)):
        flap.append((f, 55 if k % 2 == 0 else -30))
    flap += [(104, 20), (116, -12, "out")]
    tl.track("bird/wingFront", "rotation", flap)
    tl.track("bird/wingBack", "rotation", [(k[0], k[1] + 14) + tuple(k[2:]) for k in flap])
    tl.track("name", "opacity", [(0, 0), (110, 0), (130, 255)])
    tl.track("name", "scale", [(0, 0), (110, 0), (134, 1.15, "out"), (146, 1.0, "inout")])
    tl.track("presents", "opacity", [(0, 0), (150, 0), (180, 255)])
    tl.track("podium", "scale", [(0, (1, 1)), (100, (1, 1)), (106, (1.08, 0.9)),
                                 (116, (1, 1), "out")])
    ctx.scene("splashPortKestrel.csb", "splashPortKestrel", kids, tl)

    ctx.particles("particles/onPodium.plist", burst(
        texture=STAR_TEX, count=70, life=1.2, duration=0.6, speed=240, size=30, angle=90,
        spread=120, gravity=(0, -260), area=(90, 8), colors=((1, 0.8, 0.3), (1, 0.5, 0.7))))
    ctx.sound("allPubSounds/kestrel.mp3", jingle())


def jingle():
    """About two seconds: a bright rising arpeggio, a chord, two chirps."""
    s = snd.silence(2.1)
    bell = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.05))
    for i, n in enumerate(("G5", "C6", "E6", "G6")):
        snd.mix(s, snd.tone(snd.note_freq(n), 0.7, bell, decay=5), 0.05 + i * 0.12, 0.35)
    for n in ("C5", "E5", "G5", "C6"):
        snd.mix(s, snd.tone(snd.note_freq(n), 1.5, bell, attack=0.01, decay=2.2), 0.55, 0.2)
    for at in (1.25, 1.45):
        snd.mix(s, snd.tone(2600, 0.12, ((1, 1.0),), attack=0.005, decay=18, glide_to=3600,
                            vibrato=0.02), at, 0.25)
    return snd.normalize(s, 0.8)
