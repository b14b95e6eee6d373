#!/usr/bin/env bash
# Builds the browser page into build/web (index.html, .js, .wasm, .data): installs Debian's
# emscripten when missing, builds SDL2 and Bullet for the browser once (build/web-deps), then the
# game with the "web" preset.
set -euo pipefail
cd "$(dirname "$0")/.."
PACKAGES=(emscripten cmake ninja-build pkg-config dpkg-dev libstb-dev libglm-dev nlohmann-json3-dev
          libcli11-dev libfmt-dev fonts-dejavu-core fonts-droid-fallback librsvg2-bin)
[ "${PATROLI_WEB_TESTS:-0}" = 1 ] && PACKAGES+=(chromium)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
export NODE_PATH=/usr/share/nodejs
scripts/web-deps.sh build/web-deps
if [ ! -f build/web-build/build.ninja ]; then
  cmake --preset web >/dev/null
fi
cmake --build --preset web -- --quiet 2>&1 | grep -v '^ninja: no work to do' || true
test "${PIPESTATUS[0]}" -eq 0
