#!/usr/bin/env bash
# Renders the car diagrams of the damage map (assets/pojazd/*.svg) to the PNG
# files the program loads, at the pixel size each SVG declares, with Qt's own
# SVG renderer. Run it after changing a drawing and commit both files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -fPIC "$root/scripts/render-svg.cpp" -o "$work/render-svg" \
    $(pkg-config --cflags --libs Qt6Svg Qt6Gui)

args=()
for name in auto-z-gory auto-z-boku auto-z-przodu auto-z-tylu; do
    args+=("$root/assets/pojazd/$name.svg" "$root/assets/pojazd/$name.png")
done
"$work/render-svg" "${args[@]}"
