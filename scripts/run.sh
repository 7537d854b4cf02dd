#!/usr/bin/env bash
# Builds and starts the client. VELMO_SERVER names the server (https, or http on loopback).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
exec "$here/build/velmo" "$@"
