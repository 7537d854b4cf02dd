#!/usr/bin/env bash
# Starts the cross-built Windows host (scripts/build-windows-host.sh) under Wine with the
# stand-in engine and checks what a user would see: the window closes and the program ends
# with 0; an engine that cannot start ends it with 1 and no window ever shows; the arguments a,
# "" and b reach the application exactly; the application library is the program folder's, not
# the working directory's; the system's UTF-8 conversion agrees with the host's table; at 96 and
# at 144 dots per inch the window stands where its logical place and size put it, and the
# content fills what its frame leaves. Installs Wine and Xvfb when missing; CI runs it after the
# test run.
# Usage: scripts/smoke-windows-host.sh [build folder, default build-windows]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

[ -x "$build/velmo.exe" ] || bash "$root/scripts/build-windows-host.sh" "$build" || exit 1
if ! command -v wine >/dev/null; then
  echo "Installing Wine..."
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wine wine64 >/dev/null || exit 1
fi
if ! command -v Xvfb >/dev/null; then
  echo "Installing Xvfb..."
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends xvfb >/dev/null || exit 1
fi

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "Preparing a Wine prefix..."
wineboot --init >/dev/null 2>&1
wineserver -w

# The program in a folder of its own, as installed.
app="$work/Velmo"
mkdir -p "$app/data"
cp "$build"/velmo.exe "$build"/*.dll "$app/"
cp "$build/data/app.so" "$app/data/"

passed=0
failed=0
check() { # name, condition
  if eval "$2"; then echo "ok   $1"; passed=$((passed + 1)); else echo "FAIL $1"; failed=$((failed + 1)); fi
}
run() { # report file, then environment and arguments for the program
  local report=$1
  shift
  : >"$report"
  (cd "$work" && env VELMO_STUB_REPORT="$(winepath -w "$report")" "$@")
}

report="$work/report-close.txt"
run "$report" VELMO_STUB_CLOSE_AFTER_MS=300 timeout 120 wine "$app/velmo.exe" a "" b
code=$?
echo "--- started with a \"\" b, closed after the first frame: exit $code"; sed 's/^/    /' "$report"
check "closing the window ends the program with 0" '[ $code = 0 ]'
check "the window is shown once the engine has drawn" 'grep -q "main window visible=1" "$report"'
check "the engine stops before the program ends" 'grep -q "engine stopped" "$report"'
check "plug-ins: file selection, then secure storage" \
  '[ "$(grep "^registrar" "$report" | tr "\n" " ")" = "registrar velmo.file_selection registrar velmo.secure_storage " ]'
version=$(sed -n 's/^set(VELMO_VERSION "\([^"]*\)".*/\1/p' "$root/CMakeLists.txt")
check "the application reads the version $version from the program" 'grep -qxF "app version $version" "$report"'
check "the application gets a, \"\" and b" \
  '[ "$(grep "^app arg " "$report" | tr "\n" "|")" = "app arg 0 [a] hex=61|app arg 1 [] hex=|app arg 2 [b] hex=62|" ]'

# The window at the monitor's scale: the host asks for (10, 10) and 1280 by 720 logical units.
geometry() { # report, dpi, x, y, width, height
  local report=$1 dpi=$2 place="$3,$4 $5x$6"
  check "at $dpi dpi the monitor says $dpi" 'grep -qx "dpi $dpi" "$report"'
  check "at $dpi dpi the window stands at $place" 'grep -qx "window at $place" "$report"'
  check "at $dpi dpi the client area is what the frame leaves" \
    'grep -qE "^client ([0-9]+x[0-9]+) frame leaves \1$" "$report"'
  check "at $dpi dpi the content fills the client area" \
    '[ "$(sed -n "s/^client \([0-9x]*\) .*/\1/p" "$report")" = "$(sed -n "s/^content //p" "$report")" ]'
}
geometry "$report" 96 10 10 1280 720

wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -k; wineserver -w
report="$work/report-144.txt"
run "$report" VELMO_STUB_CLOSE_AFTER_MS=300 timeout 120 wine "$app/velmo.exe"
code=$?
echo "--- at 144 dpi: exit $code"; sed 's/^/    /' "$report"
geometry "$report" 144 15 15 1920 1080
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wineserver -k; wineserver -w

for fail in controller view engine; do
  report="$work/report-$fail.txt"
  run "$report" VELMO_STUB_FAIL=$fail timeout 120 wine "$app/velmo.exe"
  code=$?
  echo "--- an engine without its $fail: exit $code"; sed 's/^/    /' "$report"
  check "no $fail: the program ends with 1" '[ $code = 1 ]'
  check "no $fail: no window is ever shown" '! grep -q "frame drawn" "$report"'
done

# A data folder in the working directory is not the program's.
planted="$work/elsewhere"
mkdir -p "$planted/data"
cp "$build/data/app.so" "$planted/data/"
mv "$app/data/app.so" "$work/app.so.kept"
report="$work/report-planted.txt"
: >"$report"
(cd "$planted" && VELMO_STUB_REPORT="$(winepath -w "$report")" timeout 120 wine "$app/velmo.exe")
code=$?
echo "--- started from a folder holding its own data\\app.so, the program's own missing: exit $code"
sed 's/^/    /' "$report"
check "the working directory's application library is never loaded" '[ $code = 1 ] && ! grep -q "^app " "$report"'
mv "$work/app.so.kept" "$app/data/app.so"

cp "$build/to_utf8_check.exe" "$app/"
echo "--- the system's UTF-16 to UTF-8 conversion"
(cd "$work" && timeout 120 wine "$app/to_utf8_check.exe") | tr -d '\r' | sed 's/^/    /'
code=${PIPESTATUS[0]}
check "the system's conversion agrees with the host's table" '[ $code = 0 ]'

echo "$passed passed, $failed failed"
[ $failed = 0 ]
