#!/usr/bin/env bash
# shellcheck disable=SC2317 # the trap handlers are called indirectly
# `make play`: the game in a window, talking to the demo promotion server on loopback.
#
#   scripts/play.sh [GAME OPTIONS...]        (make play ARGS="GAME OPTIONS...")
#
# Starts scripts/promo-server.sh in a temporary folder (unless the options name a
# --promo-server), runs build/lumarelle (or $LUMARELLE_BIN) with --promo-server and the given
# options, and stops the server when the game ends, however
# it ends. When the server cannot start, the game runs without one and shows its plain
# promotion screens. Exits with the game's status.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
game="${LUMARELLE_BIN:-build/lumarelle}"
if [ ! -x "$game" ]; then
  echo "play: $game is not built (run: make build)" >&2
  exit 1
fi

server_dir="$(mktemp -d "${TMPDIR:-/tmp}/lumarelle-play.XXXXXX")" || exit 1
# Marks the folder as the server script's own, so that it starts in it and removes it at stop.
: >"$server_dir/.lumarelle-promo-server"
stop_server() { bash scripts/promo-server.sh stop "$server_dir" >/dev/null 2>&1 || true; }
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

options=()
own_server=0
for a in "$@"; do
  if [ "$a" = "--promo-server" ]; then own_server=1; fi
done
if [ "$own_server" = 1 ]; then
  : # the options name a promotion server: the demo one is not started
elif address="$(bash scripts/promo-server.sh start "$server_dir")"; then
  echo "play: promotion server at $address"
  options+=(--promo-server "$address")
else
  echo "play: no promotion server; the game shows its plain promotion screens" >&2
fi

# The game runs as a background job so that a signal to this script acts at once: it is
# passed on to the game, and the server is stopped on the way out.
"$game" "${options[@]}" "$@" &
game_pid=$!
end_game() {
  kill -TERM "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  exit "$1"
}
trap 'end_game 130' INT
trap 'end_game 143' TERM
wait "$game_pid"
exit $?
