#!/usr/bin/python3
"""Builds the README's picture (docs/pictures/walkthrough.png) from the
per-step screenshots `make shots` writes into build/shots/steps/.

    /usr/bin/python3 scripts/readme-picture.py [--steps DIR] [--out FILE]

(what `make readme-picture` runs, after `make shots`). The tiles are the
shots named in SHOTS, in reading order; the README's caption describes them,
so a change here wants a change there.
"""
import argparse
import os
import sys

from PIL import Image

# Five a row, in the order the README's caption names them. Each is a file in
# build/shots/steps/ without ".png"; see scripts/shots.sh for the naming.
SHOTS = [
    # main menu (privacy window over the title), level map, level 1 twice and
    # its level-up popup
    "MainMenu-00",
    "GamePlaySceneSelection-01-ready",
    "GamePlaySceneCollectMoney-01-ready",
    "GamePlaySceneCollectMoney-04",
    "LevelUp-01",
    # levels 2, 3, 5, 6 and 8: salon tidied, welcome card stamped, nails
    # painted, foot bath, sandal with its bow
    "GamePlaySceneDecorShop-03",
    "GamePlaySceneReceptionScene-17-ready",
    "GamePlayScenceNailColouring-11-ready",
    "GamePlaySceneFootSpa-03-ready",
    "GamePlaySceneSandleMaking-24",
    # level 10: style grid, food on the table, dance, end panel, photo screen
    "GamePlaySceneSuccessParty-04-ready",
    "GamePlaySceneSuccessParty-10-ready",
    "GamePlaySceneSuccessParty-17",
    "GamePlaySceneSuccessParty-18-ready",
    "GamePlaySceneSnapShot-00",
]

COLUMNS = 5
TILE_W, TILE_H = 200, 300
GAP = 8  # around and between the tiles
BACKGROUND = (40, 40, 48)
COLOURS = 256  # keeps the PNG small


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--steps", default=os.path.join(root, "build", "shots", "steps"))
    parser.add_argument("--out", default=os.path.join(root, "docs", "pictures", "walkthrough.png"))
    args = parser.parse_args()

    if not os.path.isdir(args.steps):
        sys.exit("readme-picture: %s is missing; run `make shots` first" % args.steps)
    # A missing shot would leave a hole in the picture: name them all and stop.
    paths = [os.path.join(args.steps, name + ".png") for name in SHOTS]
    missing = [name for name, path in zip(SHOTS, paths) if not os.path.isfile(path)]
    if missing:
        sys.exit("readme-picture: no such shot in %s: %s\n"
                 "(the shots there are named <screen>-<nn>[-ready].png; fix SHOTS in %s)"
                 % (args.steps, ", ".join(missing), os.path.relpath(__file__, root)))

    rows = (len(SHOTS) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGB", (GAP + COLUMNS * (TILE_W + GAP), GAP + rows * (TILE_H + GAP)),
                      BACKGROUND)
    for i, path in enumerate(paths):
        with Image.open(path) as shot:
            tile = shot.convert("RGB").resize((TILE_W, TILE_H), Image.LANCZOS)
        sheet.paste(tile, (GAP + (i % COLUMNS) * (TILE_W + GAP),
                           GAP + (i // COLUMNS) * (TILE_H + GAP)))

    # One palette for the whole sheet, without dithering: flat art stays flat
    # and compresses well.
    small = sheet.quantize(colors=COLOURS, method=Image.MEDIANCUT, dither=Image.NONE)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    small.save(args.out, optimize=True)
    print("readme-picture: %s (%dx%d, %d shots)"
          % (os.path.relpath(args.out), sheet.width, sheet.height, len(SHOTS)))


if __name__ == "__main__":
    main()
