#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds VELMORAN in build/.
# Sourced by scripts/run and scripts/test; prints progress on stderr only.
set -euo pipefail
VELMORAN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELMORAN_BUILD="${VELMORAN_BUILD:-$VELMORAN_ROOT/build}"

velmoran_missing_packages() {
  local pkg
  for pkg in $(grep -v -E '^\s*(#|$)' "$VELMORAN_ROOT/scripts/packages.txt"); do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

velmoran_install_packages() {
  local missing
  missing="$(velmoran_missing_packages)"
  [ -z "$missing" ] && return 0
  echo "velmoran: installing $(echo $missing | wc -w) missing packages: $(echo $missing)" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >&2
}

velmoran_build() {
  if [ ! -f "$VELMORAN_BUILD/build.ninja" ]; then
    cmake -S "$VELMORAN_ROOT" -B "$VELMORAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
  fi
  cmake --build "$VELMORAN_BUILD" --parallel "$(nproc)" >&2
}

velmoran_install_packages
velmoran_build
