"""The exit dialogs (plain and with promoted apps) and the more-games panel.

The game tests these buttons by their boxes even while a dialog is closed,
so closed means out of reach: the exit board waits above the top of the
screen (frame 0 and the end of "exitOut"), and the privacy window waits
below the bottom (frame 0 and the end of "policyOutGoing"). The ad picture
counts as shown only at full opacity, so "adIncoming" ends at 255 and
"adOutGoing" at 0, which is also where it starts.
"""

import art
import csb
import kit
from art import Canvas

W, H = 640, 960
EXIT_OPEN = (320, 480)
EXIT_CLOSED = (320, 1500)      # above the top edge, every button with it
# The privacy window comes in over the title, above the main menu's Play and
# More fun buttons (their tops stand at 390 and 260), and left of the new-apps
# picture (from x = 512), so a child can still press Play while it is open.
MODAL_OPEN = (290, 655)
MODAL_CLOSED = (320, -500)     # below the bottom edge


def build(ctx):
    ctx.picture("exit/dim.png", art.solid(64, 96, art.BLACK))
    ctx.picture("exit/question.png", question())
    ctx.picture("exit/yes.png", art.pill_button(190, 90, art.GREEN, "Yes", icon="check"))
    ctx.picture("exit/no.png", art.pill_button(190, 90, art.RED, "No", icon="cross"))
    ctx.picture("exit/rateus.png", art.pill_button(280, 88, art.SUN, "Rate us", size=36,
                                                   icon="star"))
    ctx.picture("exit/icon.png", icon_placeholder())
    plain_exit(ctx)
    promo_exit(ctx)
    more_games(ctx)


def question():
    w, h = 460, 120
    c = Canvas(w, h)
    c.text(w / 2, h * 0.3, "Do you want", 44, art.PURPLE, art.WHITE, stroke=4)
    c.text(w / 2, h * 0.74, "to quit?", 44, art.PURPLE, art.WHITE, stroke=4)
    return c.image()


def icon_placeholder():
    """Where the game shows a promoted app's icon (200 x 200)."""
    d = 200
    c = Canvas(d, d)
    c.rrect((6, 6, d - 6, d - 6), 36, art.lighter(art.SKY, 0.5), art.OUTLINE, 5)
    c.star(d / 2, d * 0.44, 50, art.SUN, art.OUTLINE, 4)
    c.text(d / 2, d * 0.8, "New game", 26, art.WHITE, art.OUTLINE, stroke=3)
    return c.image()


SUN_FACE = (40, 26)   # the smiling sun on an exit board: its height and face radius


def exit_board(w, h):
    im = art.panel(w, h, art.CREAM, art.LILAC, radius=44, width=12)
    c = Canvas(w, h)
    c.paste(im, 0, 0)
    y, r = SUN_FACE
    c.circle(w / 2, y, 30, art.SUN, art.OUTLINE, 4)
    art.face(c, w / 2, y, r, blush=True)
    return c.image()


def sun_face(w, h):
    """The unseen "face" mark of the sun on an exit board this big."""
    y, r = SUN_FACE
    return kit.face_mark((w, h), (w / 2, y), r)


def exit_timeline():
    tl = csb.Timeline()
    x, y = EXIT_OPEN
    tl.animation("exitIn", 0, 30)
    tl.track("text", "position", [(0, EXIT_CLOSED), (22, (x, y - 24), "out"),
                                  (30, EXIT_OPEN, "inout")])
    tl.track("dim", "opacity", [(0, 0), (20, 150)])
    tl.animation("exitOut", 40, 70)
    tl.track("text", "position", [(40, EXIT_OPEN), (46, (x, y - 20), "out"),
                                  (70, EXIT_CLOSED, "in")])
    tl.track("dim", "opacity", [(40, 150), (70, 0)])
    return tl


def dim():
    return csb.sprite("dim", "exit/dim.png", position=(W / 2, H / 2), scale=(10, 10), opacity=0,
                      z=-1)


def plain_exit(ctx):
    # The plain dialog raises the question by 80 (the game does it), so the
    # board has room above it.
    w, h = 520, 470
    ctx.picture("exit/board.png", exit_board(w, h))
    kids = [dim(), csb.sprite("text", "exit/board.png", position=EXIT_CLOSED, children=[
        sun_face(w, h),
        csb.sprite("Sprite_1", "exit/question.png", position=(w / 2, 230)),
        csb.sprite("yes", "exit/yes.png", position=(140, 90)),
        csb.sprite("no", "exit/no.png", position=(380, 90)),
    ])]
    ctx.scene("exitMenu.csb", "exitMenu", kids, exit_timeline())


def promo_exit(ctx):
    w, h = 560, 720
    ctx.picture("exit/boardPort.png", exit_board(w, h))
    kids = [dim(), csb.sprite("text", "exit/boardPort.png", position=EXIT_CLOSED, children=[
        sun_face(w, h),
        csb.sprite("Sprite_1", "exit/question.png", position=(w / 2, 600)),
        csb.sprite("exitAd_0", "exit/icon.png", position=(160, 400)),
        csb.sprite("exitAd_1", "exit/icon.png", position=(400, 400)),
        csb.sprite("rateus", "exit/rateus.png", position=(w / 2, 220)),
        csb.sprite("yes", "exit/yes.png", position=(150, 90)),
        csb.sprite("no", "exit/no.png", position=(410, 90)),
    ])]
    ctx.scene("exitMenuPort.csb", "exitMenuPort", kids, exit_timeline())


def more_games(ctx):
    # the big ad's frame (the game shows the downloaded ad picture in it)
    aw, ah = 400, 500
    c = Canvas(aw, ah)
    c.rrect((4, 4, aw - 4, ah - 4), 40, art.lighter(art.PINK, 0.6), art.OUTLINE, 6)
    c.rrect((24, 24, aw - 24, ah - 110), 26, art.WHITE, None)
    c.star(aw / 2, 200, 90, art.SUN, art.OUTLINE, 5)
    c.text(aw / 2, ah - 62, "Play more!", 44, art.WHITE, art.OUTLINE, stroke=5)
    ctx.picture("promo/ad.png", c.image())
    # 88 across, a finger's size: a tap near the cross closes rather than
    # opening the ad under it.
    ctx.picture("promo/cross.png", art.round_button(88, art.RED, "cross"))

    c = Canvas(120, 120)
    c.rrect((4, 4, 116, 116), 24, art.lighter(art.SKY, 0.4), art.OUTLINE, 4)
    c.star(60, 54, 32, art.SUN, art.OUTLINE, 3)
    ctx.picture("promo/new.png", c.image())
    # A frame laid over the cycling icons, with a "NEW" tag on its top edge:
    # the icons carry the app's name in their lowest fifth, which stays clear.
    top = 12  # the frame's rows start here; the tag rises above them
    c = Canvas(120, 120 + top)
    c.rrect((3, top + 3, 117, top + 117), 24, None, art.OUTLINE, 5)
    c.rrect((6, top + 6, 114, top + 114), 20, None, art.WHITE, 3)
    c.rrect((30, 1, 90, 25), 10, art.RED, art.OUTLINE, 3)
    c.text(60, 13, "NEW", 16, art.WHITE, art.OUTLINE, stroke=2)
    ctx.picture("promo/newFrame.png", c.image())

    ctx.picture("promo/privacy.png", art.pill_button(156, 88, art.LILAC, "Privacy", size=28))
    mw, mh = 440, 340
    c = Canvas(mw, mh)
    c.paste(art.panel(mw, mh, art.CREAM, art.SKY, radius=40, width=12), 0, 0)
    c.text(mw / 2, 74, "Privacy", 44, art.BLUE, art.WHITE, stroke=4)
    ctx.picture("promo/modal.png", c.image())
    # The link's picture is 88 high, a finger's size, with its words and
    # underline in the middle band.
    lw, lh, pad = 400, 88, 16
    c = Canvas(lw, lh)
    c.text(lw / 2, lh / 2 - 4, "Read our privacy policy", 30, art.BLUE, None, bold=True)
    c.line([(14, lh - pad - 8), (lw - 14, lh - pad - 8)], art.BLUE, 3)
    ctx.picture("promo/link.png", c.image())
    ctx.picture("promo/ok.png", art.pill_button(176, 88, art.GREEN, "OK", icon="check"))

    kids = [
        csb.sprite("ad", "promo/ad.png", position=(320, 500), opacity=0, z=3, children=[
            csb.sprite("cross", "promo/cross.png", position=(aw - 14, ah - 14))]),
        csb.sprite("newImg", "promo/new.png", position=(572, 665), children=[
            csb.sprite("newAppImages", "promo/newFrame.png", position=(60.22, 67.58 + top / 2))]),
        csb.sprite("privacyBtn", "promo/privacy.png", position=(552, 50)),
        csb.sprite("modal", "promo/modal.png", position=MODAL_CLOSED, z=2, children=[
            csb.sprite("cross", "promo/cross.png", position=(mw - 18, mh - 18)),
            csb.sprite("link", "promo/link.png", position=(mw / 2, 176)),
            csb.sprite("btnOk", "promo/ok.png", position=(mw / 2, 74)),
        ]),
    ]
    x, y = MODAL_OPEN
    tl = csb.Timeline()
    tl.animation("policyInComing", 0, 30)
    tl.track("modal", "position", [(0, MODAL_CLOSED), (22, (x, y + 20), "out"),
                                   (30, MODAL_OPEN, "inout")])
    tl.track("modal", "opacity", [(0, 255), (30, 255)])
    tl.track("modal", "scale", [(0, 1), (30, 1)])
    tl.animation("policyOutGoing", 40, 60)
    tl.track("modal", "opacity", [(40, 255), (56, 0)])
    tl.track("modal", "scale", [(40, 1), (56, 0.6, "in")])
    tl.track("modal", "position", [(40, MODAL_OPEN), (56, MODAL_OPEN), (60, MODAL_CLOSED)])
    tl.animation("adIncoming", 70, 100)
    tl.track("ad", "opacity", [(70, 0), (88, 255)])
    tl.track("ad", "scale", [(70, 0.3), (90, 1.08, "out"), (100, 1, "inout")])
    tl.animation("adOutGoing", 110, 130)
    tl.track("ad", "opacity", [(110, 255), (130, 0)])
    tl.track("ad", "scale", [(110, 1), (130, 0.3, "in")])
    ctx.scene("mainAdPort.csb", "mainAdPort", kids, tl)
