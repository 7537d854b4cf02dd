#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian machine.
# Safe to run again: it does nothing when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  cmake ninja-build g++ pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-httpserver-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
  libgtest-dev libgmock-dev googletest
  fonts-material-design-icons-iconfont
  dbus dbus-bin gnome-keyring libsecret-1-0
  xvfb xauth
  clang-16 libclang-rt-16-dev clang-format
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests show that texts never follow the machine's language: they need a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || echo "setup: the German locale could not be made"
fi

# The interface font comes from the npm registry; the build embeds it when present.
fonts="$here/assets/fonts"
if ! ls "$fonts"/IBMPlexSans-*.woff >/dev/null 2>&1; then
  tmp="$(mktemp -d)"
  if (cd "$tmp" && npm pack --silent @ibm/plex-sans@1.1.0 >/dev/null 2>&1); then
    tar -xzf "$tmp"/*.tgz -C "$tmp"
    mkdir -p "$fonts"
    for w in Regular Medium SemiBold Bold; do
      f="$(find "$tmp/package/fonts/complete/woff" -name "IBMPlexSans-$w.woff" | head -n 1)"
      [ -n "$f" ] && cp "$f" "$fonts/"
    done
  else
    echo "setup: IBM Plex Sans could not be fetched; the system's fallback font will be used"
  fi
  rm -rf "$tmp"
fi

# The fixed-width font of reference numbers, from the same registry.
if ! ls "$fonts"/IBMPlexMono-*.woff >/dev/null 2>&1; then
  tmp="$(mktemp -d)"
  if (cd "$tmp" && npm pack --silent @ibm/plex-mono@1.1.0 >/dev/null 2>&1); then
    tar -xzf "$tmp"/*.tgz -C "$tmp"
    mkdir -p "$fonts"
    f="$(find "$tmp/package/fonts/complete/woff" -name "IBMPlexMono-Medium.woff" | head -n 1)"
    [ -n "$f" ] && cp "$f" "$fonts/"
  else
    echo "setup: IBM Plex Mono could not be fetched; the system's fixed-width font will be used"
  fi
  rm -rf "$tmp"
fi
