#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orvalen needs.
# Idempotent: installs only what is missing. Works as root, uses sudo otherwise.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev qt6-image-formats-plugins libgl-dev
  qt6-translations-l10n
  libsqlite3-dev sqlite3 nlohmann-json3-dev libquazip1-qt6-dev zlib1g-dev libsodium-dev libssl-dev
  fonts-noto-cjk fonts-wqy-microhei python3 python3-emoji
  poppler-utils
  apache2 zip unzip xauth clang-format
  libicu-dev
  curl
  dpkg-dev lintian appstream desktop-file-utils
  qt6-declarative-dev qt6-declarative-dev-tools nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm comes with some builds of nodejs and as a package of its own with Debian's.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
else
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The formula typesetter of the preview (npm mathjax-full, Apache-2.0) at its locked version, into
# the build tree, where CMake joins it into the binary. Nothing is fetched at run time.
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir=${BUILD_DIR:-build}
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac
npm_dir="$build_dir/_npm"
if [ ! -f "$npm_dir/node_modules/mathjax-full/es5/core.js" ]; then
  mkdir -p "$npm_dir"
  cp "$root/src/ui/math/js/package.json" "$root/src/ui/math/js/package-lock.json" "$npm_dir/"
  npm ci --no-audit --no-fund --prefix "$npm_dir"
fi
