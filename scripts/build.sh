#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
args=(-DVELMO_ONLY=)
# The compiler cache, when there is one (setup.sh installs it), unless VELMO_CCACHE=OFF (as
# .ci/run sets it: a build on a fresh machine has nothing to take from a cache, and filling
# one costs a fifth of its time).
if [ "${VELMO_CCACHE:-ON}" != OFF ] && command -v ccache >/dev/null 2>&1; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
fi
# VELMO_WERROR=ON (as .ci/run sets it) makes every warning an error.
[ -n "${VELMO_WERROR:-}" ] && args+=(-DVELMO_WERROR="$VELMO_WERROR")
cmake -S "$here" -B "$here/build" -G Ninja "${args[@]}" >/dev/null
cmake --build "$here/build" -j "$(nproc)"
