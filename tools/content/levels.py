"""The game's level table, read from its one place, levels/Levels.cpp: the
levels in story order (their layer classes) and where the level map's hint
hand and star stand for each. The rows there are `LEVEL(Class, hand x,
hand y, star x, star y)`, one to a line.
"""
import re
from pathlib import Path

TABLE = Path(__file__).resolve().parents[2] / "levels" / "Levels.cpp"

_NUMBER = r"\s*(-?[0-9.]+)\s*"
_ROW = re.compile(r"^\s*LEVEL\(\s*(\w+)\s*," + ",".join([_NUMBER] * 4) + r"\)", re.M)


def read(path=TABLE):
    """[(class name, (hand x, y), (star x, y))] in story order."""
    rows = []
    for m in _ROW.finditer(Path(path).read_text(encoding="utf-8")):
        hx, hy, sx, sy = (float(v) for v in m.groups()[1:])
        rows.append((m.group(1), (hx, hy), (sx, sy)))
    if not rows:
        raise SystemExit("no level rows in %s" % path)
    return rows


ROWS = read()
CLASSES = [cls for cls, _, _ in ROWS]
# Row v (the level map's hint for level v + 1): (hand position, star position).
HINTS = [(hand, star) for _, hand, star in ROWS]
