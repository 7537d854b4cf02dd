#!/usr/bin/env bash
# Formats the C++ sources in place with .clang-format (the house style).
#   scripts/format.sh           every file of src tests bench fuzz gallery tools
#   scripts/format.sh --check   changes nothing; lists the files that are not formatted and
#                               fails when there is one
# One clang-format for everyone (Debian's, which setup.sh installs): another version may
# format the same file differently.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
command -v clang-format >/dev/null 2>&1 || bash "$here/scripts/setup.sh"

check=0
[ "${1:-}" = "--check" ] && check=1

mapfile -d '' files < <(git ls-files -z -- src tests bench fuzz gallery tools \
  | grep -zE '\.(cpp|h|hpp|cc)$' || true)
((${#files[@]})) || exit 0

if ((check)); then
  bad=0
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
      echo "$f"
      bad=1
    fi
  done
  exit "$bad"
fi
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --style=file -i
