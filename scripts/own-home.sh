# shellcheck shell=bash
# Sourced by the scripts that run the game for a test or a measurement:
#
#   own_home DIR    HOME, the XDG folders and the pictures folder inside DIR
#
# so that nothing a run saves (photos, a library's own files) lands in the
# user's home.
own_home() {
  local home="$1"
  mkdir -p "$home"
  home="$(cd "$home" && pwd)"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    XDG_PICTURES_DIR="$home/Pictures"
}
