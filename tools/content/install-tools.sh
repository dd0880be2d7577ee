#!/usr/bin/env bash
# Installs the Debian packages the content generator needs, only when one is
# missing: PIL for the pictures, the DejaVu fonts for text, sox and lame for
# the sounds, espeak-ng for the spoken lines.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec bash "$here/../../scripts/install-deps.sh" --only \
  python3 python3-pil fonts-dejavu-core sox libsox-fmt-mp3 lame espeak-ng
