"""The photo screen's own picture: the empty photo card it shows when there is
no usable capture (the game keeps its home and replay buttons over it, at the
lower left)."""

import art
from art import Canvas

W, H = 640, 960


def build(ctx):
    ctx.picture("SnapShot/noPhoto.png", empty_photo_card())


def empty_photo_card():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (255, 226, 238), (226, 214, 255)), 0, 0)
    r = art.rng(31)
    for _ in range(26):
        x, y = r.uniform(30, W - 30), r.uniform(30, H - 30)
        if r.random() < 0.5:
            art.heart(c, x, y, r.uniform(8, 16), art.lighter(art.PINK, 0.4), None)
        else:
            c.star(x, y, r.uniform(8, 15), art.lighter(art.SUN, 0.3), None)
    # A tilted instant-photo card with an empty, sky-blue picture area and a
    # big camera in it: the photo that is not there yet.
    card = Canvas(420, 500)
    card.rrect((6, 10, 414, 494), 26, art.darker(art.LILAC, 0.3), None)
    card.rrect((6, 4, 414, 488), 26, art.CREAM, art.OUTLINE, 6)
    card.rrect((36, 34, 384, 382), 16, (206, 232, 255), art.OUTLINE, 5)
    for i in range(5):
        x = 72 + i * 69
        card.circle(x, 350 - (i % 2) * 16, 26, art.lighter((206, 232, 255), 0.6), None)
    art._icon(card, "camera", 210, 214, 96)
    art.heart(card, 210, 436, 22, art.ROSE, art.OUTLINE, 4)
    art.heart(card, 150, 440, 12, art.PINK, art.OUTLINE, 3)
    art.heart(card, 270, 440, 12, art.PINK, art.OUTLINE, 3)
    im = card.image().rotate(-4, expand=True, resample=3)
    c.paste(im, (W - im.width) / 2 + 40, 150)
    return c.image()
