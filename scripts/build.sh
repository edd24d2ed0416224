#!/usr/bin/env bash
# Configures and builds Orvalen in Release into ./build (or $BUILD_DIR).
# With --configure-only it stops after configuring.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
echo "build: configuring $BUILD_DIR"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
[ "${1:-}" = "--configure-only" ] && exit 0
echo "build: compiling"
cmake --build "$BUILD_DIR"
