#!/usr/bin/env bash
# Checks the naming rule of .clang-tidy (private and protected data members are _name) over the
# project's own sources with clang-tidy.
#   scripts/tidy.sh          lists every name that breaks it; fails when there is one
#   scripts/tidy.sh --fix    renames them, each declaration with all its uses, then formats
# The compile commands come from a clang configuration in build-tidy/ (every program: the
# application, tests, benchmarks, fuzz targets, tools), of which only moc's generated files are
# made: nothing is compiled. clang-tidy 16, as the fuzz build's clang: 14 does not know the
# standard library's source_location.
#   VELMO_JOBS=3 scripts/tidy.sh    clang-tidy instances at once (4 unless told)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: scripts/tidy.sh [--fix]" >&2; exit 2 ;;
esac
jobs="${VELMO_JOBS:-4}"

bash "$here/scripts/setup.sh"
# Only this script uses clang-tidy: the set-up of every other command leaves it out.
if ! command -v run-clang-tidy-16 >/dev/null 2>&1; then
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends clang-tidy-16
fi
build="$here/build-tidy"
cmake -S "$here" -B "$build" -G Ninja -DVELMO_ONLY= -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++-16 -DVELMO_PCH=OFF \
  -DVELMO_TESTS=ON -DVELMO_BENCH=ON -DVELMO_FUZZ=ON >/dev/null

# moc's output for every target, the step each target's build runs first (through ninja it
# would first build the libraries the target links). The configured headers are written by
# the configuration above.
find "$build" -path '*_autogen.dir/AutogenInfo.json' -print0 \
  | xargs -0 -r -P "$jobs" -I{} cmake -E cmake_autogen {} Debug

# Only the project's own files: never Qt's headers nor moc's files in build-tidy/.
own="^$here/(src|tests|bench|fuzz|gallery|tools)/"
args=(-p "$build" -j "$jobs" -quiet -clang-tidy-binary clang-tidy-16
  -clang-apply-replacements-binary clang-apply-replacements-16
  -header-filter "$own.*\\.h\$")
((fix)) && args+=(-fix)
log="$build/tidy.log"
status=0
run-clang-tidy-16 "${args[@]}" "$own.*\\.cpp\$" >"$log" 2>&1 || status=$?

# A header's name is reported by every unit that includes it: each once.
grep -E '^/.*: (warning|error): ' "$log" | sed "s|^$here/||" | sort -u >"$build/tidy.found" || true
found=$(grep -c ': warning: ' "$build/tidy.found" || true)
errors=$(grep -c ': error: ' "$build/tidy.found" || true)
if ((errors)); then
  # A unit that does not compile is neither checked nor renamed.
  grep ': error: ' "$build/tidy.found" | head -n 40
  echo "tidy: $errors compile errors (the whole output: $log)"
  exit 1
fi
if ((fix)); then
  ((status == 0)) || { echo "tidy: clang-tidy failed (the whole output: $log)"; exit 1; }
  bash "$here/scripts/format.sh"
  echo "tidy: $found names renamed; build and test before committing"
  exit 0
fi
if ((found)); then
  cat "$build/tidy.found"
  echo "tidy: $found names break the rule; scripts/tidy.sh --fix renames them"
  exit 1
fi
((status == 0)) || { echo "tidy: clang-tidy failed (the whole output: $log)"; exit 1; }
echo "tidy: every name follows the rule"
