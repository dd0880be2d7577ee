#!/usr/bin/env bash
# Plays the game headless from launch through every level to the photo
# screen, writes a screenshot after each walkthrough step and a contact sheet
# per screen into build/shots/.
#
#   scripts/shots.sh            (what `make shots` runs; SHOTS_BUILD_DIR picks another build)
#
# One run goes from the start sequence through the ten levels, the end panel
# and its photo to the photo screen. Should it stop on the way, each level it
# did not play to its end is played on its own, so that every level still
# gets its pictures. A level's popup pictures are LevelUp-<level>.png.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${SHOTS_BUILD_DIR:-build}"
cmake --build "$build" --target lumarelle -j "${JOBS:-$(nproc)}" >/dev/null
game="./$build/lumarelle"
out="$build/shots"
rm -rf "$out"
mkdir -p "$out/steps"
work="$(mktemp -d "${TMPDIR:-/tmp}/lumarelle-shots-XXXXXX")"
trap 'rm -rf "$work"' EXIT

play() { # name, then the game's options
  local name="$1"
  shift
  local data="$work/$name"
  mkdir -p "$data/home"
  # No browser, no photos in the user's pictures: the run keeps to its folder.
  if env -u DISPLAY -u WAYLAND_DISPLAY HOME="$data/home" XDG_PICTURES_DIR="$data/home/Pictures" \
    "$game" --headless --no-ads --seed 1 --data "$data" --shots "$out/steps" \
    --trace "$data/trace.jsonl" "$@" >"$data/log.txt" 2>&1; then
    echo "shots: $name done"
  else
    echo "shots: $name stopped before its end (status $?)"
  fi
}

# The screens a run entered, one a line, in order.
entered() {
  grep -o '"event":"scene","name":"[^"]*","phase":"enter"' "$work/$1/trace.jsonl" |
    sed 's/.*"name":"\([^"]*\)".*/\1/' || true
}

# The whole game takes some 1000 s of game time to the photo screen, which
# then waits for the player.
play start --autoplay --seconds 1200
if ! entered start | grep -qx GamePlaySceneSnapShot; then
  echo "shots: start stopped before the photo screen, at $(entered start | tail -n 1)"
  # The run left these screens behind; the one it stopped on was cut short.
  left="$(entered start | head -n -1)"
  levels="$("$game" --list-walkthroughs | tail -n +3)"
  n=0
  for level in $levels; do
    n=$((n + 1))
    if ! grep -qx "$level" <<<"$left"; then
      play "level$n" --level "$n" --autoplay --seconds 400
    fi
  done
fi

# Debian's python3 has PIL; another python on the PATH may not.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" - "$out/steps" "$out" <<'EOF'
import collections, os, re, sys
from PIL import Image, ImageDraw

steps, out = sys.argv[1], sys.argv[2]
shots = collections.defaultdict(list)
for f in sorted(os.listdir(steps)):
    # <screen>-<nn>.png after step nn-1; <screen>-<nn>-ready.png when it was offered
    m = re.fullmatch(r"(.+?)-(\d+)(-ready)?\.png", f)
    if m:
        shots[m.group(1)].append((int(m.group(2)), 0 if m.group(3) else 1,
                                  os.path.join(steps, f)))

thumb_w, thumb_h, columns, pad, caption = 160, 240, 6, 8, 16
for screen, items in sorted(shots.items()):
    items.sort()
    rows = (len(items) + columns - 1) // columns
    cols = min(columns, len(items))
    sheet = Image.new("RGB", (pad + cols * (thumb_w + pad),
                              pad + 22 + rows * (thumb_h + caption + pad)), (40, 40, 48))
    draw = ImageDraw.Draw(sheet)
    draw.text((pad, pad), "%s: %d pictures" % (screen, len(items)), fill=(255, 255, 255))
    for i, (index, after, path) in enumerate(items):
        x = pad + (i % columns) * (thumb_w + pad)
        y = pad + 22 + (i // columns) * (thumb_h + caption + pad)
        try:
            picture = Image.open(path).convert("RGB").resize((thumb_w, thumb_h))
        except OSError:
            picture = Image.new("RGB", (thumb_w, thumb_h), (120, 0, 0))
        sheet.paste(picture, (x, y))
        text = ("settled" if index == 0 else
                "after step %d" % (index - 1) if after else "step %d offered" % (index - 1))
        draw.text((x, y + thumb_h + 2), text, fill=(220, 220, 220))
    path = os.path.join(out, screen + "-sheet.png")
    sheet.save(path)
    print("shots: %s (%d pictures)" % (path, len(items)))
if not shots:
    print("shots: no walkthrough step was played")
EOF
