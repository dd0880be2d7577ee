#!/usr/bin/env bash
# shellcheck disable=SC2317 # the trap handlers are called indirectly
# A loopback web server holding the promotion server's demo files (server/).
#
#   scripts/promo-server.sh start [DIR]    start in the background; prints http://127.0.0.1:PORT
#   scripts/promo-server.sh stop [DIR]     stop the server started with the same DIR
#   scripts/promo-server.sh address [DIR]  print the running server's address
#   scripts/promo-server.sh run CMD...     start in a fresh folder, run CMD with PROMO_SERVER set
#                                          to the address (and each argument that is exactly
#                                          "@SERVER@" replaced by it), stop, exit with CMD's status
#
# DIR is the server's own temporary folder: the served copy of the demo files (with the
# address filled into the rule files), the nginx configuration, pid and logs. Default:
# $TMPDIR/lumarelle-promo-server-$UID. nginx serves when installed (server/nginx.conf);
# otherwise, or with PROMO_SERVER_BACKEND=python, "python3 -m http.server".
# The server listens on 127.0.0.1 only, on a free port picked at start.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
marker=".lumarelle-promo-server"
start_tries=5      # ports tried before giving up
ready_polls=50     # 0.1 s each: how long a starting server may take to answer

log() { echo "promo-server: $*" >&2; }

default_dir() { echo "${TMPDIR:-/tmp}/lumarelle-promo-server-$(id -u)"; }

# The server folder given on the command line, made absolute.
dir_arg() {
  local dir="${1:-$(default_dir)}"
  case "$dir" in
    /*) echo "$dir" ;;
    *) echo "$PWD/$dir" ;;
  esac
}

find_nginx() {
  if command -v nginx >/dev/null 2>&1; then
    command -v nginx
  elif [ -x /usr/sbin/nginx ]; then
    echo /usr/sbin/nginx
  fi
}

pick_port() {
  if command -v python3 >/dev/null 2>&1; then
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
  else
    echo $((20000 + RANDOM % 40000))
  fi
}

# The folder's path goes into the nginx configuration and sed commands: plain characters only.
check_dir_name() {
  if [[ ! "$1" =~ ^/[A-Za-z0-9._/+-]+$ ]]; then
    log "server folder '$1' must be an absolute path of letters, digits and ._/+-"
    return 1
  fi
}

# The folder must be ours: a real directory (no symlink), owned by us, made by this script.
check_dir_is_ours() {
  local dir="$1"
  check_dir_name "$dir"
  if [ -L "$dir" ] || [ ! -d "$dir" ] || [ ! -O "$dir" ] || [ ! -f "$dir/$marker" ]; then
    log "$dir is not a folder this script made; refusing to use it"
    return 1
  fi
}

# True when the pid in DIR is alive and is the server started for DIR (not a reused pid).
server_alive() {
  local dir="$1" pid
  [ -f "$dir/pid" ] || return 1
  pid="$(cat "$dir/pid")"
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  kill -0 "$pid" 2>/dev/null || return 1
  [ -r "/proc/$pid/cmdline" ] || return 0
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$dir"
}

# The HTTP status of GET PATH on loopback PORT, through bash's own TCP support (so no client
# program is needed). Prints nothing when there is no answer within about two seconds. The
# connection gets a descriptor of its own, which bash picks free: a server not up yet leaves
# nothing opened, and nothing is written to a descriptor the caller holds.
http_status() {
  local port="$1" path="$2" line="" fd
  if exec {fd}<>"/dev/tcp/127.0.0.1/$port"; then
    printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$path" >&"$fd" || true
    IFS= read -r -t 2 line <&"$fd" || true
    exec {fd}<&-
  fi 2>/dev/null
  line="${line%$'\r'}"
  if [[ "$line" =~ ^HTTP/[0-9.]+\ ([0-9]{3}) ]]; then echo "${BASH_REMATCH[1]}"; fi
}

# Copies the demo files into DIR/www; "*.in" templates get the address filled in and lose the
# suffix. Symbolic links are dropped, so nothing outside the copy can be reached through it.
write_served_copy() {
  local dir="$1" address="$2" www="$1/www" t
  rm -rf "$www"
  mkdir -p "$www"
  cp -R "$repo/server/kestrelworks_extra" "$repo/server/privacy" "$www/"
  find "$www" -type l -delete
  while IFS= read -r -d '' t; do
    sed "s#@SERVER@#$address#g" "$t" >"${t%.in}"
    rm -f "$t"
  done < <(find "$www" -type f -name '*.in' -print0)
}

start_backend() {
  local dir="$1" port="$2" backend="$3" nginx_bin user_line=""
  if [ "$backend" = nginx ]; then
    nginx_bin="$(find_nginx)"
    mkdir -p "$dir/tmp"
    if [ "$(id -u)" -eq 0 ]; then user_line="user $(id -un) $(id -gn);"; fi
    sed -e "s#@PORT@#$port#g" -e "s#@ROOT@#$dir/www#g" -e "s#@STATE@#$dir#g" \
      -e "s#@USER@#$user_line#g" "$repo/server/nginx.conf" >"$dir/nginx.conf"
    "$nginx_bin" -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf" \
      </dev/null >"$dir/server.log" 2>&1 &
  else
    python3 -m http.server --bind 127.0.0.1 --directory "$dir/www" "$port" \
      </dev/null >"$dir/server.log" 2>&1 &
  fi
  echo $! >"$dir/pid"
}

stop_dir() {
  local dir="$1" pid i
  [ -e "$dir" ] || { log "no server folder $dir"; return 0; }
  check_dir_is_ours "$dir"
  if server_alive "$dir"; then
    pid="$(cat "$dir/pid")"
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < ready_polls; i++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      log "server $pid did not stop; killing it"
      kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf -- "$dir"
}

start_dir() {
  local dir="$1" backend port address try i status=""
  check_dir_name "$dir"
  if [ -e "$dir" ] || [ -L "$dir" ]; then
    check_dir_is_ours "$dir"
    if server_alive "$dir"; then
      log "already running at $(cat "$dir/address" 2>/dev/null)"
      return 1
    fi
    # Left over from a server that ended without stop: empty it, keep the folder.
    find "$dir" -mindepth 1 -maxdepth 1 ! -name "$marker" -exec rm -rf -- {} +
  else
    mkdir -m 700 "$dir"
    : >"$dir/$marker"
  fi

  backend="${PROMO_SERVER_BACKEND:-nginx}"
  if [ "$backend" = nginx ] && [ -z "$(find_nginx)" ]; then
    log "nginx not found; serving with python3 -m http.server"
    backend=python
  fi
  echo "$backend" >"$dir/backend"

  for ((try = 0; try < start_tries; try++)); do
    port="$(pick_port)"
    address="http://127.0.0.1:$port"
    write_served_copy "$dir" "$address"
    start_backend "$dir" "$port" "$backend"
    for ((i = 0; i < ready_polls; i++)); do
      server_alive "$dir" || break
      status="$(http_status "$port" /kestrelworks_extra/universal/back_exit.xml)"
      [ -n "$status" ] && break
      sleep 0.1
    done
    if [ "$status" = 200 ] && server_alive "$dir"; then
      echo "$address" >"$dir/address"
      echo "$address"
      return 0
    fi
    if server_alive "$dir"; then
      log "server on port $port answers '${status:-nothing}' for the exit rules"
      kill -TERM "$(cat "$dir/pid")" 2>/dev/null || true
      wait "$(cat "$dir/pid")" 2>/dev/null || true
    fi
    # Most often the port was taken between picking and binding: try another.
    log "could not start $backend on port $port: $(tail -n 3 "$dir/server.log" "$dir/error.log" 2>/dev/null | tr '\n' ' ')"
  done
  log "giving up after $start_tries tries"
  stop_dir "$dir" || true
  return 1
}

cmd="${1:-}"
shift || true
case "$cmd" in
  start)
    start_dir "$(dir_arg "${1:-}")"
    ;;
  stop)
    stop_dir "$(dir_arg "${1:-}")"
    ;;
  address)
    dir="$(dir_arg "${1:-}")"
    check_dir_is_ours "$dir" && server_alive "$dir" && cat "$dir/address"
    ;;
  run)
    [ "$#" -gt 0 ] || { log "run needs a command"; exit 2; }
    [ "$1" != "--" ] || shift
    dir="$(mktemp -d "${TMPDIR:-/tmp}/lumarelle-promo.XXXXXX")"
    : >"$dir/$marker"
    stop_on_exit() { stop_dir "$dir" >/dev/null 2>&1 || true; }
    trap stop_on_exit EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    PROMO_SERVER="$(start_dir "$dir")" || exit 1
    export PROMO_SERVER
    args=()
    for a in "$@"; do
      if [ "$a" = "@SERVER@" ]; then args+=("$PROMO_SERVER"); else args+=("$a"); fi
    done
    # CMD runs as a background job so that a signal to this script is passed on at once.
    set +e
    "${args[@]}" &
    cmd_pid=$!
    end_cmd() {
      kill -TERM "$cmd_pid" 2>/dev/null
      wait "$cmd_pid" 2>/dev/null
      exit "$1"
    }
    trap 'end_cmd 130' INT
    trap 'end_cmd 143' TERM
    wait "$cmd_pid"
    exit $?
    ;;
  *)
    awk 'NR > 2 && /^#/ { sub(/^# ?/, ""); print; next } NR > 2 { exit }' "${BASH_SOURCE[0]}" >&2
    exit 2
    ;;
esac
