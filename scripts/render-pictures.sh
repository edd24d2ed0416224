#!/usr/bin/env bash
# Renders the PNG pictures from their SVG sources in assets/source/. A developer tool, not part of the build:
# needs rsvg-convert (Debian package librsvg2-bin). Run it after changing a source and commit both files.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "render-pictures: install librsvg2-bin first" >&2; exit 1; }

render() { # source, width, height
    local out="assets/images/$(basename "${1%.svg}").png"
    rsvg-convert -w "$2" -h "$3" "assets/source/$1" -o "$out"
    echo "render-pictures: $out (${2}x$3)"
}

render ic_logo.svg 128 146
render category_cover.svg 308 412
render ic_coolapk.svg 96 96
