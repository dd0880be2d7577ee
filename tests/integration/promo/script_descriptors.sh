#!/usr/bin/env bash
# scripts/promo-server.sh writes to no descriptor it did not open: while it
# probes a server that is not up yet (python's takes a moment to start), the
# caller's descriptor 3 stays untouched.
set -euo pipefail
cd "$(dirname "$0")/../../.."
work="$(mktemp -d "${TMPDIR:-/tmp}/lumarelle-fds.XXXXXX")"
trap 'bash scripts/promo-server.sh stop "$work/server" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
: >"$work/caller-fd3"
for backend in python nginx; do
  PROMO_SERVER_BACKEND=$backend bash scripts/promo-server.sh start "$work/server" \
    3>>"$work/caller-fd3" >/dev/null
  bash scripts/promo-server.sh stop "$work/server"
done
if [ -s "$work/caller-fd3" ]; then
  echo "promo-server.sh wrote into its caller's descriptor 3:" >&2
  head -c 200 "$work/caller-fd3" >&2
  exit 1
fi
echo "descriptor 3 untouched"
