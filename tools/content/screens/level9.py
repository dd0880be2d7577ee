"""Level 9, magazine: a desk where the girl makes a magazine page about her
salon. A column of step buttons at the left offers one tool at a time (paper,
scissors, title, colours, camera, tweezers, paper colours, eraser); the page
sits in the middle, the three choice grids come up below it, the camera and
its photo sit at the bottom left, and the girl watches from the right.

Layout (design points, origin bottom left), matched to the game's fixed
points: the pencil rests at PENCIL_HOME below the page, the photo at
PHOTO_HOME in the camera layer (which sits unscaled at the origin, so its
positions are screen positions), the eraser (step button 8) at ERASER_HOME.
"Dummy1" covers the title on the page, "Dummy2" and "Dummy3" the two spots.

The scene timeline follows the story in frame order up to STORY_END, so
holding any rest frame (30, 140, 370, 490, 590, 640, 770, 990, 1220, 1310,
1400) shows the page as it is at that moment: a step button shows from its
"btnAni" until its rest frame, grids show from their coming to their going.
The flying pictures and the tweezers' work lie after STORY_END and key only
their own nodes (the loose threads keep one track for the story and one for
the tweezers' animation). Nothing keys the opacity of the page's title and
spots (they are what the child rubs) or the position of the pencil, the
photo or the eraser.
"""

import art
import csb
import kit
import sound as snd
from art import Canvas
from screens.level1 import bubble, face_picture, jingle, speak
from screens.level8 import popup_files

W, H = 640, 960
M = "Magzine/"

PAGE_AT = (320, 540)
PAGE_SIZE = (340, 440)
PENCIL_HOME = (409.98, 280.7)
PHOTO_HOME = (117.37, 146.76)
ERASER_HOME = (62.86, 374.13)
# the first stands clear of the home button above it, even at its pulse's
# largest
BTN_AT = [(63, 760), (63, 675), (63, 590), (63, 505), (63, 420), (63, 335), (63, 250),
          ERASER_HOME]
TITLE_LOCAL = (170, 392)
PHOTO_LOCAL = (170, 232)
SPOT_LOCAL = [(78, 78), (266, 92)]
LINT_LOCAL = [(20, 300), (320, 180), (150, 14)]
STORY_END = 1420
DESIGN_COLORS = [art.ROSE, art.SKY, art.SUN, art.LILAC, art.MINT, art.ORANGE]
TITLE_COLORS = [art.RED, art.BLUE, art.PURPLE]
PAPER_COLORS = [(255, 214, 228), (214, 236, 255), (220, 246, 220)]

LINE = "Let's make a magazine page about our salon! Tap the glowing button to start."


def build(ctx):
    pictures(ctx)
    girl(ctx)
    camera(ctx)
    hand_move(ctx)
    scene_root(ctx)
    popups(ctx)
    sounds(ctx)


def world(local):
    return (PAGE_AT[0] - PAGE_SIZE[0] / 2 + local[0], PAGE_AT[1] - PAGE_SIZE[1] / 2 + local[1])


# ---------------------------------------------------------------- pictures

def page_picture(fill, cut):
    w, h = PAGE_SIZE
    c = Canvas(w, h)
    if cut:
        pts = []
        for i in range(0, 17):      # scalloped edges all round
            pts.append((10 + i * (w - 20) / 16, 10 + (6 if i % 2 else 0)))
        for i in range(0, 21):
            pts.append((w - 10 - (6 if i % 2 else 0), 10 + i * (h - 20) / 20))
        for i in range(0, 17):
            pts.append((w - 10 - i * (w - 20) / 16, h - 10 - (6 if i % 2 else 0)))
        for i in range(0, 21):
            pts.append((10 + (6 if i % 2 else 0), h - 10 - i * (h - 20) / 20))
        c.polygon(pts, fill, art.OUTLINE, 4)
    else:
        c.rrect((4, 4, w - 4, h - 4), 6, fill, art.OUTLINE, 4)
    # lines of the article under the photo
    for y in (300, 318, 336):
        c.line([(44, h - y + 200), (w - 44, h - y + 200)], art.darker(fill, 0.15), 5)
    return c.image()


def frame_picture(n):
    """Frame design n over the whole page (0: the faint one of the scene file)."""
    w, h = PAGE_SIZE
    c = Canvas(w, h)
    if n == 0:
        c.rrect((22, 22, w - 22, h - 22), 12, None, art.lighter(art.GREY, 0.3), 3)
        return c.image()
    col = DESIGN_COLORS[n - 1]
    c.rrect((18, 18, w - 18, h - 18), 14, None, col, 10)
    c.rrect((18, 18, w - 18, h - 18), 14, None, art.OUTLINE, 2)
    spots = [(x, 18) for x in range(40, w - 20, 52)] + [(x, h - 18) for x in range(40, w - 20, 52)]
    for i, (x, y) in enumerate(spots):
        if n % 3 == 1:
            art.heart(c, x, y, 9, art.WHITE, art.OUTLINE, 2)
        elif n % 3 == 2:
            c.star(x, y, 10, art.WHITE, art.OUTLINE, 2)
        else:
            c.circle(x, y, 7, art.WHITE, art.OUTLINE, 2)
    return c.image()


def title_picture(fill):
    return art.text_banner("SALON", 54, fill=fill, pad=6, shadow=False).resize((280, 76))


def button_picture(kind, d=86):
    c = Canvas(d, d)
    m = d / 2
    col = {"paper": art.SKY, "scissors": art.ORANGE, "title": art.PINK, "colours": art.LILAC,
           "camera": art.BLUE, "tweezers": art.MINT, "palette": art.SUN,
           "eraser": art.ROSE}[kind]
    c.circle(m, m + 3, m - 4, art.darker(col, 0.3), None)
    c.circle(m, m, m - 5, col, art.OUTLINE, 4)
    if kind == "paper":
        c.rrect((m - 18, m - 24, m + 18, m + 24), 3, art.WHITE, art.OUTLINE, 3)
        for y in (-10, 0, 10):
            c.line([(m - 10, m + y), (m + 10, m + y)], art.GREY, 3)
    elif kind == "scissors":
        for sy in (-1, 1):
            c.line([(m - 4, m), (m + 24, m + sy * 16)], art.OUTLINE, 7)
            c.line([(m - 4, m), (m + 24, m + sy * 16)], art.GREY, 4)
            c.circle(m - 14, m + sy * 12, 9, None, art.OUTLINE, 5)
    elif kind == "title":
        c.text(m, m, "T", 44, art.WHITE, art.OUTLINE, stroke=4)
    elif kind == "colours":
        for i, cc in enumerate(TITLE_COLORS):
            x = m - 18 + i * 18
            c.rrect((x - 6, m - 22, x + 6, m + 16), 3, cc, art.OUTLINE, 2)
            c.polygon([(x - 6, m + 16), (x + 6, m + 16), (x, m + 26)], art.PEACH, art.OUTLINE, 2)
    elif kind == "camera":
        art._icon(c, "camera", m, m + 2, 22)
    elif kind == "tweezers":
        c.line([(m - 6, m - 26), (m - 2, m + 24)], art.OUTLINE, 7)
        c.line([(m + 6, m - 26), (m + 2, m + 24)], art.OUTLINE, 7)
        c.line([(m - 6, m - 26), (m - 2, m + 24)], art.GREY, 4)
        c.line([(m + 6, m - 26), (m + 2, m + 24)], art.GREY, 4)
    elif kind == "palette":
        c.ellipse((m - 26, m - 20, m + 26, m + 20), art.CREAM, art.OUTLINE, 3)
        for i, cc in enumerate(PAPER_COLORS + [art.ROSE]):
            c.circle(m - 14 + i * 10, m - 6 + (i % 2) * 10, 5, art.darker(cc, 0.2), None)
    elif kind == "eraser":
        c.polygon([(m - 26, m + 4), (m + 4, m - 22), (m + 26, m - 2), (m - 4, m + 24)], art.WHITE,
                  art.OUTLINE, 3)
        c.polygon([(m - 26, m + 4), (m - 12, m - 8), (m + 10, m + 12), (m - 4, m + 24)], art.SKY,
                  art.OUTLINE, 3)
    return c.image()


def pencil_picture():
    c = Canvas(40, 160)   # point at the bottom
    c.polygon([(8, 20), (32, 20), (32, 128), (20, 156), (8, 128)], art.SUN, art.OUTLINE, 3)
    c.polygon([(8, 128), (32, 128), (20, 156)], art.PEACH, art.OUTLINE, 3)
    c.polygon([(15, 144), (25, 144), (20, 156)], art.OUTLINE, None)
    c.rrect((8, 4, 32, 24), 5, art.PINK, art.OUTLINE, 3)
    return c.image()


PHOTO_SIZE, PHOTO_BIG_SIZE = (120, 96), (200, 150)


def photo_head(w, h):
    """The head's centre (picture pixels, y down) and radius in a photo."""
    return (w / 2, h / 2), (h - 32) / 2.6


def photo_face(size):
    """The unseen "face" mark of a photo this big."""
    (cx, cy), r = photo_head(*size)
    return kit.face_mark(size, (cx, cy + r * 0.15), r * 0.8)


def photo_picture(w, h):
    """The photo the camera takes: the girl smiling in the salon."""
    c = Canvas(w, h)
    c.rrect((2, 2, w - 2, h - 2), 6, art.WHITE, art.OUTLINE, 3)
    c.rect((10, 10, w - 10, h - 22), (255, 228, 236))
    (cx, cy), r = photo_head(w, h)
    c.circle(cx, cy - 2, r, art.SKIN, art.OUTLINE, 2)
    c.pieslice((cx - r, cy - r - 4, cx + r, cy + r - 4), 180, 360, art.HAIR_BROWN)
    art.face(c, cx, cy + r * 0.15, r * 0.8)
    return c.image()


def spot_picture(seed):
    c = Canvas(70, 60)
    r = art.rng(seed)
    col = (120, 110, 130)
    c.ellipse((12, 10, 58, 50), col, None)
    for _ in range(5):
        x, y = r.uniform(8, 62), r.uniform(8, 52)
        c.circle(x, y, r.uniform(4, 8), col, None)
    return c.image()


def grid_board(w, h, border):
    return art.panel(w, h, art.CREAM, border, radius=28, width=8)


def cell(pic, d=78):
    c = Canvas(d, d)
    c.rrect((3, 3, d - 3, d - 3), 14, art.WHITE, art.OUTLINE, 4)
    im = pic.copy()
    im.thumbnail((d - 16, d - 16))
    c.paste(im, (d - im.width) / 2, (d - im.height) / 2)
    return c.image()


def pictures(ctx):
    c = Canvas(W, H)   # the desk
    c.paste(art.gradient(W, H, (214, 236, 255), (255, 236, 246)), 0, 0)
    for x in range(0, W, 80):
        c.line([(x, 0), (x, 400)], art.lighter((214, 236, 255), 0.35), 6)
    c.rect((0, 400, W, H), (236, 200, 160))
    c.line([(0, 400), (W, 400)], art.OUTLINE, 5)
    for y in range(440, H, 60):
        c.line([(0, y), (W, y)], (222, 184, 144), 3)
    c.rrect((2, 140, 124, 900), 24, (196, 160, 230), art.OUTLINE, 5)   # the tool strip
    ctx.picture(M + "desk.png", c.image())
    ctx.picture(M + "paper.png", page_picture(art.WHITE, False))
    ctx.picture(M + "pageCut.png", page_picture(art.WHITE, True))
    for n, col in enumerate(PAPER_COLORS, start=1):
        ctx.picture(f"{M}papercolor/{n}.png", page_picture(col, True))
    for n in range(0, 7):
        ctx.picture(f"{M}frame/{n}.png" if n else M + "frame0.png", frame_picture(n))
    ctx.picture(M + "titleOutline.png", title_picture(art.WHITE))
    for n, col in enumerate(TITLE_COLORS, start=1):
        ctx.picture(f"{M}titlecolor/{n}.png", title_picture(col))
    for n, kind in enumerate(("paper", "scissors", "title", "colours", "camera", "tweezers",
                              "palette", "eraser"), start=1):
        ctx.picture(f"{M}btn{n}.png", button_picture(kind))
    ctx.picture(M + "pencil.png", pencil_picture())
    ctx.picture(M + "photo.png", photo_picture(*PHOTO_SIZE))
    ctx.picture(M + "photoBig.png", photo_picture(*PHOTO_BIG_SIZE))
    c = Canvas(210, 160)
    c.rrect((3, 3, 207, 157), 10, None, art.ROSE, 5)
    for x in range(12, 200, 24):
        c.line([(x, 80), (x + 12, 80)], art.ROSE, 3)
    ctx.picture(M + "photoPlace.png", c.image())
    for n in (1, 2):
        ctx.picture(f"{M}spot{n}.png", spot_picture(n + 40))
    c = Canvas(40, 24)
    c.line([(4, 20), (14, 6), (24, 16), (36, 4)], art.GREY, 3)
    ctx.picture(M + "thread.png", c.image())
    c = Canvas(120, 110)   # the camera prop
    c.rrect((8, 24, 112, 104), 16, art.BLUE, art.OUTLINE, 4)
    c.rrect((30, 8, 62, 28), 6, art.darker(art.BLUE, 0.2), art.OUTLINE, 3)
    c.circle(60, 64, 28, art.SKY, art.OUTLINE, 4)
    c.circle(60, 64, 14, art.darker(art.BLUE, 0.4), None)
    c.circle(96, 38, 6, art.SUN, None)
    ctx.picture(M + "camera.png", c.image())
    ctx.picture(M + "flash.png", art.glow(160))
    c = Canvas(60, 170)   # the tweezers, tips at the bottom
    c.polygon([(20, 4), (30, 4), (28, 166), (24, 166)], art.GREY, art.OUTLINE, 3)
    c.polygon([(30, 4), (40, 4), (36, 166), (32, 166)], art.GREY, art.OUTLINE, 3)
    ctx.picture(M + "tweezers.png", c.image())
    c = Canvas(70, 150)   # the scissors, blades at the bottom
    for sx in (-1, 1):
        c.polygon([(35, 70), (35 + sx * 8, 146), (35 + sx * 2, 146)], art.GREY, art.OUTLINE, 3)
        c.circle(35 + sx * 16, 40, 16, None, art.OUTLINE, 7)
        c.circle(35 + sx * 16, 40, 16, None, art.ORANGE, 4)
    ctx.picture(M + "scissors.png", c.image())
    ctx.picture(M + "gridDesign.png", grid_board(430, 200, art.PINK))
    ctx.picture(M + "gridSmall.png", grid_board(380, 120, art.LILAC))
    ctx.picture(M + "done.png", art.round_button(78, art.GREEN, "check"))
    for n, col in enumerate(DESIGN_COLORS, start=1):
        c = Canvas(78, 78)
        c.rrect((3, 3, 75, 75), 14, art.WHITE, art.OUTLINE, 4)
        c.rrect((16, 12, 62, 66), 6, None, col, 7)
        mark = (lambda x, y: art.heart(c, x, y, 6, art.WHITE, art.OUTLINE, 2),
                lambda x, y: c.star(x, y, 7, art.WHITE, art.OUTLINE, 2),
                lambda x, y: c.circle(x, y, 5, art.WHITE, art.OUTLINE, 2))[(n % 3) - 1]
        for x, y in ((16, 12), (62, 12), (16, 66), (62, 66)):
            mark(x, y)
        ctx.picture(f"{M}cellDesign{n}.png", c.image())
    for n, col in enumerate(TITLE_COLORS, start=1):
        c = Canvas(78, 78)
        c.rrect((3, 3, 75, 75), 14, art.WHITE, art.OUTLINE, 4)
        c.circle(39, 39, 24, col, art.OUTLINE, 3)
        ctx.picture(f"{M}cellTitle{n}.png", c.image())
    for n, col in enumerate(PAPER_COLORS, start=1):
        ctx.picture(f"{M}cellPaper{n}.png", cell(page_picture(col, True)))


# ---------------------------------------------------------------- the girl

def girl(ctx):
    """"succ1.csb", the salon girl, is level 10's (its module runs first, in
    name order); this level plays her "Breath" and "HeadAni"."""
    scene = ctx.scenes.get("succ1.csb")
    if scene is None:
        raise csb.SceneError("succ1.csb: made by level 10's module, which must run first")
    names = {a["name"] for a in scene["timeline"]["animations"]}
    if not {"Breath", "HeadAni"} <= names:
        raise csb.SceneError("succ1.csb: the magazine level plays Breath and HeadAni")


# ---------------------------------------------------------------- camera

def camera(ctx):
    cam_at = (150, 250)
    kids = [
        csb.sprite("Camera", M + "camera.png", position=cam_at, visible=False),
        csb.sprite("Flash", M + "flash.png", position=(cam_at[0], cam_at[1] + 10), opacity=0,
                   z=2),
        csb.sprite("Item3", M + "photoPlace.png", position=world(PHOTO_LOCAL), visible=False,
                   z=1),
        csb.sprite("Item2", M + "photo.png", position=PHOTO_HOME, visible=False, z=3,
                   children=[photo_face(PHOTO_SIZE)]),
    ]
    tl = csb.Timeline()
    # TakingPic: the camera pops up, flashes at the girl, and the photo slides
    # out to its place (2.5 s)
    tl.animation("TakingPic", 0, 150)
    tl.track("Camera", "visible", [(0, False), (2, True), (150, True)])
    tl.track("Camera", "scale", [(0, 0.2), (18, 1.1, "out"), (26, 1, "inout"), (60, 1),
                                 (66, (1.1, 0.9)), (74, 1, "out"), (150, 1)])
    tl.track("Flash", "opacity", [(0, 0), (60, 0), (64, 255), (84, 0, "out"), (150, 0)])
    tl.track("Item2", "visible", [(0, False), (90, True), (150, True)])
    tl.track("Item2", "position", [(90, (cam_at[0], cam_at[1] - 20)), (130, PHOTO_HOME, "out"),
                                   (150, PHOTO_HOME)])
    # PicAni1: the photo bobs to say "put me on the page" (looped); its rest
    # frame 160 is the calm start
    tl.animation("PicAni1", 160, 200)
    kit.pulse(tl, "Item2", 160, 200, 1, 1.12)
    ctx.scene("MagzineCapturing.csb", "MagzineCapturing", kids, tl)


def hand_move(ctx):
    """"HandMove": a hand rubbing from one spot to the other and back."""
    a, b = world(SPOT_LOCAL[0]), world(SPOT_LOCAL[1])
    pa, pb = kit.hand_for(a), kit.hand_for(b)
    kids = [csb.node("Hand", position=pa, anchor=(0, 1), size=kit.HAND_BOX,
                     children=kit.hand_children())]
    tl = csb.Timeline()
    tl.animation("HandMove", 0, 90)
    tl.track("Hand", "position", [(0, pa), (20, (pa[0] + 30, pa[1]), "inout"), (35, pa, "inout"),
                                  (60, pb, "inout"), (75, (pb[0] - 30, pb[1]), "inout"),
                                  (90, pa, "inout")])
    ctx.scene("MagzineHandMove.csb", "MagzineHandMove", kids, tl)


# ---------------------------------------------------------------- scene root

def grid(name, cells, board, at, visible=False, cols=None):
    kids = []
    bw, bh = {"gridDesign.png": (430, 200), "gridSmall.png": (380, 120)}[board]
    cols = cols or len(cells) + 1
    rows = (len(cells) + cols) // cols if cols < len(cells) + 1 else 1
    for n, pic in enumerate(cells, start=1):
        col, row = (n - 1) % cols, (n - 1) // cols
        kids.append(csb.sprite(str(n), pic, position=(55 + col * 88, bh - 55 - row * 90)))
    kids.append(csb.sprite(str(len(cells) + 1), M + "done.png", position=(bw - 55, bh / 2)))
    return csb.sprite(name, M + board, position=at, visible=visible, z=8, children=kids)


def scene_root(ctx):
    pw, ph = PAGE_SIZE
    title_w = world(TITLE_LOCAL)
    spots_w = [world(p) for p in SPOT_LOCAL]
    page_kids = [
        csb.sprite("TitleOutline", M + "titleOutline.png", position=TITLE_LOCAL, visible=False),
        csb.sprite("Photo", M + "photoBig.png", position=PHOTO_LOCAL, visible=False,
                   children=[photo_face(PHOTO_BIG_SIZE)]),
        csb.sprite("1", M + "frame0.png", position=(pw / 2, ph / 2), z=2),
        csb.sprite("2", f"{M}titlecolor/1.png", position=TITLE_LOCAL, opacity=0, z=1),
        csb.sprite("3", M + "spot1.png", position=SPOT_LOCAL[0], visible=False, z=1),
        csb.sprite("4", M + "spot2.png", position=SPOT_LOCAL[1], visible=False, z=1),
    ] + [csb.sprite(f"Lint{i}", M + "thread.png", position=p, z=3)
         for i, p in enumerate(LINT_LOCAL, start=1)]
    design_at, small_at = (415, 125), (400, 110)
    kids = [
        csb.sprite("Bg", M + "desk.png", position=(W / 2, H / 2), z=-2),
        csb.file_node("gril", "succ1.csb", position=(558, 420), anchor=(0.5, 0), z=1),
        csb.sprite("page", M + "paper.png", position=PAGE_AT, visible=False, z=2,
                   children=page_kids),
        csb.node("Dummy1", position=title_w, anchor=(0.5, 0.5), size=(280, 76)),
        csb.node("Dummy2", position=spots_w[0], anchor=(0.5, 0.5), size=(76, 70)),
        csb.node("Dummy3", position=spots_w[1], anchor=(0.5, 0.5), size=(76, 70)),
        csb.sprite("Scissors", M + "scissors.png", position=(PAGE_AT[0], 800), anchor=(0.5, 0),
                   visible=False, z=6),
        csb.sprite("Picker", M + "tweezers.png", position=(600, 900), anchor=(0.5, 0),
                   visible=False, z=6),
        grid("grid", [f"{M}cellDesign{n}.png" for n in range(1, 7)], "gridDesign.png",
             (design_at[0], -140), cols=3),
        csb.sprite("DesignMove", M + "frame0.png", position=design_at, visible=False, z=9),
        grid("pencilGrid", [f"{M}cellTitle{n}.png" for n in range(1, 4)], "gridSmall.png",
             (small_at[0], -100)),
        csb.sprite("Pencil", M + "pencil.png", position=PENCIL_HOME, anchor=(0.5, 0),
                   visible=False, z=9),
        csb.file_node("CamerBg", "MagzineCapturing.csb", position=(0, 0), anchor=(0, 0), z=7),
        grid("PageColourGrid", [f"{M}cellPaper{n}.png" for n in range(1, 4)], "gridSmall.png",
             (small_at[0], -100)),
        csb.sprite("PageMove", M + "pageCut.png", position=small_at, visible=False, z=9),
        csb.file_node("HandMoveBg", "MagzineHandMove.csb", position=(0, 0), anchor=(0, 0),
                      visible=False, z=11),
        kit.hand_pointer(kit.hand_for(title_w), visible=False),
    ]
    for n, at in enumerate(BTN_AT, start=1):
        kids.append(csb.sprite(f"btn{n}", f"{M}btn{n}.png", position=at, visible=False,
                               z=10 if n == 8 else 5))

    tl = csb.Timeline()
    last = STORY_END
    # step buttons: each shows from its "btnAni" until it is tapped at its rest frame
    btn = {1: (10, 30, 50), 2: (110, 140, 150), 3: (345, 370, 385), 4: (550, 590, 598),
           5: (690, 770, 780), 6: (910, 990, 998), 7: (1190, 1220, 1230),
           8: (1360, 1400, 1420)}
    for n, (a0, rest, a1) in btn.items():
        tl.animation(f"btnAni{n}", a0, a1)
        keys = [(a0, 1), (a0 + (rest - a0) // 2, 1.15, "inout"), (rest, 1, "inout")]
        if a1 - rest >= 10:
            keys += [(rest + (a1 - rest) // 2, 1.1, "inout"), (a1, 1, "inout")]
        else:
            keys += [(a1, 1)]
        tl.track(f"btn{n}", "scale", keys)
        if n < 8:
            tl.track(f"btn{n}", "visible", [(0, False), (a0, True), (rest + 1, False),
                                            (last, False)])
        else:
            tl.track(f"btn{n}", "visible", [(0, False), (a0, True), (last, True)])
    # PaperShow: the sheet of paper lands on the desk (1 s)
    tl.animation("PaperShow", 32, 100)
    tl.track("page", "visible", [(0, False), (32, True), (last, True)])
    tl.track("page", "scale", [(32, 0.2), (70, 1.08, "out"), (90, 1, "inout"), (100, 1)])
    tl.track("page", "rotation", [(32, -40), (70, 4, "out"), (90, 0, "inout"), (100, 0)])
    # scissorworking: the scissors snip all round the sheet, which gets its
    # scalloped edge (3 s)
    tl.animation("scissorworking", 152, 340)
    tl.track("Scissors", "visible", [(152, True), (330, True), (331, False)])
    x0, x1 = PAGE_AT[0] - pw / 2, PAGE_AT[0] + pw / 2
    y0, y1 = PAGE_AT[1] - ph / 2 - 150, PAGE_AT[1] + ph / 2 - 150
    tl.track("Scissors", "position", [(152, (x0, y1)), (195, (x1, y1)), (240, (x1, y0)),
                                      (285, (x0, y0)), (330, (x0, y1)), (340, (x0, y1))])
    tl.track("Scissors", "rotation", [(152, 90), (195, 90), (200, 0), (240, 0), (245, -90),
                                      (285, -90), (290, 180), (330, 180), (340, 180)])
    tl.track("page", "picture", [(152, M + "paper.png"), (250, M + "pageCut.png"),
                                 (340, M + "pageCut.png")])
    # TitleMoveOnPage: the title flies onto the top of the page (1 s)
    tl.animation("TitleMoveOnPage", 386, 440)
    tl.track("page/TitleOutline", "visible", [(0, False), (386, True), (last, True)])
    tl.track("page/TitleOutline", "position", [(386, (TITLE_LOCAL[0], 700)),
                                               (430, TITLE_LOCAL, "out"), (440, TITLE_LOCAL)])

    def come_and_go(name, come, go, at):
        (c0, c1), (g0, g1) = come, go
        off = (at[0], -140)
        tl.track(name, "visible", [(0, False), (c0, True), (g1, False), (last, False)])
        tl.track(name, "position", [(0, off), (c0, off), (c1 - 6, at, "out"), (c1, at),
                                    (g0, at), (g1 - 4, off, "in"), (g1, off), (last, off)])

    tl.animation("designGridCome", 445, 480)
    tl.animation("GridDown", 492, 530)
    come_and_go("grid", (445, 480), (492, 530), design_at)
    tl.animation("PencilGridCome", 600, 636)
    tl.animation("PencilGridOut", 642, 680)
    come_and_go("pencilGrid", (600, 636), (642, 680), small_at)
    # pageCome: the page steps forward to take the photo (1 s)
    tl.animation("pageCome", 790, 850)
    tl.track("page", "scale", [(790, 1), (815, 1.06, "out"), (850, 1, "inout")])
    # ImagePlaceOnPage: the photo is stuck on the page; the camera goes away
    tl.animation("ImagePlaceOnPage", 855, 905)
    tl.track("page/Photo", "visible", [(0, False), (855, True), (last, True)])
    tl.track("page/Photo", "scale", [(855, 0.5), (875, 1.12, "out"), (905, 1, "inout")])
    tl.track("CamerBg", "visible", [(0, True), (895, True), (905, False), (last, False)])
    tl.animation("PageColourGridCome", 1232, 1280)
    tl.animation("PageColourGridOut", 1312, 1350)
    come_and_go("PageColourGrid", (1232, 1280), (1312, 1350), small_at)
    # "done" may come while the paper colour is still flying: holding the
    # grid's last frame takes the flying picture away
    tl.track("PageMove", "visible", [(1300, False), (1350, False)])
    # two ink spots turn up on the coloured page: the eraser's job
    for n in (3, 4):
        tl.track(f"page/{n}", "visible", [(0, False), (1340, True), (last, True)])
    # the loose threads stay on the cut page until the tweezers take them
    for i in range(1, 4):
        tl.track(f"page/Lint{i}", "visible", [(0, False), (250, True), (999, True), (1000, False),
                                             (last, False)])

    # after the story: the two flying pictures (2/3 s each, landing as the
    # game puts the choice on the page) and the tweezers' work
    for name, a0, start, scale in (("DesignMove", 1430, design_at, 0.3),
                                   ("PageMove", 1480, small_at, 0.25)):
        a1 = a0 + 20
        tl.animation(name, a0, a1)
        tl.track(name, "visible", [(a0, True), (a1 - 1, True), (a1, False)])
        tl.track(name, "position", [(a0, start), (a1 - 4, PAGE_AT, "inout"), (a1, PAGE_AT)])
        tl.track(name, "scale", [(a0, scale), (a1 - 4, 1, "inout"), (a1, 1)])
    # PickerWorking: the tweezers pluck the three threads (at 0.83, 2.33 and
    # 4 s, with the plucking sounds) and leave (4.6 s)
    p0 = 1530
    plucks = [p0 + 50, p0 + 140, p0 + 240]
    pos = [(p0, (600, 900))]
    for i, (f, local) in enumerate(zip(plucks, LINT_LOCAL), start=1):
        w = world(local)
        pos += [(f - 30, (w[0], w[1] + 40), "inout"), (f, w, "in"), (f + 14, (w[0], w[1] + 60), "out")]
        tl.track(f"page/Lint{i}", "visible", [(p0, True), (f, True), (f + 1, False),
                                             (p0 + 280, False)])
        tl.track(f"page/Lint{i}", "position", [(p0, local), (f, local), (f + 14, (local[0],
                                                                              local[1] + 60), "out"),
                                              (p0 + 280, (local[0], local[1] + 60))])
    pos += [(p0 + 275, (600, 900), "inout"), (p0 + 280, (600, 900))]
    tl.animation("PickerWorking", p0, p0 + 280)
    tl.track("Picker", "visible", [(p0, True), (p0 + 279, True), (p0 + 280, False)])
    tl.track("Picker", "position", pos)
    ctx.scene("MagzineADD.csb", "MagzineADD", kids, tl)
    for tl_file, path in (("succ1.csb", "gril"), ("MagzineCapturing.csb", "CamerBg"),
                          ("MagzineHandMove.csb", "HandMoveBg"),
                          (kit.HAND_TIMELINE, "HandPointer")):
        ctx.run_on(tl_file, "MagzineADD.csb", path)


# ---------------------------------------------------------------- popup and sounds

def popups(ctx):
    ctx.picture(M + "line1.png", bubble(LINE, art.SKY))
    ctx.picture(M + "face.png", face_picture(art.HAIR_BROWN, False))
    ctx.picture(M + "faceTalk.png", face_picture(art.HAIR_BROWN, True))
    popup_files(ctx, "Magzine", M + "line1.png", M + "face.png", M + "faceTalk.png")


def sounds(ctx):
    ctx.sound("magiznestart.mp3", jingle(("G4", "C5", "E5", "G5", "E5", "G5"), 0.16, 1.0))
    ctx.sound("magazine-ad/1.mp3", speak(ctx, LINE, 200, speed=165))
    ctx.sound("cut-it-in-shape.mp3", speak(ctx, "Cut it into shape!", 250))
    snip = snd.silence(0.4)
    for at in (0.0, 0.2):
        snd.mix(snip, snd.highpass(snd.noise(0.07, seed=91, attack=0.001, decay=50), 2500), at)
    ctx.sound("scissorrun.mp3", snd.normalize(snip, 0.6), loop=True)
    ctx.sound("while-cutting.mp3", speak(ctx, "Snip snip, done!", 250))
    ctx.sound("decorationpply.mp3", jingle(("E6", "G6", "B6", "E7"), 0.06, 0.5))
    ctx.sound("colouring-time-now.mp3", speak(ctx, "Colouring time now!", 250))
    for n, f in ((1, 1800), (2, 2300)):
        ctx.sound(f"ch_tweezer_pluck{n}.mp3", snd.normalize(
            snd.tone(f, 0.12, ((1, 1), (2.2, 0.4)), attack=0.001, decay=40, glide_to=f * 1.5),
            0.7))
    ctx.sound("tweezer-use.mp3", speak(ctx, "All neat and tidy!", 250))
    # the pencil's scratch; level 2 and 3 colour with it too, so it is
    # written once
    if not ctx.resolves("sounds/PencilSounds.mp3"):
        ctx.sound("PencilSounds.mp3", snd.normalize(
            snd.highpass(snd.noise(0.35, seed=93, attack=0.03, decay=5), 3000), 0.5))
    ctx.sound("when-tite-colour.mp3", speak(ctx, "What a colourful title!", 250))
    if not ctx.resolves("sounds/floor-brush1.mp3"):
        ctx.sound("floor-brush1.mp3", snd.normalize(
            snd.lowpass(snd.noise(0.3, seed=95, attack=0.04, decay=6), 2500, 900), 0.5))
