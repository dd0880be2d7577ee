"""What every level shares: round buttons, the photo frame, the completion
stars, the sparkles, the hint hand, the common sounds and the bitmap font."""

import art
import csb
import kit
import sound as snd
from art import Canvas

# Particle textures (white, tinted by the particle colours).
STAR_TEX = "particles/star.png"
GLOW_TEX = "particles/glow.png"
CONFETTI_TEX = "particles/confetti.png"


def build(ctx):
    buttons(ctx)
    photo_frame(ctx)
    particle_textures(ctx)
    particle_files(ctx)
    completion_effect(ctx)
    hint_hand(ctx)
    bitmap_font(ctx)
    sounds(ctx)


# The levels put their home, next, photo and sound buttons 70 points apart,
# and level 3 puts them 30 points above the bottom edge: at 60 points across
# they stand clear of each other and of the edges everywhere.
BUTTON = 60


def buttons(ctx):
    for name, color, icon in (("home.png", art.SKY, "home"), ("next.png", art.GREEN, "next"),
                              ("camera.png", art.LILAC, "camera")):
        ctx.picture(name, art.round_button(BUTTON, color, icon))
    ctx.picture("replay.png", art.round_button(90, art.ORANGE, "replay"))


def photo_frame(ctx):
    """A 640 x 960 border of rounded wood with hearts and stars; the middle
    stays clear so the photo shows through."""
    w, h, b = 640, 960, 34
    c = Canvas(w, h)
    c.rrect((0, 0, w, h), 30, art.PINK, art.OUTLINE, 6)
    c.d.rounded_rectangle(c._box((b, b, w - b, h - b)), radius=20 * art.SS, fill=(0, 0, 0, 0))
    c.rrect((b - 4, b - 4, w - b + 4, h - b + 4), 22, None, art.OUTLINE, 5)
    c.rrect((8, 8, w - 8, h - 8), 26, None, art.lighter(art.PINK, 0.5), 3)
    r = art.rng(7)
    spots = [(x, b / 2) for x in range(60, w - 40, 90)] + \
            [(x, h - b / 2) for x in range(60, w - 40, 90)] + \
            [(b / 2, y) for y in range(90, h - 60, 110)] + \
            [(w - b / 2, y) for y in range(90, h - 60, 110)]
    for i, (x, y) in enumerate(spots):
        if i % 2:
            art.heart(c, x, y, 11, art.WHITE, art.OUTLINE, 2)
        else:
            c.star(x, y, 12, art.SUN, art.OUTLINE, 2, rotation=r.uniform(-20, 20))
    for x, y in ((b, b), (w - b, b), (b, h - b), (w - b, h - b)):
        c.circle(x, y, 26, art.SUN, art.OUTLINE, 4)
        art.heart(c, x, y + 1, 14, art.ROSE, art.OUTLINE, 2)
    ctx.picture("frame.png", c.image())


def particle_textures(ctx):
    c = Canvas(32, 32)
    c.star(16, 17, 15, art.WHITE, None)
    ctx.picture(STAR_TEX, c.image())
    ctx.picture(GLOW_TEX, art.glow(32))
    c = Canvas(16, 24)
    c.rrect((2, 2, 14, 22), 3, art.WHITE, None)
    ctx.picture(CONFETTI_TEX, c.image())


def burst(texture=STAR_TEX, count=60, life=0.9, duration=0.25, speed=260, size=30,
          end_size=6, colors=((1, 0.85, 0.3), (1, 0.5, 0.75)), spread=360, angle=90,
          gravity=(0, -120), area=(0, 0), additive=True, spin=(0, 180), lifevar=0.3,
          speedvar=None):
    """Settings of one particle burst (the format doc's keys)."""
    (r0, g0, b0), (r1, g1, b1) = colors
    return {
        "maxParticles": count, "duration": duration,
        "particleLifespan": life, "particleLifespanVariance": life * lifevar,
        "angle": angle, "angleVariance": spread / 2,
        "speed": speed, "speedVariance": speed * 0.4 if speedvar is None else speedvar,
        "gravityx": gravity[0], "gravityy": gravity[1],
        "sourcePositionVariancex": area[0], "sourcePositionVariancey": area[1],
        "startParticleSize": size, "startParticleSizeVariance": size * 0.3,
        "finishParticleSize": end_size,
        "startColorRed": r0, "startColorGreen": g0, "startColorBlue": b0,
        "startColorAlpha": 1,
        "finishColorRed": r1, "finishColorGreen": g1, "finishColorBlue": b1,
        "finishColorAlpha": 0,
        "rotationStart": spin[0], "rotationEnd": spin[1],
        "textureFileName": texture, "blendFuncDestination": 1 if additive else 771,
    }


def particle_files(ctx):
    ctx.particles("particles/explosion.plist", burst(count=90, life=1.0, speed=320, size=34))
    # Follows the finger while it is down: big coloured stars spraying out, so
    # even a short tap that hits nothing answers with a burst a child sees.
    ctx.particles("particles/tinyExp.plist", burst(
        count=60, life=0.55, duration=-1, speed=110, size=40, end_size=8,
        colors=((1, 0.68, 0.15), (0.75, 0.35, 1)), gravity=(0, -60), area=(8, 8),
        additive=False, spin=(0, 270)))
    ctx.particles("particles/dressExp.plist", burst(
        count=70, life=1.1, duration=0.35, speed=300, size=28, spread=80, gravity=(0, -300),
        colors=((1, 0.6, 0.85), (0.7, 0.6, 1)), area=(30, 0)))
    # Level 10's party: confetti raining from the top edge.
    ctx.particles("particles/NewEndExplosionGame.plist", burst(
        texture=CONFETTI_TEX, count=160, life=3.2, duration=2.5, speed=120, size=18,
        end_size=14, angle=270, spread=40, gravity=(0, -60), area=(330, 10),
        colors=((1, 0.5, 0.7), (0.5, 0.8, 1)), additive=False, spin=(0, 540)))
    ctx.particles("particles/starBurst.plist", burst(count=40, life=0.9, speed=220, size=36))


def completion_effect(ctx):
    """Five star bursts spread over the screen, all waiting to be started."""
    spots = [(150, 720), (490, 760), (320, 520), (140, 300), (500, 280)]
    kids = [csb.particles(f"Star{i + 1}", "particles/starBurst.plist", position=p,
                          autostart=False) for i, p in enumerate(spots)]
    ctx.scene("CompletionEffect.csb", "CompletionEffect", kids)


def hint_hand(ctx):
    ctx.picture(kit.HAND_PICTURE, art.hand_pointer(*kit.HAND_PICTURE_SIZE))
    # The file's root is a hint hand itself, so its tracks are checked on one.
    ctx.scene(kit.HAND_TIMELINE, "HandPointer", kit.hand_children(), kit.hand_timeline(),
              size=kit.HAND_BOX)


def bitmap_font(ctx):
    """ASCII 32..127 in 16 x 6 cells of 32 x 48, white on transparent."""
    cw, ch = 32, 48
    size = 34
    while max(art.text_size(chr(k), size)[0] for k in range(33, 127)) > cw - 2:
        size -= 1
    c = Canvas(16 * cw, 6 * ch)
    for code in range(33, 127):  # 32 is the space, 127 is left empty
        i = code - 32
        x, y = (i % 16) * cw, (i // 16) * ch
        # one baseline for every glyph, so "g" hangs below "a"
        c.text(x + cw / 2, y + ch * 0.74, chr(code), size, art.WHITE, None, bold=True,
               anchor="ms")
    ctx.picture("fonts/ascii.png", c.image())


# ---------------------------------------------------------------- sounds

def sounds(ctx):
    ctx.sound("selection.mp3", click())
    ctx.sound("popup-come.mp3", whoosh())
    ctx.sound("camera.mp3", shutter())
    ctx.sound("Dressselection.mp3", sparkle_chime())
    ctx.sound("Makeselection.mp3", bloop())
    tmp = ctx.tmp
    giggle = snd.speak("hee hee hee!", tmp, pitch_cents=300)
    ctx.sound("expressions/0.mp3", snd.soft_level(giggle))
    ctx.sound("expressions/1.mp3", snd.soft_level(snd.speak("Wow!", tmp)))
    ctx.sound("expressions/2.mp3", snd.soft_level(snd.speak("Yay!", tmp, pitch_cents=150)))
    ctx.sound("wrong-tap.mp3", soft_boop())


def soft_boop():
    """A tap that hits nothing: two round, low notes falling a third, no
    buzz and no click, so it says "not there" without scolding."""
    s = snd.silence(0.05)
    for at, f in ((0.0, snd.note_freq("E5")), (0.11, snd.note_freq("C5"))):
        snd.mix(s, snd.tone(f, 0.22, ((1, 1.0), (2, 0.15)), attack=0.012, decay=14), at)
    return snd.soft_level(snd.lowpass(s, 2500))


def click():
    s = snd.tone(1400, 0.06, ((1, 1.0), (2, 0.3)), attack=0.001, decay=60, glide_to=700)
    snd.mix(s, snd.tone(2600, 0.03, attack=0.0005, decay=120), 0, 0.3)
    return snd.normalize(s, 0.7)


def whoosh():
    n = snd.noise(0.55, seed=3, attack=0.25, decay=9)
    s = snd.lowpass(n, 300, 3000)
    s = snd.normalize(s, 0.55)
    snd.mix(s, snd.tone(snd.note_freq("E6"), 0.3, ((1, 1), (2.7, 0.2)), decay=10), 0.28, 0.25)
    return s


def shutter():
    s = snd.silence(0.35)
    for at, seed in ((0.0, 5), (0.09, 6)):
        snd.mix(s, snd.highpass(snd.noise(0.06, seed=seed, attack=0.001, decay=70), 1500), at)
    snd.mix(s, snd.tone(180, 0.12, ((1, 1), (3, 0.4)), attack=0.002, decay=40), 0.0, 0.4)
    return snd.normalize(s, 0.75)


def sparkle_chime():
    s = snd.silence(0.1)
    for i, n in enumerate(("C6", "E6", "G6", "C7")):
        snd.mix(s, snd.tone(snd.note_freq(n), 0.5, ((1, 1), (2.76, 0.25), (5.4, 0.1)),
                            decay=7), i * 0.07, 0.5)
    return snd.normalize(s, 0.7)


def bloop():
    s = snd.tone(300, 0.18, ((1, 1.0), (2, 0.2)), attack=0.002, decay=14, glide_to=900)
    return snd.normalize(s, 0.7)
