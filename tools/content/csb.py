"""Scene files: node trees and timelines written as stable JSON.

A scene is built from plain dicts made by `node()` and friends, then written
with `Timeline` through `write_scene()`. Keys always come out in one order,
so a second run gives the same bytes. Before writing, every timeline track is
checked against the tree it will run on: a track whose node path is missing
would silently do nothing in the game, so here it is an error.
"""

import json

# Key order of a node in the file; keys not set are left out.
NODE_KEYS = (
    "name", "type", "position", "anchor", "size", "scale", "rotation",
    "opacity", "color", "visible", "z", "picture", "rect", "pressed",
    "particles", "autostart", "text", "fontSize", "file", "children",
)
NODE_TYPES = ("node", "sprite", "button", "particles", "label", "file")
PROPERTIES = {
    "position": 2, "scale": 2, "rotation": 1, "opacity": 1, "color": 3,
    "visible": None, "picture": None,
}
EASES = ("linear", "in", "out", "inout")


class SceneError(Exception):
    pass


def _num(v):
    """Numbers as short, stable JSON: integers stay integers, others get 2 decimals."""
    if isinstance(v, bool):
        return v
    if isinstance(v, int):
        return v
    r = round(float(v), 2)
    return int(r) if r == int(r) else r


def _vec(v):
    if isinstance(v, (int, float)):
        return _num(v)
    return [_num(x) for x in v]


def node(name="", type="node", children=None, **keys):
    """A node dict in file key order. `children` is a list of nodes."""
    if type not in NODE_TYPES:
        raise SceneError(f"node {name!r}: unknown type {type!r}")
    raw = dict(keys, name=name, type=type)
    if children:
        raw["children"] = list(children)
    out = {}
    for k in NODE_KEYS:
        if k not in raw:
            continue
        v = raw.pop(k)
        if k in ("position", "anchor", "size", "scale", "rect", "color"):
            v = _vec(v)
        elif k in ("rotation", "opacity", "fontSize"):
            v = _num(v)
        out[k] = v
    if raw:
        raise SceneError(f"node {name!r}: unknown keys {sorted(raw)}")
    return out


def sprite(name, picture, position=(0, 0), **keys):
    return node(name, "sprite", picture=picture, position=position, **keys)


def button(name, picture, position=(0, 0), **keys):
    keys.setdefault("pressed", picture)
    return node(name, "button", picture=picture, position=position, **keys)


def particles(name, plist, position=(0, 0), autostart=False, **keys):
    return node(name, "particles", particles=plist, position=position,
                autostart=autostart, **keys)


def label(name, text, position=(0, 0), font_size=24, **keys):
    return node(name, "label", text=text, fontSize=font_size, position=position, **keys)


def file_node(name, scene_file, position=(0, 0), **keys):
    return node(name, "file", file=scene_file, position=position, **keys)


class Timeline:
    """Named frame ranges and keyed tracks at 60 frames per second.

    Tracks are added per animation range; a node may have several tracks of
    one property as long as their spans do not overlap (the engine applies
    every track whose span holds the frame, so overlapping spans would fight).
    """

    FPS = 60

    def __init__(self):
        self.animations = []
        self.tracks = []

    def animation(self, name, start, end):
        if end < start:
            raise SceneError(f"animation {name!r}: end {end} before start {start}")
        if any(a["name"] == name for a in self.animations):
            raise SceneError(f"animation {name!r} defined twice")
        self.animations.append({"name": name, "start": int(start), "end": int(end)})
        return self

    def track(self, node_path, prop, keys):
        """keys: list of (frame, value) or (frame, value, ease)."""
        if prop not in PROPERTIES:
            raise SceneError(f"track {node_path!r}: unknown property {prop!r}")
        if not keys:
            raise SceneError(f"track {node_path!r}.{prop}: no keys")
        out = []
        for k in sorted(keys, key=lambda k: k[0]):
            frame, value = int(k[0]), k[1]
            width = PROPERTIES[prop]
            if prop == "scale" and isinstance(value, (int, float)):
                value = [value, value]
            if width == 1:
                value = _num(value)
            elif width:
                if len(value) != width:
                    raise SceneError(f"track {node_path!r}.{prop}: value {value!r}")
                value = _vec(value)
            elif prop == "visible":
                value = bool(value)
            key = {"frame": frame, "value": value}
            if len(k) > 2 and k[2] != "linear":
                if k[2] not in EASES:
                    raise SceneError(f"track {node_path!r}.{prop}: ease {k[2]!r}")
                key["ease"] = k[2]
            out.append(key)
        frames = [k["frame"] for k in out]
        if len(set(frames)) != len(frames):
            raise SceneError(f"track {node_path!r}.{prop}: two keys on one frame")
        span = (frames[0], frames[-1])
        for t in self.tracks:
            if t["node"] == node_path and t["property"] == prop:
                f = [k["frame"] for k in t["keys"]]
                if not (span[1] < f[0] or span[0] > f[-1]):
                    raise SceneError(
                        f"track {node_path!r}.{prop}: span {span} overlaps {f[0]}-{f[-1]}")
        self.tracks.append({"node": node_path, "property": prop, "keys": out})
        return self

    def duration(self):
        ends = [a["end"] for a in self.animations]
        ends += [t["keys"][-1]["frame"] for t in self.tracks]
        return max(ends, default=0) + 1

    def padded_tracks(self):
        """Each track stretched to the whole animation range that holds it.

        The game plays at 30 frames per second, so a 60 fps timeline moves two
        frames a tick and may step over a track's last key; a track that ends
        exactly at its animation's end always lands on its final value, and
        holding the end frame shows the animation's final pose.
        """
        out = []
        for t in self.tracks:
            keys = [dict(k) for k in t["keys"]]
            f0, f1 = keys[0]["frame"], keys[-1]["frame"]
            home = [a for a in self.animations if a["start"] <= f0 and f1 <= a["end"]]
            if home:
                a = min(home, key=lambda a: a["end"] - a["start"])
                if f0 > a["start"]:
                    keys.insert(0, {"frame": a["start"], "value": keys[0]["value"]})
                if f1 < a["end"]:
                    keys.append({"frame": a["end"], "value": keys[-1]["value"]})
            out.append({"node": t["node"], "property": t["property"], "keys": keys})
        return out

    def to_json(self):
        return {
            "duration": self.duration(),
            "animations": list(self.animations),
            "tracks": self.padded_tracks(),
        }


def find(root, path, resolve_file=None):
    """The node at "A/B/C" below root ("" is root), or None.

    A `file` node's children come from the scene file it names; `resolve_file`
    maps a file name to that file's root dict.
    """
    cur = root
    if path == "":
        return cur
    for part in path.split("/"):
        kids = list(cur.get("children", []))
        if cur.get("type") == "file" and resolve_file is not None:
            sub = resolve_file(cur["file"])
            if sub is not None:
                kids = list(sub.get("children", [])) + kids
        nxt = None
        for c in kids:
            if c.get("name") == part:
                nxt = c
                break
        if nxt is None:
            return None
        cur = nxt
    return cur


def check_tracks(root, timeline, where, resolve_file=None):
    """Raise when a track names a node that the tree does not hold."""
    tl = timeline.to_json() if isinstance(timeline, Timeline) else timeline
    missing = sorted({t["node"] for t in tl["tracks"]
                      if find(root, t["node"], resolve_file) is None})
    if missing:
        raise SceneError(f"{where}: track paths not in the tree: {missing}")
    for a in tl["animations"]:
        if a["end"] >= tl["duration"]:
            raise SceneError(f"{where}: animation {a['name']!r} ends after the timeline")


def document(root_name, size, children, timeline=None):
    root = {"name": root_name, "size": _vec(size), "children": list(children)}
    doc = {"format": "lumarelle-scene", "version": 1, "root": root}
    tl = timeline if timeline is not None else Timeline()
    doc["timeline"] = tl.to_json()
    return doc


def dumps(doc):
    return json.dumps(doc, indent=1, sort_keys=False, ensure_ascii=False) + "\n"


def walk(n, path=""):
    """Yields (path, node) for every node below and including n."""
    yield path, n
    for c in n.get("children", []):
        p = c.get("name", "") if path == "" else path + "/" + c.get("name", "")
        yield from walk(c, p)
