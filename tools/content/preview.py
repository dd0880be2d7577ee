#!/usr/bin/env python3
"""Draws a scene file at a timeline frame into a PNG, to look at the pack.

    python3 tools/content/preview.py content MainMenu.csb -o /tmp/menu.png \
        [--frame 30 | --anim NAME [--at start|mid|end]] [--run "ChBg=MainBoy.csb:90"] \
        [--frames 0,30,60] [--scale 0.5]

Honours position, anchor, size, scale, rotation, opacity, colour, visibility
and z, `file` nodes (each runs its own file's timeline held at frame 0 unless
--run says otherwise) and the track rule: a track sets its property only on
frames within its first and last key. Particle nodes show as a dashed ring.
This is a look, not the engine: labels use a plain font.
"""

import argparse
import copy
import json
import math
import os
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from generate import SEARCH_FOLDERS  # noqa: E402  (also makes sure PIL is there)
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

W, H = 640, 960


class Pack:
    def __init__(self, root):
        self.root = Path(root)
        self.cache = {}

    def find(self, name):
        for f in SEARCH_FOLDERS:
            p = self.root / f / name
            if p.is_file():
                return p
        p = self.root / name
        return p if p.is_file() else None

    def picture(self, name):
        if name not in self.cache:
            p = self.find(name)
            self.cache[name] = Image.open(p).convert("RGBA") if p else None
        return self.cache[name]

    def scene(self, name):
        p = self.find(name)
        if p is None:
            raise SystemExit(f"preview: no scene file {name!r}")
        return json.loads(p.read_text())


# ---------------------------------------------------------------- timeline

def ease(t, kind):
    if kind == "in":
        return t * t
    if kind == "out":
        return 1 - (1 - t) * (1 - t)
    if kind == "inout":
        return 2 * t * t if t < 0.5 else 1 - 2 * (1 - t) * (1 - t)
    return t


def track_value(track, frame):
    """The track's value at frame, or None when the frame is outside its span."""
    keys = track["keys"]
    if frame < keys[0]["frame"] or frame > keys[-1]["frame"]:
        return None
    for a, b in zip(keys, keys[1:]):
        if a["frame"] <= frame <= b["frame"]:
            if track["property"] in ("visible", "picture"):
                return b["value"] if frame == b["frame"] else a["value"]
            span = b["frame"] - a["frame"]
            t = ease((frame - a["frame"]) / span if span else 1.0, b.get("ease", "linear"))
            va, vb = a["value"], b["value"]
            if isinstance(va, list):
                return [x + (y - x) * t for x, y in zip(va, vb)]
            return va + (vb - va) * t
    return keys[-1]["value"]


def child(n, name):
    for c in n.get("children", []):
        if c.get("name") == name:
            return c
    return None


def resolve(n, path):
    if path == "":
        return n
    for part in path.split("/"):
        n = child(n, part)
        if n is None:
            return None
    return n


def apply_timeline(target, timeline, frame):
    for t in timeline.get("tracks", []):
        v = track_value(t, frame)
        if v is None:
            continue
        n = resolve(target, t["node"])
        if n is not None:
            n[t["property"]] = v


def frame_of(timeline, anim, at):
    for a in timeline.get("animations", []):
        if a["name"] == anim:
            return {"start": a["start"], "end": a["end"],
                    "mid": (a["start"] + a["end"]) // 2}[at]
    raise SystemExit(f"preview: no animation {anim!r}")


# ---------------------------------------------------------------- tree

def expand(pack, n, runs, path=""):
    """Builds `file` nodes in place and runs their timelines."""
    if n.get("type") == "file":
        doc = pack.scene(n["file"])
        own = {k: v for k, v in n.items() if k not in ("children",)}
        sub = copy.deepcopy(doc["root"])
        n.clear()
        n.update({"size": sub.get("size", [0, 0])})
        n["children"] = sub.get("children", []) + own.pop("children", [])
        n.update(own)
        n["type"] = "node"
        n.setdefault("anchor", [0.5, 0.5])  # a file node's default, as for pictures
        n["_timeline"] = (doc.get("timeline", {}), 0)
    for c in n.get("children", []):
        p = c.get("name", "") if not path else path + "/" + c.get("name", "")
        expand(pack, c, runs, p)
    if path in runs:
        fname, frame = runs[path]
        n["_timeline"] = (pack.scene(fname).get("timeline", {}), frame)
    if "_timeline" in n:
        tl, frame = n.pop("_timeline")
        apply_timeline(n, tl, frame)


def matrix(n, pack):
    """Node-to-parent as (a, b, c, d, tx, ty): x' = a x + c y + tx, y' = b x + d y + ty."""
    size = n.get("size")
    if size is None and n.get("picture"):
        im = pack.picture(n["picture"])
        size = list(im.size) if im else [0, 0]
        if n.get("rect"):
            size = n["rect"][2:4]
    size = size or [0, 0]
    n["_size"] = size
    default_anchor = [0, 0] if n.get("type", "node") == "node" else [0.5, 0.5]
    ax, ay = n.get("anchor", default_anchor)
    sc = n.get("scale", 1)
    sx, sy = (sc, sc) if isinstance(sc, (int, float)) else sc
    r = -math.radians(n.get("rotation", 0))  # clockwise on screen
    cs, sn = math.cos(r), math.sin(r)
    px, py = n.get("position", [0, 0])
    ox, oy = -ax * size[0], -ay * size[1]
    a, b, c, d = cs * sx, sn * sx, -sn * sy, cs * sy
    return (a, b, c, d, px + a * ox + c * oy, py + b * ox + d * oy)


def mul(m, k):
    a, b, c, d, tx, ty = m
    a2, b2, c2, d2, tx2, ty2 = k
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2,
            a * tx2 + c * ty2 + tx, b * tx2 + d * ty2 + ty)


def draw(pack, canvas, n, parent_m, parent_op, parent_col, font):
    if not n.get("visible", True):
        return
    m = mul(parent_m, matrix(n, pack))
    op = parent_op * n.get("opacity", 255) / 255
    col = [p * c / 255 for p, c in zip(parent_col, n.get("color", [255, 255, 255]))]
    kids = sorted(enumerate(n.get("children", [])), key=lambda ic: (ic[1].get("z", 0), ic[0]))
    for _, c in kids:
        if c.get("z", 0) < 0:
            draw(pack, canvas, c, m, op, col, font)
    kind = n.get("type", "node")
    if kind in ("sprite", "button") and n.get("picture"):
        im = pack.picture(n["picture"])
        if im is not None:
            if n.get("rect"):
                x, y, w, h = n["rect"]
                im = im.crop((x, y, x + w, y + h))
            blit(canvas, im, m, op, col)
    elif kind == "particles":
        x, y = apply(m, (0, 0))
        d = ImageDraw.Draw(canvas)
        for i in range(12):
            a0 = i * 30
            d.arc((x - 26, H - y - 26, x + 26, H - y + 26), a0, a0 + 15,
                  fill=(255, 200, 0, int(255 * op)), width=3)
    elif kind == "label" and n.get("text"):
        x, y = apply(m, [s / 2 for s in n["_size"]])
        f = ImageFont.truetype("DejaVuSans-Bold.ttf", int(n.get("fontSize", 24) * 0.8))
        ImageDraw.Draw(canvas).text((x, H - y), n["text"], font=f, anchor="mm",
                                    fill=tuple(int(c) for c in col) + (int(255 * op),))
    for _, c in kids:
        if c.get("z", 0) >= 0:
            draw(pack, canvas, c, m, op, col, font)


def apply(m, p):
    a, b, c, d, tx, ty = m
    return a * p[0] + c * p[1] + tx, b * p[0] + d * p[1] + ty


def blit(canvas, im, m, op, col):
    w, h = im.size
    a, b, c, d, tx, ty = m
    det = a * d - b * c
    if abs(det) < 1e-9:
        return
    # canvas pixel (X, Yi) -> design (X, H - Yi) -> local (lx, ly) -> picture (lx, h - ly)
    ia, ib, ic, idd = d / det, -b / det, -c / det, a / det
    # local = inv * (design - t)
    # lx = ia*(X - tx) + ic*(H - Yi - ty); ly = ib*(X - tx) + idd*(H - Yi - ty)
    k0 = ia
    k1 = -ic
    k2 = -ia * tx + ic * (H - ty)
    k3 = -ib
    k4 = idd
    k5 = h - (-ib * tx + idd * (H - ty))
    layer = im
    if col != [255, 255, 255] or op < 1:
        r, g, bl, al = layer.split()
        r = r.point(lambda v: int(v * col[0] / 255))
        g = g.point(lambda v: int(v * col[1] / 255))
        bl = bl.point(lambda v: int(v * col[2] / 255))
        al = al.point(lambda v: int(v * op))
        layer = Image.merge("RGBA", (r, g, bl, al))
    out = layer.transform(canvas.size, Image.AFFINE, (k0, k1, k2, k3, k4, k5),
                          resample=Image.BILINEAR)
    canvas.alpha_composite(out)


def tree(pack, scene_name, frame=0, runs=None):
    """The scene's tree as it stands when its timeline holds `frame`, placed
    as the game places a scene: at the screen's centre, anchor (0.5, 0.5)."""
    doc = pack.scene(scene_name)
    root = copy.deepcopy(doc["root"])
    root.setdefault("type", "node")
    expand(pack, root, runs or {})
    apply_timeline(root, doc.get("timeline", {}), frame)
    root.setdefault("position", [W / 2, H / 2])
    root.setdefault("anchor", [0.5, 0.5])
    root["size"] = root.get("size", [W, H])
    return root


def world_box(pack, root, path):
    """(x0, y0, x1, y1) in screen points of the node at path, or None."""
    m = matrix(root, pack)
    n = root
    if path:
        for part in path.split("/"):
            n = child(n, part)
            if n is None:
                return None
            m = mul(m, matrix(n, pack))
    w, h = n["_size"]
    pts = [apply(m, p) for p in ((0, 0), (w, 0), (0, h), (w, h))]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)


def world_point(pack, root, path, local):
    m = matrix(root, pack)
    n = root
    for part in path.split("/") if path else []:
        n = child(n, part)
        m = mul(m, matrix(n, pack))
    return apply(m, local)


def render(pack, scene_name, frame=0, runs=None, background=(60, 60, 70, 255)):
    root = tree(pack, scene_name, frame, runs)
    canvas = Image.new("RGBA", (W, H), background)
    draw(pack, canvas, root, (1, 0, 0, 1, 0, 0), 1.0, [255, 255, 255], None)
    return canvas


def main(argv=None):
    ap = argparse.ArgumentParser(description="Draw a scene file at a frame.")
    ap.add_argument("content")
    ap.add_argument("scene")
    ap.add_argument("-o", "--out", required=True)
    ap.add_argument("--frame", type=int, default=0)
    ap.add_argument("--frames", help="comma-separated frames side by side")
    ap.add_argument("--anim")
    ap.add_argument("--at", default="end", choices=("start", "mid", "end"))
    ap.add_argument("--run", action="append", default=[],
                    help="PATH=FILE:FRAME runs FILE's timeline on node PATH at FRAME")
    ap.add_argument("--scale", type=float, default=1.0)
    args = ap.parse_args(argv)
    pack = Pack(args.content)
    runs = {}
    for r in args.run:
        path, rest = r.split("=", 1)
        fname, fr = rest.rsplit(":", 1)
        runs[path] = (fname, int(fr))
    doc = pack.scene(args.scene)
    frames = [args.frame]
    if args.anim:
        frames = [frame_of(doc.get("timeline", {}), args.anim, args.at)]
    if args.frames:
        frames = [int(f) for f in args.frames.split(",")]
    shots = [render(pack, args.scene, f, runs) for f in frames]
    sheet = Image.new("RGBA", (W * len(shots) + 8 * (len(shots) - 1), H), (0, 0, 0, 255))
    for i, s in enumerate(shots):
        sheet.paste(s, (i * (W + 8), 0))
    if args.scale != 1.0:
        sheet = sheet.resize((int(sheet.width * args.scale), int(sheet.height * args.scale)),
                             Image.LANCZOS)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    sheet.save(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
