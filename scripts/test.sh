#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the whole test suite through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
echo "test: running ctest"
cd "${BUILD_DIR:-build}"
ctest --output-on-failure --timeout 600 "$@"
