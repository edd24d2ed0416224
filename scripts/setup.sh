#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orvalen needs.
# Idempotent: installs only what is missing. Works as root, uses sudo otherwise.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev qt6-image-formats-plugins libgl-dev
  libsqlite3-dev sqlite3 nlohmann-json3-dev libquazip1-qt6-dev zlib1g-dev libsodium-dev
  fonts-noto-cjk python3 python3-emoji
  apache2 zip unzip xauth clang-format
  libicu-dev
  curl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
