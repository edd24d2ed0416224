#!/bin/sh
# Lists every colour written into code outside the theme module (src/ui/theme) and exits 1 when
# there is one: widgets take their colours from the palette in force, so a second palette recolours
# everything. Only code is read (*.cpp, *.h); pictures are not code.
# A line that holds a number which only looks like a colour says so with "not a display colour".
# Usage: scripts/check-colours.sh [SOURCE_DIR]   (default: src/ next to this script)
root=${1:-$(dirname "$0")/../src}

# 0xRRGGBB / 0xAARRGGBB, "#rgb" … "#rrggbbaa", QColor(...), a QColor made from numbers
# (QColor grey(58, 58, 58), QColor{…}) and QRgb builders, Qt's named colours,
# rgb()/rgba() and named colours in style sheets.
pattern='0x[0-9A-Fa-f]{6,8}\b|#[0-9A-Fa-f]{3,8}\b|QColor\(|QColor[[:space:]]*[A-Za-z_0-9]*[[:space:]]*[({][[:space:]]*(0x)?[0-9]|QColor::fromRgba?\(|\bqRgba?\(|Qt::(white|black|gray|darkGray|lightGray|red|green|blue|cyan|magenta|yellow|dark[A-Z][a-z]+)\b|\brgba?\(|(color|background|border[a-z-]*)[[:space:]]*:[^;"]*\b(white|black|gr[ae]y|red|green|blue)\b'

found=$(find "$root" \( -path '*/ui/theme' -prune \) -o \( -type f \( -name '*.cpp' -o -name '*.h' \) -print \) |
        sort | xargs grep -nHE "$pattern" 2>/dev/null | grep -v 'not a display colour')
if [ -n "$found" ]; then
    echo "Colours written outside src/ui/theme (use a palette role from Theme::palette() or \"@role\" in Theme::qss):"
    echo "$found"
    exit 1
fi
exit 0
