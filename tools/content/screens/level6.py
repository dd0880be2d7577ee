"""Level 6, foot spa: the girl sits on the spa chair with her feet in front
of her. First a fish tank goes round her feet (the fishes are added), then
the foot steamer comes with its on and off buttons; then the item tray
slides up with its seven items one at a time (germ spray, scrub, cream,
shower, towel, skin-tone box, applicator), the masks lie on the feet, the
nail tray shows the toe nails close up, and the skin-tone grid offers three
tones and a done button.

Layout (design points): the feet stand at FEET; the hint hand taps the fish
bag ("item1") where the file puts it, then the steamer's on button at
(289, 211) and its off button at (338, 211) (the game places the hand at
(252, 401) and (301, 401)). The item tray sits at the scene's origin
without scale once it has come in, so its item positions are screen
positions; the masks are the tray's children and lie on the feet.

The tray timeline is the story in frame order with the game's rest frames
70, 300, 400, 490, 740 and 940 inside the waiting animations; masks and the
feet are never keyed (the game rubs and fades them).
"""

import math

import art
import csb
import kit
import sound as snd
import spa
from art import Canvas

W, H = 640, 960
P = "level6"

FEET = (330, 360)
SLOT = (62, 226)
# the scrub sits a little right of the cream: its whole brush on the screen, pulsing too
HOMES = {2: (75, 240.59), 3: (49.8, 240.59), 5: (78.43, 181.83), 7: (389.32, 181.89)}
OFF = (-140, 226)
FISH_BAG = (110, 250)
ON_BUTTON = (289, 211)
OFF_BUTTON = (338, 211)
TANK_AT = (330, 300)
TRAY_DOWN = (0, -420)
GRID_AT = (560, 560)
TONES = [(255, 214, 182), (222, 170, 126), (150, 100, 70)]
TRAY_END = 970

LINE1 = "Welcome to my foot spa!"


def build(ctx):
    pictures(ctx)
    spa.girl_pictures(ctx, P, art.LILAC)
    spa.girl_scene(ctx, "FootSpaGirl.csb", P, head_ani=True)
    fish_tank(ctx)
    steam_tank(ctx)
    spa.tools(ctx)
    spa.tray(ctx, "FootSpaNailCuttingBg.csb", f"{P}/toes.png", spa.nail_tip((255, 200, 230)))
    spa.particles(ctx)
    item_tray(ctx)
    scene(ctx)
    # Popup 2 is not spoken here: it is the nail salon's thank-you in level 7,
    # whose voice is "sounds/ThanksPop/1.mp3".
    spa.popups(ctx, "FootSpa", P, LINE1, "Thank you! Bye!")
    sounds(ctx)


# ---------------------------------------------------------------- pictures

def background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (246, 230, 255), (255, 240, 246)), 0, 0)
    for x in range(0, W, 80):
        c.rect((x, 0, x + 40, H - 420), art.lighter(art.LILAC, 0.75))
    c.rect((0, H - 420, W, H), (236, 210, 190))
    c.line([(0, H - 420), (W, H - 420)], art.OUTLINE, 5)
    for y in range(H - 380, H, 60):
        c.line([(0, y), (W, y)], (222, 192, 170), 3)
    # the chair behind the girl
    c.rrect((150, 120, 470, 520), 60, art.lighter(art.ROSE, 0.45), art.OUTLINE, 6)
    c.rrect((120, 420, 500, 560), 40, art.lighter(art.ROSE, 0.3), art.OUTLINE, 6)
    return c.image()


def feet(skin):
    """Two lower legs with their feet, toes towards the player."""
    c = Canvas(280, 260)
    shade = art.darker(skin, 0.12)
    for cx in (90, 190):
        c.rrect((cx - 34, 0, cx + 34, 170), 30, skin, art.OUTLINE, 5)
        c.ellipse((cx - 56, 120, cx + 56, 250), skin, art.OUTLINE, 5)
        for i, dx in enumerate((-36, -18, 0, 18, 36)):
            r = 13 if i == (0 if cx < 140 else 4) else 10
            c.circle(cx + dx, 238 - abs(dx) * 0.3, r, skin, art.OUTLINE, 3)
        c.arc((cx - 30, 140, cx + 30, 190), 200, 340, shade, 3)
    return c.image()


def germ(i, hue):
    """One frame of a wobbling germ with a cross little face."""
    c = Canvas(70, 70)
    ph = i * 2 * math.pi / 10
    pts = []
    for k in range(14):
        a = k * 2 * math.pi / 14
        r = 24 + 4 * math.sin(3 * a + ph)
        pts.append((35 + r * math.cos(a), 35 + r * math.sin(a)))
    c.polygon(pts, hue, art.OUTLINE, 3)
    for sx in (-1, 1):
        c.circle(35 + sx * 9, 31, 4, art.WHITE, art.OUTLINE, 2)
    c.arc((25, 38, 45, 52), 200, 340, art.OUTLINE, 3)
    return c.image()


def flame(i):
    c = Canvas(60, 70)
    h = 46 + 10 * math.sin(i * 2 * math.pi / 25 * 3)
    sway = 6 * math.sin(i * 2 * math.pi / 25 * 2)
    c.polygon([(30 + sway, 68 - h - 10), (52, 60), (30, 68), (8, 60)], art.ORANGE, art.OUTLINE, 3)
    c.polygon([(30 + sway * 0.6, 68 - h * 0.6 - 6), (42, 60), (30, 66), (18, 60)], art.SUN, None)
    return c.image()


def pictures(ctx):
    ctx.picture(f"{P}/bg.png", background())
    ctx.picture(f"{P}/feet.png", feet(art.SKIN))
    for n, tone in enumerate(TONES, start=1):
        ctx.picture(f"legs/{n}.png", feet(tone))
    for i in range(1, 11):
        ctx.picture(f"germs1/{i}.png", germ(i, (150, 210, 90)))
        ctx.picture(f"germs2/{i}.png", germ(i + 5, (190, 140, 230)))
    for i in range(1, 26):
        ctx.picture(f"fire/{i}.png", flame(i))
    ctx.picture(f"{P}/toes.png", spa.nail_panel(art.lighter(art.LILAC, 0.3), art.SKIN,
                                                (255, 200, 230), toes=True))


# ---------------------------------------------------------------- fish tank

def fish(color):
    c = Canvas(50, 30)
    c.polygon([(38, 15), (50, 4), (50, 26)], color, art.OUTLINE, 3)
    c.ellipse((2, 3, 40, 27), color, art.OUTLINE, 3)
    c.circle(12, 13, 3, art.OUTLINE, None)
    return c.image()


def fish_tank(ctx):
    """"FootSpaFishTank.csb": a glass tub round the feet. "FishShow" (1 s)
    drops the fishes in; "FishMove" (7 s) lets them nibble round the toes."""
    c = Canvas(340, 220)
    c.rrect((4, 30, 336, 216), 26, (170, 220, 255, 150), art.OUTLINE, 6)
    c.rrect((4, 30, 336, 60), 14, (210, 240, 255, 200), art.OUTLINE, 5)
    for x in (40, 300):
        c.line([(x, 80), (x + 14, 190)], (255, 255, 255, 160), 6)
    ctx.picture(f"{P}/tank.png", c.image())
    colors = (art.ORANGE, art.SUN, art.ROSE, art.SKY)
    for i, col in enumerate(colors, start=1):
        ctx.picture(f"{P}/fish{i}.png", fish(col))
    kids = [csb.sprite("Glass", f"{P}/tank.png", position=(170, 110))]
    spots = [(80, 90), (150, 70), (220, 100), (280, 80)]
    for i, p in enumerate(spots, start=1):
        kids.append(csb.sprite(f"Fish{i}", f"{P}/fish{i}.png", position=p, visible=False, z=1))
    tl = csb.Timeline()
    tl.animation("FishShow", 0, 60)
    tl.animation("FishMove", 70, 490)
    for i, p in enumerate(spots, start=1):
        tl.track(f"Fish{i}", "visible", [(0, False), (i * 8, True), (490, True)])
        tl.track(f"Fish{i}", "position", [(0, (p[0], 230)), (i * 8, (p[0], 200)),
                                          (40 + i * 4, p, "out"), (60, p)])
        keys = [(70, p)]
        for k, f in enumerate(range(110, 490, 40)):
            dx = 30 * math.sin(k * 1.3 + i)
            dy = 14 * math.cos(k * 0.9 + i * 2)
            keys.append((f, (p[0] + dx, p[1] + dy), "inout"))
        keys.append((490, p, "inout"))
        tl.track(f"Fish{i}", "position", keys)
    ctx.scene("FootSpaFishTank.csb", "FootSpaFishTank", kids, tl, size=(340, 220))


# ---------------------------------------------------------------- steam tank

STEAM_SIZE = (340, 240)


def steam_tank(ctx):
    """"FootSpaStream.csb": the foot steamer; "FireStart" lights the heater
    under it and lets steam rise, "FireOff" puts both out (1/2 s each). The
    game runs the frames of "Fire" itself."""
    w, h = STEAM_SIZE
    c = Canvas(w, h)
    c.rrect((6, 40, w - 6, h - 60), 30, (230, 236, 246), art.OUTLINE, 6)
    c.rrect((30, 60, w - 30, 110), 18, (200, 230, 255), art.OUTLINE, 4)
    c.rrect((20, h - 64, w - 20, h - 6), 16, art.GREY, art.OUTLINE, 5)
    ctx.picture(f"{P}/steamer.png", c.image())
    kids = [csb.sprite("Box", f"{P}/steamer.png", position=(w / 2, h / 2)),
            csb.sprite("Fire", "fire/1.png", position=(w / 2, 40), visible=False, z=1),
            csb.particles("Steam", "spa/steam.plist", position=(w / 2, h - 40), autostart=True,
                          visible=False, z=2)]
    tl = csb.Timeline()
    tl.animation("FireStart", 0, 30)
    tl.track("Fire", "visible", [(0, False), (6, True), (30, True)])
    tl.track("Fire", "scale", [(0, 0.3), (20, 1.2, "out"), (30, 1, "inout")])
    tl.track("Steam", "visible", [(0, False), (20, True), (30, True)])
    tl.animation("FireOff", 40, 70)
    tl.track("Fire", "visible", [(40, True), (60, False), (70, False)])
    tl.track("Fire", "scale", [(40, 1), (60, 0.2, "in"), (70, 0.2)])
    tl.track("Steam", "visible", [(40, True), (64, False), (70, False)])
    ctx.scene("FootSpaStream.csb", "FootSpaStream", kids, tl, size=STEAM_SIZE)


def switch(on):
    c = Canvas(56, 56)
    c.circle(28, 28, 24, art.GREEN if on else art.RED, art.OUTLINE, 4)
    c.text(28, 28, "ON" if on else "OFF", 15 if on else 13, art.WHITE, None)
    return c.image()


# ---------------------------------------------------------------- item tray

ITEMS = {1: "spray", 2: "scrub", 3: "cream", 4: "shower", 5: "towel", 6: "toneBox",
         7: "applicator"}


def item_pictures():
    pics = {}
    c = Canvas(70, 120)  # germ spray
    c.rrect((10, 40, 60, 116), 14, art.lighter(art.BLUE, 0.3), art.OUTLINE, 5)
    c.rrect((20, 14, 50, 42), 6, art.WHITE, art.OUTLINE, 4)
    c.rrect((44, 18, 66, 28), 4, art.GREY, art.OUTLINE, 3)
    c.text(35, 80, "+", 30, art.WHITE, None)
    pics["spray"] = c.image()
    c = Canvas(130, 80)  # scrub brush
    c.rrect((6, 8, 124, 48), 18, art.ORANGE, art.OUTLINE, 5)
    for x in range(16, 120, 10):
        c.line([(x, 48), (x, 72)], art.SUN, 4)
    pics["scrub"] = c.image()
    c = Canvas(96, 96)  # cream jar
    c.rrect((12, 28, 84, 92), 16, art.lighter(art.PINK, 0.5), art.OUTLINE, 5)
    c.rrect((8, 12, 88, 34), 10, art.PINK, art.OUTLINE, 5)
    art.heart(c, 48, 62, 14, art.WHITE, None)
    pics["cream"] = c.image()
    c = Canvas(110, 110)  # shower head
    c.rrect((60, 56, 78, 108), 8, art.GREY, art.OUTLINE, 4)
    c.ellipse((10, 16, 100, 70), art.lighter(art.SKY, 0.3), art.OUTLINE, 5)
    for x in (34, 50, 66, 82):
        c.circle(x - 6, 46, 4, art.BLUE, None)
    pics["shower"] = c.image()
    c = Canvas(110, 90)  # towel
    c.rrect((6, 14, 104, 84), 16, art.LILAC, art.OUTLINE, 5)
    c.rrect((6, 40, 104, 56), 0, art.lighter(art.LILAC, 0.5), None)
    pics["towel"] = c.image()
    c = Canvas(110, 100)  # skin-tone box with three swatches
    c.rrect((6, 20, 104, 96), 16, art.CREAM, art.OUTLINE, 5)
    c.rrect((2, 8, 108, 30), 10, art.ROSE, art.OUTLINE, 4)
    for i, tone in enumerate(TONES):
        c.circle(28 + i * 27, 62, 12, tone, art.OUTLINE, 3)
    pics["toneBox"] = c.image()
    c = Canvas(90, 90)  # sponge applicator
    c.rrect((10, 24, 80, 80), 22, art.lighter(art.SUN, 0.5), art.OUTLINE, 5)
    c.rrect((30, 4, 60, 30), 8, art.ROSE, art.OUTLINE, 4)
    for x, y in ((30, 50), (52, 62), (60, 42)):
        c.circle(x, y, 4, art.darker(art.SUN, 0.1), None)
    pics["applicator"] = c.image()
    return pics


def scrub_foam(d):
    c = Canvas(d, d)
    r = art.rng(d)
    for _ in range(18):
        x, y = r.uniform(d * 0.2, d * 0.8), r.uniform(d * 0.2, d * 0.8)
        c.circle(x, y, r.uniform(d * 0.08, d * 0.16), art.WHITE, art.ORANGE, 4)
    return c.image()


def cream_patch(w, h):
    c = Canvas(w, h)
    r = art.rng(w * 3 + h)
    for _ in range(14):
        x, y = r.uniform(w * 0.2, w * 0.8), r.uniform(h * 0.2, h * 0.8)
        c.circle(x, y, r.uniform(w * 0.14, w * 0.24), art.lighter(art.PINK, 0.6), None)
    return c.image()


def grid_pictures(ctx):
    c = Canvas(130, 440)
    c.rrect((4, 4, 126, 436), 30, art.CREAM, art.PINK, 6)
    ctx.picture(f"{P}/gridPanel.png", c.image())
    for n, tone in enumerate(TONES, start=1):
        c = Canvas(96, 96)
        c.circle(48, 48, 42, art.WHITE, art.OUTLINE, 4)
        c.circle(48, 48, 32, tone, art.OUTLINE, 3)
        ctx.picture(f"{P}/tone{n}.png", c.image())
    ctx.picture(f"{P}/done.png", art.round_button(96, art.GREEN, "check"))


def shelf():
    c = Canvas(200, 200)
    c.rrect((4, 40, 196, 196), 30, art.lighter(art.ROSE, 0.55), art.OUTLINE, 5)
    c.rrect((20, 56, 180, 180), 22, art.lighter(art.ROSE, 0.75), None)
    return c.image()


def item_tray(ctx):
    for name, im in item_pictures().items():
        ctx.picture(f"{P}/{name}.png", im)
    ctx.picture(f"{P}/scrubFoam.png", scrub_foam(230))
    ctx.picture(f"{P}/creamPatch.png", cream_patch(120, 160))
    ctx.picture(f"{P}/water.png", spa.water(290, 230, seed=17, drops=30))
    ctx.picture(f"{P}/shelf.png", shelf())
    grid_pictures(ctx)

    def home(n):
        return HOMES.get(n, SLOT)

    def off(n):
        return (OFF[0], home(n)[1])

    fx, fy = FEET
    kids = [csb.sprite("Shelf", f"{P}/shelf.png", position=(80, 200), z=0),
            csb.sprite("Mask1", f"{P}/scrubFoam.png", position=(fx - 28, fy - 30), scale=0.1,
                       z=2),
            csb.sprite("Mask2", f"{P}/scrubFoam.png", position=(fx + 28, fy - 30), scale=0.1,
                       z=2),
            csb.sprite("Mask3", f"{P}/creamPatch.png", position=(fx - 45, fy - 20), opacity=0,
                       z=3),
            csb.sprite("Mask4", f"{P}/creamPatch.png", position=(fx + 45, fy - 20), opacity=0,
                       z=3),
            csb.sprite("Mask5", f"{P}/water.png", position=(fx, fy - 20), z=4),
            csb.particles("Spray", "spa/drops.plist", position=(fx, fy + 40), autostart=True,
                          visible=False, z=6),
            csb.particles("Rain", "spa/rain.plist", position=(fx, fy + 200), autostart=True,
                          visible=False, z=6)]
    for n, pic in ITEMS.items():
        keys = {"visible": False} if n == 7 else {}
        kids.append(csb.sprite(f"item{n}", f"{P}/{pic}.png", position=home(n), z=8, **keys))
    cells = [csb.sprite(f"pitem{n}", f"{P}/tone{n}.png", position=(65, 380 - (n - 1) * 100))
             for n in (1, 2, 3)]
    cells.append(csb.sprite("pitem4", f"{P}/done.png", position=(65, 72)))
    kids.append(csb.sprite("grid", f"{P}/gridPanel.png", position=GRID_AT, visible=False, z=9,
                           children=cells))

    tl = csb.Timeline()

    def comes(n, a, b):
        tl.track(f"item{n}", "position", [(a, off(n)), (b - 8, (home(n)[0] + 12, home(n)[1]), "out"),
                                         (b, home(n), "inout")])

    def goes(n, a, b, start=None):
        tl.track(f"item{n}", "position", [(a, start or home(n)), (b, off(n), "in")])

    def waits(n, name, a, b):
        tl.animation(name, a, b)
        kit.pulse(tl, f"item{n}", a, b, 1.0, 1.12)

    def shown(n, a, b):
        tl.track(f"item{n}", "visible", [(0, False), (a, True), (b, False), (TRAY_END, False)])

    # 1 the germ spray.
    tl.animation("BottleComing", 2, 56)
    comes(1, 2, 56)
    waits(1, "ItemAni1", 58, 88)
    over = (fx + 120, fy + 130)
    tl.animation("ItemWorking1", 92, 170)
    tl.track("item1", "position", [(92, SLOT), (130, over, "inout"), (170, over)])
    tl.track("item1", "rotation", [(92, 0), (130, -30, "inout"), (170, -30)])
    tl.track("Spray", "visible", [(0, False), (130, True), (175, False), (TRAY_END, False)])
    # ItemOut1 takes the spray away and brings the scrub in.
    tl.animation("ItemOut1", 175, 270)
    goes(1, 175, 215, start=over)
    tl.track("item1", "rotation", [(175, -30), (215, 0), (270, 0)])
    comes(2, 215, 270)
    shown(1, 2, 215)
    waits(2, "ItemAni2", 280, 320)
    # ItemOut2: scrub out, cream in.
    tl.animation("ItemOut2", 325, 375)
    goes(2, 325, 350)
    comes(3, 350, 375)
    shown(2, 215, 350)
    waits(3, "ItemAni3", 380, 420)
    # ItemOut3: cream out (from where it finished), shower in.
    tl.animation("ItemOut3", 425, 470)
    goes(3, 425, 445, start=(80.4, 221.2))
    comes(4, 445, 470)
    shown(3, 350, 445)
    waits(4, "ItemAni4", 472, 504)
    above = (fx, fy + 260)
    tl.animation("ShowerWorking", 508, 580)
    tl.track("item4", "position", [(508, SLOT), (550, above, "inout"), (580, above)])
    tl.track("item4", "rotation", [(508, 0), (550, 160, "inout"), (580, 160)])
    tl.track("Rain", "visible", [(0, False), (550, True), (600, False), (TRAY_END, False)])
    # ItemOut4: shower out, towel in.
    tl.animation("ItemOut4", 600, 700)
    tl.track("item4", "position", [(600, above), (650, off(4), "in"), (700, off(4))])
    tl.track("item4", "rotation", [(600, 160), (650, 0), (700, 0)])
    comes(5, 650, 700)
    shown(4, 445, 650)
    waits(5, "ItemAni5", 710, 760)
    tl.animation("ItemOut5", 765, 820)
    goes(5, 765, 820)
    shown(5, 650, 820)
    # Item6Coming: the skin-tone box comes after the nails are done.
    tl.animation("Item6Coming", 830, 880)
    comes(6, 830, 880)
    waits(6, "ItemAni6", 882, 912)
    # Hidden by the game when tapped; the applicator's loop keeps it hidden.
    shown(6, 830, 916)
    waits(7, "ItemAni7", 920, 960)
    ctx.scene("FootSpaItemBg.csb", "FootSpaItemBg", kids, tl)


# ---------------------------------------------------------------- the level

def scene(ctx):
    sw, sh = STEAM_SIZE
    tank_off = (TANK_AT[0], -200)
    steam_at = (330, 250)
    steam_off = (900, 250)
    on_off_dx = ON_BUTTON[0] - steam_at[0], OFF_BUTTON[0] - steam_at[0]
    kids = [csb.sprite("Bg", f"{P}/bg.png", position=(W / 2, H / 2), z=-1),
            csb.file_node("Girl", "FootSpaGirl.csb", position=(330, 470), anchor=(0.5, 0), z=0),
            csb.sprite("foot1", f"{P}/feet.png", position=FEET, z=2),
            csb.sprite("foot2", "legs/1.png", position=FEET, opacity=0, z=3),
            csb.sprite("item4", "germs1/1.png", position=(FEET[0] - 50, FEET[1] - 40), z=4),
            csb.sprite("item5", "germs2/1.png", position=(FEET[0] + 56, FEET[1] - 10), z=4),
            csb.file_node("FishTankFront", "FootSpaFishTank.csb", position=TANK_AT,
                          anchor=(0.5, 0.5), z=5),
            csb.file_node("StreamTankFront", "FootSpaStream.csb", position=steam_off,
                          anchor=(0.5, 0.5), z=5),
            csb.sprite("item1", f"{P}/fishBag.png", position=FISH_BAG, z=6),
            csb.sprite("item2", f"{P}/switchOn.png", position=(steam_off[0] + on_off_dx[0],
                                                                ON_BUTTON[1]), z=6),
            csb.sprite("item3", f"{P}/switchOff.png", position=(steam_off[0] + on_off_dx[1],
                                                                 OFF_BUTTON[1]), z=6),
            csb.file_node("FootItemBg", "FootSpaItemBg.csb", position=TRAY_DOWN, anchor=(0, 0),
                          size=(W, H), z=7),
            csb.file_node("NailCuttingBg", "FootSpaNailCuttingBg.csb", position=(0, 0),
                          anchor=(0, 0), size=(W, H), z=9),
            kit.hand_pointer(kit.hand_for(FISH_BAG), visible=False)]
    c = Canvas(100, 110)  # a bag of water with fishes
    c.ellipse((6, 20, 94, 106), (170, 220, 255, 220), art.OUTLINE, 5)
    c.rrect((34, 2, 66, 26), 8, art.ROSE, art.OUTLINE, 4)
    c.paste(fish(art.ORANGE), 24, 50)
    c.paste(fish(art.SUN), 40, 72)
    ctx.picture(f"{P}/fishBag.png", c.image())
    ctx.picture(f"{P}/switchOn.png", switch(True))
    ctx.picture(f"{P}/switchOff.png", switch(False))

    tl = csb.Timeline()
    end = 610
    # FishMoveOnTank: the bag goes over the tub and pours the fishes in.
    tl.animation("FishMoveOnTank", 0, 100)
    pour = (TANK_AT[0] + 60, TANK_AT[1] + 150)
    tl.track("item1", "position", [(0, FISH_BAG), (60, pour, "inout"), (100, pour)])
    tl.track("item1", "rotation", [(0, 0), (60, 0), (90, 110, "inout"), (100, 110)])
    tl.track("item1", "visible", [(0, True), (100, False), (end, False)])
    # RemoveFishTank: the tub goes down and away.
    tl.animation("RemoveFishTank", 110, 190)
    tl.track("FishTankFront", "position", [(110, TANK_AT), (190, tank_off, "in")])
    # StreamTankComing / StreamTankBack: the steamer with its buttons.
    tl.animation("StreamTankComing", 200, 280)
    tl.animation("StreamTankBack", 290, 370)
    for name, at, dx in (("StreamTankFront", steam_at, 0), ("item2", ON_BUTTON, on_off_dx[0]),
                         ("item3", OFF_BUTTON, on_off_dx[1])):
        y = at[1]
        tl.track(name, "position", [(200, (steam_off[0] + dx, y)), (272, (at[0] - 10, y), "out"),
                                    (280, at, "inout")])
        tl.track(name, "position", [(290, at), (370, (steam_off[0] + dx, y), "in")])
    # FootBgComing: the item tray slides up.
    tl.animation("FootBgComing", 380, 500)
    tl.track("FootItemBg", "position", [(380, TRAY_DOWN), (490, (0, 10), "out"), (500, (0, 0))])
    # KillGerm: the germs shrink away.
    tl.animation("KillGerm", 510, 600)
    for g in ("item4", "item5"):
        tl.track(g, "scale", [(510, 1), (540, 1.2), (590, 0.1, "in"), (600, 0.1)])
        tl.track(g, "visible", [(0, True), (590, False), (end, False)])
    ctx.scene("FootSpa.csb", "FootSpa", kids, tl)
    for tl_file, path in (("FootSpaGirl.csb", "Girl"), ("FootSpaFishTank.csb", "FishTankFront"),
                          ("FootSpaStream.csb", "StreamTankFront"),
                          ("FootSpaItemBg.csb", "FootItemBg"),
                          ("FootSpaNailCuttingBg.csb", "NailCuttingBg"),
                          (kit.HAND_TIMELINE, "HandPointer")):
        ctx.run_on(tl_file, "FootSpa.csb", path)


# ---------------------------------------------------------------- sounds

def sounds(ctx):
    say = lambda text, **k: spa.speak(ctx, text, **k)  # noqa: E731
    ctx.sound("footspastart.mp3", spa.jingle(("D5", "F#5", "A5", "D6", "A5", "D6"), 0.15, 1.0))
    ctx.sound("foot-spa/1.mp3", say(LINE1, speed=175))
    splash = snd.lowpass(snd.noise(0.6, seed=71, attack=0.01, decay=6), 2500, 600)
    ctx.sound("fish-drop.mp3", snd.normalize(splash, 0.6))
    bubbles = snd.silence(0.1)
    for i, f in enumerate((600, 800, 700, 1000, 900)):
        snd.mix(bubbles, snd.tone(f, 0.12, attack=0.002, decay=25, glide_to=f * 1.6), i * 0.09)
    ctx.sound("fishes-add.mp3", snd.normalize(bubbles, 0.7))
    ctx.sound("steamerfootsre.mp3", say("The steamer is on!"))
    ctx.sound("steamerrunnn.mp3", say("Now switch it off!"))
    ctx.sound("when-steamer-switch-off.mp3", spa.jingle(("C6", "G5"), 0.1, 0.4))
    ctx.sound("germs-killingstr.mp3", say("Spray the germs!", speed=165))
    spray = spa.hiss(1.0, 72, 2000, 8000, 0.4)
    ctx.sound("drop1.mp3", spray, loop=True)
    zap = snd.tone(1200, 0.3, ((1, 1), (1.5, 0.4)), attack=0.002, decay=10, glide_to=300)
    ctx.sound("germs-remover.mp3", snd.normalize(zap, 0.7))
    ctx.sound("maskrrr.mp3", spa.rub(73), loop=True)
    ctx.sound("maskaa.mp3", say("Aah, so smooth!"))
    ctx.sound("2nd-maskappy.mp3", say("Lovely soft cream!"))
    ctx.sound("footshowerstr.mp3", say("Time for a shower!"))
    ctx.sound("showerruu.mp3", spa.hiss(2.0, 74, 300, 3500, 0.5), loop=True)
    ctx.sound("foottowelrub.mp3", spa.rub(75))
    ctx.sound("fonailscuttingstr.mp3", say("Cut the toe nails!", speed=165))
    ctx.sound("Nails-cutterrr.mp3", spa.snip())
    ctx.sound("foil-applystr.mp3", say("Now file them!", speed=165))
    ctx.sound("skin-colour.mp3", say("Pick a skin colour!"))
    ctx.sound("choose-skin-tone.mp3", spa.jingle(("E6", "A6"), 0.08, 0.4))
    ctx.sound("skin-tone-apply.mp3", spa.jingle(("C6", "E6", "G6", "C7"), 0.07, 0.5))
    spa.shared_sounds(ctx)
