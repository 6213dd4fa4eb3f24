#!/usr/bin/env bash
# Draws the web page's icons for phones and tablets from the same design as make-icons.sh:
# the two discs on a transparent ground at 192 and 512 pixels, and a maskable 512-pixel icon,
# whose ground is the playfield's black to its edges and whose discs lie inside the middle
# circle of four fifths of its size, which every mask shape keeps. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
# A point of the 32-pixel design grid on an icon of the given size, the design scaled by
# zoom about its centre.
at() {
    awk -v a="$1" -v b="$2" -v n="$3" -v z="$4" 'BEGIN { s = n / 32 * z; c = n / 2;
        printf "%.3f,%.3f", c + (a + 0.5 - 16) * s - 0.5, c + (b + 0.5 - 16) * s - 0.5 }'
}
# draw SIZE ZOOM GROUND FILE
draw() {
    /usr/bin/convert -size "$1x$1" "xc:$3" -antialias \
        -fill '#FF0000' -draw "circle $(at 20 11 "$1" "$2") $(at 20 1 "$1" "$2")" \
        -fill '#00FF00' -draw "circle $(at 11 20 "$1" "$2") $(at 11 30 "$1" "$2")" \
        -strip "$4"
}
draw 192 1 none PNG32:torvimo-192.png
draw 512 1 none PNG32:torvimo-512.png
# The discs reach 16.4 grid units from the centre; the safe circle has a radius of 12.8.
draw 512 0.78 '#000000' PNG24:torvimo-maskable-512.png
