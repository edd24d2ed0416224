#!/usr/bin/env bash
# Installs what is missing, builds in Release into ./build (or $BUILD_DIR; a built tree only relinks
# what changed) and makes the Debian package with cpack, then prints its control data and checks it
# with lintian: an error fails, warnings are listed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/setup.sh
scripts/build.sh
echo "package: making the Debian package"
rm -f "$BUILD_DIR"/orvalen_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)
debs=("$BUILD_DIR"/orvalen_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: cpack made no orvalen_*.deb in $BUILD_DIR" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $deb"
dpkg-deb --info "$deb"
echo "package: checking with lintian"
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
[ -n "$report" ] && echo "$report" | sed 's/^/package:   /'
if [ $status -ne 0 ]; then
  echo "package: lintian found errors in $deb" >&2
  exit 1
fi
warnings=$(echo "$report" | grep -c '^W: ' || true)
echo "package: lintian found no error ($warnings warnings listed above)"
