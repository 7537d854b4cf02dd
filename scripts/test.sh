#!/usr/bin/env bash
# Builds everything and runs every test, inside a private session bus with an unlocked keyring
# so that the secure-store tests talk to a real Secret Service.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
exec dbus-run-session -- bash "$here/scripts/with-keyring.sh" \
  ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)" "$@"
