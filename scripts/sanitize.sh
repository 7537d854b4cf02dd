#!/usr/bin/env bash
# Builds the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs it; the first error ends the test that met it. Arguments go to ctest
# (e.g. -R platform_router).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ -n "${VELMO_WERROR:-}" ] && launcher+=(-DVELMO_WERROR="$VELMO_WERROR")
cmake -S "$here" -B "$here/build-asan" -G Ninja -DVELMO_ONLY= -DCMAKE_BUILD_TYPE=Debug \
  -DVELMO_BENCH=OFF -DVELMO_TEST_TIMEOUT=1500 "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$here/build-asan" -j "${VELMO_JOBS:-4}"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec dbus-run-session -- bash "$here/scripts/with-keyring.sh" \
  ctest --test-dir "$here/build-asan" --output-on-failure -j "${VELMO_JOBS:-4}" "$@"
