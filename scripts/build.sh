#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
args=(-DVELMO_ONLY=)
# clang when setup.sh could install it (CXX names another): its precompiled headers also hold
# the templates they instantiate, so a test unit compiles in a quarter of g++'s time. The build
# folder keeps the compiler it was configured with; a new one starts it again from nothing.
compiler="${CXX:-}"
if [ -z "$compiler" ] && command -v clang++-16 >/dev/null 2>&1; then
  compiler=clang++-16
fi
if [ -n "$compiler" ]; then
  cache="$here/build/CMakeCache.txt"
  want="$(command -v "$compiler" || echo "$compiler")"
  if [ -f "$cache" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$want" "$cache" \
     && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$compiler" "$cache"; then
    rm -rf "$cache" "$here/build/CMakeFiles"
  fi
  args+=(-DCMAKE_CXX_COMPILER="$compiler")
fi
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
cmake --build "$here/build" -j "${VELMO_JOBS:-$(nproc)}" ${VELMO_TARGETS:+--target $VELMO_TARGETS}
