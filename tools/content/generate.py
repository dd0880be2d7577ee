#!/usr/bin/env python3
"""Writes the game's content pack from the screen descriptions beside it.

    python3 tools/content/generate.py content [--only NAME ...] [--prune]

Every module in screens/ with a `build(ctx)` entry is run, in name order.
Files are written only when their bytes change, so a second run leaves the
pack untouched; the run ends by checking that every picture, particle file
and scene file that a scene file names was produced, and that every timeline
that runs on another scene's node finds its tracks' nodes there.
"""

import argparse
import importlib.util
import os
import shutil
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent


def _need_pil():
    """Debian's PIL lives with Debian's python3; a python3 from elsewhere on
    PATH may lack it, so fall back to the system interpreter once."""
    try:
        import PIL  # noqa: F401
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
                and not os.environ.get("LUMARELLE_CONTENT_REEXEC"):
            os.environ["LUMARELLE_CONTENT_REEXEC"] = "1"
            args = getattr(sys, "orig_argv", [sys.executable] + sys.argv)[1:]
            os.execv(system, [system] + args)
        sys.exit("generate: python3-pil is missing (run tools/content/install-tools.sh)")


_need_pil()
sys.path.insert(0, str(HERE))

import csb  # noqa: E402
import sound  # noqa: E402
from PIL import Image  # noqa: E402

SEARCH_FOLDERS = ("Armatures", "misc", "scenes", "sounds", "starsPop", "promotion")


class Context:
    """What a screen module gets: writers for each kind of content file."""

    def __init__(self, out):
        self.out = Path(out)
        self.written = {}       # relative path -> bytes
        self.changed = []
        self.scenes = {}        # scene file name -> document
        self.sizes = {}         # picture name -> (w, h)
        self.runs_on = []       # (timeline file, host file, node path)
        self.tmp = tempfile.mkdtemp(prefix="lumarelle-content-")
        self.module = ""

    # -- raw files
    def _write(self, rel, data):
        rel = str(rel)
        if rel in self.written and self.written[rel] != data:
            raise csb.SceneError(f"{rel} written twice with different contents")
        self.written[rel] = data
        path = self.out / rel
        if path.exists() and path.read_bytes() == data:
            return
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        self.changed.append(rel)

    # -- pictures
    def picture(self, name, im):
        """Saves a picture so that `name` resolves (content/misc/<name>)."""
        if not name.endswith(".png"):
            raise csb.SceneError(f"picture name {name!r} must end in .png")
        if im.mode != "RGBA":
            im = im.convert("RGBA")
        path = Path(self.tmp) / "pic.png"
        im.save(path, format="PNG", optimize=True)
        self._write(Path("misc") / name, path.read_bytes())
        self.sizes[name] = im.size
        return name

    def size(self, name):
        return self.sizes[name]

    # -- particle files
    def particles(self, name, values):
        """A property list of particle settings (see the format doc)."""
        lines = ['<?xml version="1.0" encoding="UTF-8"?>',
                 '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
                 '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
                 '<plist version="1.0">', "<dict>"]
        for k in sorted(values):
            v = values[k]
            lines.append(f"\t<key>{k}</key>")
            if isinstance(v, str):
                lines.append(f"\t<string>{v}</string>")
            elif isinstance(v, int) and not isinstance(v, bool):
                lines.append(f"\t<integer>{v}</integer>")
            else:
                lines.append(f"\t<real>{float(v):g}</real>")
        lines += ["</dict>", "</plist>", ""]
        self._write(Path("misc") / name, "\n".join(lines).encode())
        return name

    # -- scene files
    def scene(self, file_name, root_name, children, timeline=None, size=(640, 960)):
        """Writes content/scenes/<file_name> after checking its tracks against
        its own tree."""
        doc = csb.document(root_name, size, children, timeline)
        csb.check_tracks(doc["root"], doc["timeline"], file_name, self._resolve)
        self.scenes[file_name] = doc
        self._write(Path("scenes") / file_name, csb.dumps(doc).encode())
        return file_name

    def run_on(self, timeline_file, host_file, node_path):
        """Records that the game runs timeline_file on host_file's node_path;
        checked when every module has run."""
        self.runs_on.append((timeline_file, host_file, node_path))

    def _resolve(self, name):
        doc = self.scenes.get(name)
        return doc["root"] if doc else None

    # -- sounds
    def sound(self, name, samples, loop=False):
        """Encodes samples to MP3 so that "sounds/x.mp3" and a bare "x.mp3"
        both resolve: `name` is the path below content/sounds/. `loop` keeps
        the header that lets players loop it without a gap."""
        kbps = sound.LOOP_KBPS if loop else sound.EFFECT_KBPS
        data = sound.encode_mp3(samples, self.tmp, kbps)
        self._write(Path("sounds") / name, data)
        return name

    # -- the closing checks
    def resolves(self, name):
        rels = [f"{f}/{name}" for f in SEARCH_FOLDERS] + [name]
        return any(r in self.written for r in rels)

    def verify(self):
        problems = []
        for tl_file, host, path in self.runs_on:
            if tl_file not in self.scenes or host not in self.scenes:
                problems.append(f"run {tl_file} on {host}:{path}: file not generated")
                continue
            target = csb.find(self.scenes[host]["root"], path, self._resolve)
            if target is None:
                problems.append(f"run {tl_file} on {host}:{path}: no such node")
                continue
            try:
                csb.check_tracks(target, self.scenes[tl_file]["timeline"],
                                 f"{tl_file} on {host}:{path}", self._resolve)
            except csb.SceneError as e:
                problems.append(str(e))
        for file_name, doc in self.scenes.items():
            for path, n in csb.walk(doc["root"]):
                for key in ("picture", "pressed", "particles"):
                    if key in n and not self.resolves(n[key]):
                        problems.append(f"{file_name}:{path}: {key} {n[key]!r} not generated")
                if n.get("type") == "file" and n.get("file") not in self.scenes:
                    problems.append(f"{file_name}:{path}: scene file {n.get('file')!r} "
                                    "not generated")
        for rel, data in self.written.items():
            if rel.endswith(".plist") and b"textureFileName" in data:
                tex = data.split(b"<key>textureFileName</key>")[1].split(b"<string>")[1]
                tex = tex.split(b"</string>")[0].decode()
                if not self.resolves(tex):
                    problems.append(f"{rel}: texture {tex!r} not generated")
        return problems


def discover():
    mods = []
    for path in sorted((HERE / "screens").glob("*.py")):
        if path.name.startswith("_"):
            continue
        spec = importlib.util.spec_from_file_location(f"screens.{path.stem}", path)
        mod = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(mod)
        if hasattr(mod, "build"):
            mods.append((path.stem, mod))
    return mods


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", help="the content folder to write")
    ap.add_argument("--only", nargs="*", help="run only these screen modules (no checks)")
    ap.add_argument("--prune", action="store_true",
                    help="delete files in the pack that this run did not produce")
    args = ap.parse_args(argv)

    ctx = Context(args.out)
    try:
        for name, mod in discover():
            if args.only and name not in args.only:
                continue
            ctx.module = name
            mod.build(ctx)
        if not args.only:
            problems = ctx.verify()
            if problems:
                for p in problems:
                    print("generate:", p, file=sys.stderr)
                return 1
            stale = sorted(
                str(p.relative_to(ctx.out)) for p in ctx.out.rglob("*")
                if p.is_file() and str(p.relative_to(ctx.out)) not in ctx.written)
            for s in stale:
                if args.prune:
                    (ctx.out / s).unlink()
                    print("generate: removed", s)
                else:
                    print("generate: not produced by this run:", s, file=sys.stderr)
    finally:
        shutil.rmtree(ctx.tmp, ignore_errors=True)
    total = sum(len(d) for d in ctx.written.values())
    print(f"generate: {len(ctx.written)} files, {total / 1e6:.2f} MB, "
          f"{len(ctx.changed)} changed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
