#!/usr/bin/env bash
# Installs the Debian packages the content generator needs, only when one is
# missing: PIL for the pictures, the DejaVu fonts for text, sox and lame for
# the sounds, espeak-ng for the spoken lines. apt-get runs as root directly,
# through sudo otherwise. With everything present it only checks.
set -euo pipefail

packages=(python3 python3-pil fonts-dejavu-core sox libsox-fmt-mp3 lame espeak-ng)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-tools: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
