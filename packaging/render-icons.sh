#!/usr/bin/env bash
# Renders the PNG sizes of the icon from quvo.svg (needs librsvg2-bin). Run after changing the drawing;
# the PNGs are kept in the repository so that a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  mkdir -p icons/${size}x${size}
  rsvg-convert -w $size -h $size quvo.svg -o icons/${size}x${size}/quvo.png
done
