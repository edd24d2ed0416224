#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the app. Arguments go to orvalen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
echo "run: starting orvalen"
exec "${BUILD_DIR:-build}/src/app/orvalen" "$@"
