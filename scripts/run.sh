#!/usr/bin/env bash
# Builds and starts the client.
#   VELMO_SERVER set:   the client alone, against that server (https, or http on loopback).
#   VELMO_SERVER unset: the demo server on a free loopback port first, with its sign-ins
#                       printed; it stops when the client's window closes. The demo run keeps
#                       its tokens under a secure-store service of its own, apart from a real
#                       sign-in's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"

if [ -n "${VELMO_SERVER:-}" ]; then
  exec "$here/build/velmo" "$@"
fi

out="$(mktemp)"
"$here/build/velmo-demo" 0 >"$out" 2>&1 &
demo=$!
follow=""
stop_demo() {
  if [ -n "$follow" ]; then kill "$follow" 2>/dev/null || true; fi
  kill "$demo" 2>/dev/null || true
  wait "$demo" 2>/dev/null || true
  rm -f "$out"
}
trap stop_demo EXIT INT TERM

address=""
for _ in $(seq 1 100); do
  address="$(sed -n 's/^listening \(http:[^ ]*\)$/\1/p' "$out" | head -n 1)"
  [ -n "$address" ] && break
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "run: the demo server did not start:" >&2
  cat "$out" >&2
  exit 1
fi

echo "Demo server at $address (its one-time codes and writes follow here)"
sleep 0.2 # the sign-ins come right after the address
sed -n '/^demo sign-ins:/,$p' "$out"
shown="$(wc -l <"$out")"
tail -n +"$((shown + 1))" -f "$out" &
follow=$!
set +e
VELMO_SERVER="$address" VELMO_STORE_SERVICE="${VELMO_STORE_SERVICE:-Velmo demo}" "$here/build/velmo" "$@"
status=$?
set -e
exit "$status"
