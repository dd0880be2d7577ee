"""Level 4, hand spa: the girl sits at the spa table with her hand on it;
nine items come in one at a time at the bottom left (steamer, flower petals,
mask cream, shower, towel, bottle, hand gel, cotton, plucker), the water
bowl slides under her fingers, and the nail tray shows her nails close up
for the cutter and the filler.

Layout (design points): the hand lies at HAND, fingers down; the masks sit
on it (cream on the back of the hand and on the fingers, the shower's water
over all of it, the gel in the middle, the rashes on the back). Items wait
at the game's home positions; the level timeline brings each in and takes
it out. The game rubs, grows and fades the masks; the timeline only shows
the gel's drop when the bottle drips.

The level timeline is the story in frame order, with the game's rest frames
90, 480, 680, 810, 1040, 1190, 1470, 1600 and 1730 each inside the waiting
animation of its item, so holding one shows the table of that moment.
"""

import art
import csb
import kit  # noqa: F401  (the hint hand is not used in this level)
import sound as snd
import spa
from art import Canvas

W, H = 640, 960
P = "level4"

HAND = (330, 470)
SLOT = (110, 232)            # where the tap items wait
HOMES = {3: (80.4, 221.2), 5: (104.45, 225.84), 7: (366.31, 262.02), 8: (139.63, 226.47)}
OFF = (-140, 232)
MASKS = {  # name: (picture, position); the cream's two masks touch, so one
    # rub over the middle of the hand reaches both
    "Mask1": ("cream", (330, 430)),
    "Mask2": ("creamFingers", (330, 345)),
    "Mask3": ("water", (330, 400)),
    "Mask4": ("gel", (330, 420)),
    "Mask5": ("rash", (336, 450)),
}
END = 2040
HAIRS = {"Hair1": (365, 425), "Hair2": (300, 440)}

LINE1 = "Welcome to my hand spa!"


def build(ctx):
    pictures(ctx)
    spa.girl_pictures(ctx, P, art.MINT)
    spa.girl_scene(ctx, "SpaGirl.csb", P)
    bowl(ctx)
    spa.tools(ctx)
    spa.tray(ctx, "SpaNailCutting.csb", f"{P}/nails.png", spa.nail_tip((255, 220, 226)))
    spa.particles(ctx)
    scene(ctx)
    # Popup 2 is not spoken here: it is the nail salon's thank-you in level 5,
    # whose voice is "sounds/ThanksPop/1.mp3".
    spa.popups(ctx, "Spa", P, LINE1, "Thank you! Bye!")
    sounds(ctx)


# ---------------------------------------------------------------- pictures

def background():
    c = Canvas(W, H)
    c.paste(art.gradient(W, H, (214, 244, 236), (236, 250, 246)), 0, 0)
    for y in range(0, H - 500, 70):
        for x in range(0 if (y // 70) % 2 else 35, W, 70):
            c.rrect((x + 4, y + 4, x + 62, y + 62), 10, art.lighter(art.MINT, 0.7), None)
    # a plant and a mirror on the wall
    c.rrect((40, 130, 170, 320), 60, art.lighter(art.SKY, 0.5), art.OUTLINE, 6)
    c.rrect((500, 300, 570, 380), 12, art.ORANGE, art.OUTLINE, 4)
    for dx, dy in ((-22, -40), (0, -66), (22, -44)):
        c.ellipse((535 + dx - 16, 300 + dy - 28, 535 + dx + 16, 300 + dy + 28), art.GREEN,
                  art.OUTLINE, 3)
    return c.image()


def table():
    c = Canvas(W, 520)
    c.rrect((-20, 0, W + 20, 560), 30, (230, 190, 150), art.OUTLINE, 6)
    c.rrect((30, 20, W - 30, 120), 24, (242, 210, 176), None)
    c.rrect((0, 330, W, 520), 0, (214, 170, 130), None)
    c.line([(0, 330), (W, 330)], art.OUTLINE, 5)
    # the tray the items wait on, at the bottom left
    c.rrect((14, 250, 250, 330), 24, art.lighter(art.PINK, 0.5), art.OUTLINE, 4)
    return c.image()


def arm():
    """The girl's forearm from the top, her hand palm down, fingers down."""
    c = Canvas(220, 380)
    c.rrect((76, 0, 144, 230), 30, art.SKIN, art.OUTLINE, 5)         # forearm
    c.rrect((70, 0, 150, 56), 18, art.WHITE, art.OUTLINE, 5)         # rolled-up sleeve
    c.ellipse((34, 180, 186, 320), art.SKIN, art.OUTLINE, 5)         # back of the hand
    for i, x in enumerate((58, 92, 126, 160)):
        top = 270
        c.rrect((x - 17, top, x + 17, 372 - (8 if i in (0, 3) else 0)), 16, art.SKIN,
                art.OUTLINE, 4)
        c.rrect((x - 11, 330 - (8 if i in (0, 3) else 0), x + 11, 364 - (8 if i in (0, 3) else 0)),
                9, (255, 220, 226), art.OUTLINE, 3)
    c.ellipse((2, 200, 56, 290), art.SKIN, art.OUTLINE, 4)           # thumb
    return c.image()


def cream(w, h, color):
    c = Canvas(w, h)
    r = art.rng(w + h)
    for _ in range(14):
        x, y = r.uniform(w * 0.2, w * 0.8), r.uniform(h * 0.25, h * 0.75)
        rr = r.uniform(h * 0.18, h * 0.3)
        c.circle(x, y, rr, color, None)
    return c.image()


def gel(d):
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, d / 2 - 4, (120, 196, 255), art.BLUE, 5)
    c.circle(d * 0.62, d * 0.64, d * 0.2, (160, 216, 255), None)
    c.circle(d * 0.38, d * 0.36, d * 0.12, art.WHITE, None)
    return c.image()


def rash(w, h):
    c = Canvas(w, h)
    r = art.rng(9)
    for _ in range(12):
        x, y = r.uniform(12, w - 12), r.uniform(12, h - 12)
        c.circle(x, y, r.uniform(5, 10), (240, 110, 120), None)
    return c.image()


def hair():
    c = Canvas(28, 40)
    c.line([(14, 37), (11, 26), (17, 15), (13, 4)], art.darker(art.HAIR_BROWN, 0.2), 4)
    return c.image()


def jar(color, label_color):
    c = Canvas(96, 96)
    c.rrect((12, 28, 84, 92), 16, color, art.OUTLINE, 5)
    c.rrect((8, 12, 88, 34), 10, label_color, art.OUTLINE, 5)
    art.heart(c, 48, 62, 14, art.WHITE, None)
    return c.image()


def item_pictures():
    pics = {}
    c = Canvas(110, 110)  # steamer: a little pot with a spout
    c.rrect((14, 40, 88, 104), 18, art.SKY, art.OUTLINE, 5)
    c.polygon([(84, 54), (108, 30), (108, 44), (88, 72)], art.SKY, art.OUTLINE, 4)
    c.rrect((34, 24, 68, 44), 8, art.BLUE, art.OUTLINE, 4)
    c.circle(51, 72, 12, art.WHITE, None)
    pics["steamer"] = c.image()
    c = Canvas(110, 90)  # a basket of petals
    c.pieslice((8, -20, 102, 84), 0, 180, (206, 150, 106))
    c.arc((8, -20, 102, 84), 0, 180, art.OUTLINE, 5)
    for i, x in enumerate(range(22, 96, 14)):
        c.ellipse((x - 9, 20 - (i % 2) * 8, x + 9, 40 - (i % 2) * 8),
                  (art.PINK, art.ROSE, art.LILAC)[i % 3], art.OUTLINE, 2)
    pics["petals"] = c.image()
    pics["creamJar"] = jar(art.lighter(art.MINT, 0.3), art.MINT)
    c = Canvas(110, 110)  # shower head
    c.rrect((60, 56, 78, 108), 8, art.GREY, art.OUTLINE, 4)
    c.ellipse((10, 16, 100, 70), art.lighter(art.SKY, 0.3), art.OUTLINE, 5)
    for x in (34, 50, 66, 82):
        c.circle(x - 6, 46, 4, art.BLUE, None)
    pics["shower"] = c.image()
    c = Canvas(110, 90)  # folded towel
    c.rrect((6, 14, 104, 84), 16, art.PINK, art.OUTLINE, 5)
    c.rrect((6, 40, 104, 56), 0, art.lighter(art.PINK, 0.5), None)
    c.line([(6, 40), (104, 40)], art.OUTLINE, 3)
    pics["towel"] = c.image()
    c = Canvas(70, 120)  # dropper bottle
    c.rrect((10, 44, 60, 116), 14, art.lighter(art.GREEN, 0.3), art.OUTLINE, 5)
    c.rrect((24, 18, 46, 46), 6, art.WHITE, art.OUTLINE, 4)
    c.ellipse((20, 2, 50, 26), art.ROSE, art.OUTLINE, 4)
    pics["bottle"] = c.image()
    pics["gelJar"] = jar((170, 230, 255), art.BLUE)
    c = Canvas(100, 80)  # cotton pads
    for x, y in ((34, 44), (64, 38), (50, 26)):
        c.circle(x, y, 24, art.WHITE, art.OUTLINE, 4)
    pics["cotton"] = c.image()
    c = Canvas(60, 130)  # tweezers
    c.polygon([(26, 6), (34, 6), (20, 124), (10, 124)], art.GREY, art.OUTLINE, 4)
    c.polygon([(26, 6), (34, 6), (50, 124), (40, 124)], art.GREY, art.OUTLINE, 4)
    c.rrect((20, 2, 40, 24), 6, art.ROSE, art.OUTLINE, 4)
    pics["plucker"] = c.image()
    return pics


def petal_float():
    c = Canvas(120, 50)
    r = art.rng(3)
    for _ in range(9):
        x, y = r.uniform(14, 106), r.uniform(10, 40)
        c.ellipse((x - 10, y - 6, x + 10, y + 6), (art.PINK, art.ROSE, art.LILAC)[_ % 3],
                  art.OUTLINE, 2)
    return c.image()


def pictures(ctx):
    ctx.picture(f"{P}/bg.png", background())
    ctx.picture(f"{P}/table.png", table())
    ctx.picture(f"{P}/arm.png", arm())
    ctx.picture(f"{P}/cream.png", cream(150, 110, art.lighter(art.MINT, 0.35)))
    ctx.picture(f"{P}/creamFingers.png", cream(160, 80, art.lighter(art.MINT, 0.35)))
    ctx.picture(f"{P}/water.png", spa.water(200, 240, seed=5, drops=26))
    ctx.picture(f"{P}/gel.png", gel(250))
    ctx.picture(f"{P}/rash.png", rash(130, 90))
    ctx.picture(f"{P}/hair.png", hair())
    for name, im in item_pictures().items():
        ctx.picture(f"{P}/{name}.png", im)
    ctx.picture(f"{P}/petalsFloat.png", petal_float())
    ctx.picture(f"{P}/nails.png", spa.nail_panel(art.lighter(art.MINT, 0.2), art.SKIN,
                                                 (255, 220, 226)))


# ---------------------------------------------------------------- the bowl

def bowl(ctx):
    """"SpaBowalAni.csb": a bowl of warm water; "FingerAni" ripples round
    the fingers (1 s, looped). "Petals" float once the flowers are in."""
    c = Canvas(260, 150)
    c.pieslice((6, -60, 254, 146), 0, 180, art.lighter(art.SKY, 0.2))
    c.arc((6, -60, 254, 146), 0, 180, art.OUTLINE, 6)
    c.ellipse((6, 2, 254, 40), (170, 220, 255, 200), art.OUTLINE, 5)
    ctx.picture(f"{P}/bowl.png", c.image())
    c = Canvas(90, 30)
    c.ellipse((4, 4, 86, 26), None, art.WHITE, 4)
    ctx.picture(f"{P}/ripple.png", c.image())
    kids = [csb.sprite("Bowl", f"{P}/bowl.png", position=(130, 75)),
            csb.sprite("Ripple1", f"{P}/ripple.png", position=(100, 130), z=1),
            csb.sprite("Ripple2", f"{P}/ripple.png", position=(165, 128), z=1),
            csb.sprite("Petals", f"{P}/petalsFloat.png", position=(130, 126), visible=False, z=2)]
    tl = csb.Timeline()
    tl.animation("FingerAni", 0, 60)
    for name, d in (("Ripple1", 0), ("Ripple2", 30)):
        keys = [(0, 0.6 if d else 1.0), (30, 1.0 if d else 1.4), (60, 0.6 if d else 1.0)]
        tl.track(name, "scale", keys)
        tl.track(name, "opacity", [(0, 80 if d else 255), (30, 255 if d else 80),
                                   (60, 80 if d else 255)])
    ctx.scene("SpaBowalAni.csb", "SpaBowalAni", kids, tl, size=(260, 150))


# ---------------------------------------------------------------- the level

ITEMS = {1: "steamer", 2: "petals", 3: "creamJar", 4: "shower", 5: "towel", 6: "bottle",
         7: "gelJar", 8: "cotton", 9: "plucker"}


def home(n):
    return HOMES.get(n, SLOT)


def off(n):
    return (OFF[0], home(n)[1])


def scene(ctx):
    kids = [csb.sprite("Bg", f"{P}/bg.png", position=(W / 2, H / 2), z=-1),
            csb.file_node("Girl", "SpaGirl.csb", position=(380, 470), anchor=(0.5, 0), z=0),
            csb.sprite("Table", f"{P}/table.png", position=(W / 2, 260), z=1),
            csb.sprite("Arm", f"{P}/arm.png", position=HAND, z=2),
            csb.file_node("BowalNode", "SpaBowalAni.csb", position=(900, 300),
                          anchor=(0.5, 0.5), z=3),
            csb.particles("Steam", "spa/steam.plist", position=(300, 470), autostart=True,
                          visible=False, z=7),
            csb.particles("Rain", "spa/rain.plist", position=(330, 600), autostart=True,
                          visible=False, z=7),
            csb.particles("Drops", "spa/drops.plist", position=(330, 520), autostart=True,
                          visible=False, z=7),
            csb.file_node("NailCuttingBg", "SpaNailCutting.csb", position=(0, 0), anchor=(0, 0),
                          size=(W, H), z=9)]
    for name, (pic, at) in MASKS.items():
        keys = {}
        if name in ("Mask1", "Mask2"):
            keys["opacity"] = 0
        if name == "Mask4":
            keys["scale"] = 0.1
        order = {"Mask5": 3, "Mask1": 4, "Mask2": 4, "Mask4": 5, "Mask3": 6}[name]
        kids.append(csb.sprite(name, f"{P}/{pic}.png", position=at, z=order, **keys))
    # Two stray hairs on the back of the hand, where the plucker's tips
    # close (its picture's tips are 59 below its centre).
    for name, at in HAIRS.items():
        kids.append(csb.sprite(name, f"{P}/hair.png", position=at, z=3))
    for n, pic in ITEMS.items():
        keys = {"visible": False} if n == 7 else {}
        # Items rest at home; the timeline brings them in from the left.
        kids.append(csb.sprite(f"Item{n}", f"{P}/{pic}.png", position=home(n), z=8, **keys))

    tl = csb.Timeline()

    def comes(n, name, a, b):
        tl.animation(name, a, b)
        tl.track(f"Item{n}", "position", [(a, off(n)), (b - 8, (home(n)[0] + 12, home(n)[1]), "out"),
                                         (b, home(n), "inout")])

    def goes(n, name, a, b, start=None):
        tl.animation(name, a, b)
        tl.track(f"Item{n}", "position", [(a, start or home(n)), (b, off(n), "in")])

    def waits(n, name, a, b):
        tl.animation(name, a, b)
        kit.pulse(tl, f"Item{n}", a, b, 1.0, 1.12)

    def shown(n, a, b):
        keys = [(0, False), (a, True), (b, False), (END, False)] if a else \
            [(0, True), (b, False), (END, False)]
        tl.track(f"Item{n}", "visible", keys)

    # 1 the steamer: in, wait, puff steam over the hand, out.
    comes(1, "ItemComing1", 0, 80)
    waits(1, "ItemAni1", 82, 112)
    over = (200, 560)
    tl.animation("ItemWorking1", 120, 200)
    tl.track("Item1", "position", [(120, SLOT), (170, over, "inout"), (200, over)])
    tl.track("Item1", "rotation", [(120, 0), (170, 30, "inout"), (200, 30)])
    goes(1, "ItemOut", 210, 290, start=over)
    tl.track("Item1", "rotation", [(210, 30), (240, 0, "inout"), (290, 0)])
    tl.track("Steam", "visible", [(0, False), (170, True), (210, False), (END, False)])
    shown(1, 0, 290)
    # 2 the bowl slides under the fingers, the petals come and drop in.
    tl.animation("BowalComing", 300, 390)
    tl.track("BowalNode", "position", [(300, (900, 300)), (380, (320, 300), "out"),
                                       (390, (330, 300), "inout")])
    comes(2, "FlowerHandComing", 392, 466)
    waits(2, "ItemAni2", 468, 496)
    tl.animation("FlowerDropInBowal", 498, 560)
    tl.track("Item2", "position", [(498, SLOT), (520, (260, 400), "inout"), (545, (260, 400)),
                                   (560, off(2), "in")])
    tl.track("Item2", "rotation", [(498, 0), (520, 70, "inout"), (545, 70), (560, 0)])
    tl.track("BowalNode/Petals", "visible", [(0, False), (530, True), (END, True)])
    tl.animation("BowalRemove", 562, 630)
    tl.track("BowalNode", "position", [(562, (330, 300)), (630, (900, 300), "in")])
    shown(2, 392, 560)
    # 3 the mask cream.
    comes(3, "Item3Coming", 632, 668)
    waits(3, "ItemAni3", 670, 700)
    goes(3, "Item3Out", 705, 760)
    shown(3, 632, 760)
    # 4 the shower rinses the cream off; the towel comes.
    comes(4, "ShowerComing", 765, 798)
    waits(4, "ShowerAni", 800, 830)
    above = (330, 660)
    tl.animation("ShowerWorking", 835, 900)
    tl.track("Item4", "position", [(835, SLOT), (880, above, "inout"), (900, above)])
    tl.track("Item4", "rotation", [(835, 0), (880, 160, "inout"), (900, 160)])
    tl.track("Rain", "visible", [(0, False), (880, True), (905, False), (END, False)])
    tl.animation("ShowerOutandTowalCome", 905, 995)
    tl.track("Item4", "position", [(905, above), (950, off(4), "in"), (995, off(4))])
    tl.track("Item4", "rotation", [(905, 160), (950, 0), (995, 0)])
    tl.track("Item5", "position", [(905, off(5)), (985, (home(5)[0] + 12, home(5)[1]), "out"),
                                   (995, home(5), "inout")])
    shown(4, 765, 950)
    # 5 the towel.
    waits(5, "TowalAni", 1010, 1050)
    goes(5, "TowalBack", 1055, 1115)
    shown(5, 905, 1115)
    # 6 the bottle drops its oil on the hand.
    comes(6, "BottleComing", 1120, 1178)
    waits(6, "BottleAni", 1180, 1210)
    drip_at = (330, 600)
    tl.animation("BottlWorking", 1215, 1275)
    tl.track("Item6", "position", [(1215, SLOT), (1250, drip_at, "inout"), (1275, drip_at)])
    tl.track("Item6", "rotation", [(1215, 0), (1250, 180, "inout"), (1275, 180)])
    tl.track("Drops", "visible", [(0, False), (1250, True), (1280, False), (END, False)])
    # The gel's mask is the drop the bottle leaves on the hand; the game
    # grows it as the gel is rubbed in.
    tl.track("Mask4", "visible", [(0, False), (1262, True), (END, True)])
    goes(6, "BottleOut", 1280, 1340, start=drip_at)
    tl.track("Item6", "rotation", [(1280, 180), (1310, 0, "inout"), (1340, 0)])
    shown(6, 1120, 1340)
    # 7 the gel (shown by the game).
    waits(7, "HandOilAni", 1450, 1490)
    # 8 the cotton.
    comes(8, "CottonComing", 1520, 1590)
    waits(8, "BottleAni1", 1592, 1620)
    goes(8, "BottleOut1", 1625, 1680)
    shown(8, 1520, 1680)
    # 9 the plucker: in, wait, two plucks at the hand, out.
    comes(9, "PulkerComing", 1682, 1722)
    waits(9, "PukerAni", 1724, 1754)
    tl.animation("PulkerWorking", 1760, 2030)
    at = (365, 484)
    for name, f in (("Hair1", 1820), ("Hair2", 1940)):
        tl.track(name, "visible", [(0, True), (f, False), (END, False)])
    tl.track("Item9", "position", [(1760, SLOT), (1800, at, "inout"), (1900, at),
                                   (1920, (300, 499), "inout"), (2000, (300, 499)),
                                   (2030, SLOT, "inout")])
    tl.track("Item9", "scale", [(1760, 1), (1810, 1), (1820, (0.6, 1)), (1835, 1), (1930, 1),
                                (1940, (0.6, 1)), (1955, 1), (2030, 1)])
    shown(9, 1682, END - 1)
    ctx.scene("Spa.csb", "Spa", kids, tl)
    for tl_file, path in (("SpaGirl.csb", "Girl"), ("SpaBowalAni.csb", "BowalNode"),
                          ("SpaNailCutting.csb", "NailCuttingBg")):
        ctx.run_on(tl_file, "Spa.csb", path)


# ---------------------------------------------------------------- sounds

def sounds(ctx):
    say = lambda text, **k: spa.speak(ctx, text, **k)  # noqa: E731
    ctx.sound("handSpastart.mp3", spa.jingle(("E5", "G5", "B5", "E6", "B5", "E6"), 0.15, 1.0))
    ctx.sound("handspa/1.mp3", say(LINE1, speed=175))
    ctx.sound("steamstr.mp3", say("First, the steamer!"))
    ctx.sound("steamer.mp3", spa.hiss(2.0, 61, 600, 5000, 0.45), loop=True)
    splash = snd.lowpass(snd.noise(0.6, seed=62, attack=0.01, decay=6), 2500, 600)
    ctx.sound("hand-move-in-water.mp3", snd.normalize(splash, 0.6))
    ctx.sound("drop.mp3", spa.drip(), loop=True)
    ctx.sound("maskrub.mp3", spa.rub(63))
    ctx.sound("mask-smell-.mp3", say("Mmm, lovely!"))
    ctx.sound("showerrun.mp3", spa.hiss(2.0, 64, 300, 3500, 0.5), loop=True)
    ctx.sound("showerend.mp3", spa.jingle(("G5", "C6"), 0.1, 0.5))
    ctx.sound("towel-use.mp3", say("Now the towel!", speed=165))
    ctx.sound("towelrub.mp3", spa.rub(65))
    ctx.sound("rubbing-hands.mp3", say("Rub in the gel!", speed=165))
    ctx.sound("rubbing.mp3", spa.rub(66), loop=True)
    ctx.sound("gel-apply.mp3", spa.jingle(("C6", "E6", "G6"), 0.07, 0.5))
    ctx.sound("nail-cuttingstr.mp3", say("Cut the nails!", speed=165))
    ctx.sound("Nails-cutter.mp3", spa.snip())
    ctx.sound("when-clean-rashes.mp3", say("All clean!"))
    spa.shared_sounds(ctx)
