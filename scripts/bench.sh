#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its own figures against its target. They run as
# the tests do, inside a private session bus with a throw-away unlocked keyring, so that nothing
# waits on the desktop's own store or on an unlock prompt, and each has a time limit.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" != "--inside" ]; then
  bash "$here/scripts/build.sh"
  exec dbus-run-session -- bash "$here/scripts/with-keyring.sh" bash "$here/scripts/bench.sh" --inside
fi
limit="${VELMO_BENCH_LIMIT:-300}" # seconds per benchmark
failed=0
for b in "$here"/build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue # not the build's folders beside them
  echo "== $(basename "$b")"
  code=0
  timeout --kill-after=10 "$limit" "$b" || code=$?
  if [ "$code" -eq 124 ] || [ "$code" -eq 137 ]; then
    echo "$(basename "$b") did not end within ${limit} s: stopped"
    failed=1
  elif [ "$code" -ne 0 ]; then
    echo "$(basename "$b") ended with status $code"
    failed=1
  fi
done
exit "$failed"
