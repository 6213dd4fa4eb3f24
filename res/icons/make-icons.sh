#!/usr/bin/env bash
# Draws the application icon at every size the desktop asks for: a lime disc in front,
# lower left, over a red disc, upper right, on a transparent ground. Sizes below 48 are
# drawn without antialiasing, in pure colours. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
# Coordinates on the 32-pixel design grid, scaled to the icon's size.
at() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.3f,%.3f", (a + 0.5) * s - 0.5, (b + 0.5) * s - 0.5 }'; }
for size in 16 32 48 64 128 256; do
    s=$(awk -v n="$size" 'BEGIN { print n / 32 }')
    if [ "$size" -lt 48 ]; then aa=+antialias; else aa=-antialias; fi
    /usr/bin/convert -size "${size}x${size}" xc:none "$aa" \
        -fill '#FF0000' -draw "circle $(at 20 11 "$s") $(at 20 1 "$s")" \
        -fill '#00FF00' -draw "circle $(at 11 20 "$s") $(at 11 30 "$s")" \
        "PNG32:torvimo-${size}.png"
done
cp torvimo-32.png ../MAINICON.png
