#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ into build-fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs them.
#   scripts/fuzz.sh 60            every target for 60 seconds each
#   scripts/fuzz.sh 60 records    one target (a name of fuzz/<name>.cpp)
#   scripts/fuzz.sh --corpus      every target once over its seeds only
# .ci/run does both: the seeds, then 20 s of each target, one at a time: runs sharing a core
# make the network threads of close_codes' many short-lived managers race inside Qt.
# Seeds are read from fuzz/corpus/<target>, the words of fuzz/<target>.dict when there is one;
# what a run adds goes to build-fuzz/corpus/<target>, and an input that fails is kept as
# build-fuzz/found/<target>-crash-... .
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$here"/fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

bash "$here/scripts/setup.sh"
build="$here/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1"
launcher=()
if [ "${VELMO_CCACHE:-ON}" != OFF ] && command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
fi
[ -n "${VELMO_WERROR:-}" ] && launcher+=(-DVELMO_WERROR="$VELMO_WERROR")
cmake -S "$here" -B "$build" -G Ninja -DVELMO_ONLY= -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only "${launcher[@]}" \
  -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF -DVELMO_FUZZ=ON -DVELMO_PCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags -Wno-unused-command-line-argument" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "${VELMO_JOBS:-4}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
command -v llvm-symbolizer >/dev/null 2>&1 && export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer)}"
mkdir -p "$build/found"
status=0
for t in "${targets[@]}"; do
  seeds="$here/fuzz/corpus/$t"
  log="$build/fuzz-$t.log"
  if [ "$seconds" = "--corpus" ]; then
    echo "== $t: over its $(ls "$seeds" | wc -l) seeds"
    args=(-runs=0 "$seeds")
  else
    mkdir -p "$build/corpus/$t"
    echo "== $t: $seconds s"
    args=(-max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=1536 "$build/corpus/$t" "$seeds")
    [ -f "$here/fuzz/$t.dict" ] && args=(-dict="$here/fuzz/$t.dict" "${args[@]}")
  fi
  # A run that does not end (a hang at exit) fails by name instead of holding the whole run.
  limit=$((${seconds/--corpus/0} + 300))
  if ! timeout -k 10 "$limit" "$build/fuzz/fuzz_$t" -artifact_prefix="$build/found/$t-" "${args[@]}" >"$log" 2>&1; then
    status=1
    echo "   FAILED (the whole output: $log)"
    grep -a -E -A12 "==[0-9]+==ERROR|runtime error|deadly signal" "$log" | head -n 40 || true
  fi
  grep -a -E "^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|^#[0-9]+ +(DONE|INITED)|Test unit written" "$log" || true
done
exit $status
