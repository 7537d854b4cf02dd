#!/usr/bin/env bash
# Cross-builds the Windows host program velmo.exe with mingw-w64, against the stand-in engine
# (a plain child window; the toolkit's engine for Windows is not built here), with its two
# native plug-ins and the stand-in application library in data\.
# Usage: scripts/build-windows-host.sh [output folder, default build-windows]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v x86_64-w64-mingw32-windres >/dev/null; then
  echo "Installing mingw-w64..."
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 >/dev/null
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ "${VELMO_CCACHE:-ON}" != OFF ] && command -v ccache >/dev/null; then
  generator+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
else
  generator+=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)
fi
cmake -S "$root/src/host/win" -B "$out" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j4
echo "Built $out/velmo.exe"
