#!/usr/bin/env bash
# Draws the kiosk's own artwork for Brindlow Drugs with ImageMagick: the background
# resources/img/bg.jpg (1920 x 1080) and the logo resources/img/logo.png (200 x 100, the size the
# home page shows it at, so it is never rescaled). Everything is drawn from shapes and the free
# Liberation Sans font; no outside artwork. Also the program icon resources/windows/kiosk.ico.
# Re-run after changing a colour or a shape:
#   tools/artwork/draw_artwork.sh [image-folder [icon-folder]]   (default: resources/img, resources/windows)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../resources/img}
mkdir -p "$out"

font_dir=/usr/share/fonts/truetype/liberation2
bold=$font_dir/LiberationSans-Bold.ttf
regular=$font_dir/LiberationSans-Regular.ttf
for font in "$bold" "$regular"; do
  [[ -f $font ]] || { echo "missing $font (install fonts-liberation2)" >&2; exit 1; }
done

# Brand colours: deep teal, pharmacy green, pale mint.
teal='#0B5563'
green='#1E8E5A'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- Background -------------------------------------------------------------------------
# A calm diagonal teal gradient with soft light discs and two gentle bands. The kiosk's
# enclosure lies over its middle at 70 % white, so the picture must stay quiet there.
convert -size 1920x1080 -define gradient:angle=120 gradient:'#0A4653-#2C9A86' "$work/base.png"
convert -size 1920x1080 xc:none \
  -fill 'rgba(255,255,255,0.10)' -draw 'circle 260,190 260,520' \
  -fill 'rgba(255,255,255,0.08)' -draw 'circle 1700,880 1700,1300' \
  -fill 'rgba(255,255,255,0.07)' -draw 'circle 1620,140 1620,330' \
  -fill 'rgba(255,255,255,0.06)' -draw 'circle 420,960 420,1110' \
  -fill 'rgba(255,255,255,0.05)' -draw 'circle 980,540 980,1040' \
  -blur 0x6 "png32:$work/discs.png"
convert -size 1920x1080 xc:none -fill none -strokewidth 90 \
  -stroke 'rgba(255,255,255,0.06)' -draw 'path "M -100,860 C 500,640 1100,1080 2020,700"' \
  -stroke 'rgba(255,255,255,0.05)' -draw 'path "M -100,300 C 600,80 1300,520 2020,180"' \
  -blur 0x18 "png32:$work/bands.png"
# A small repeating plus pattern, barely visible, as a pharmacy motif.
convert -size 120x120 xc:none -fill 'rgba(255,255,255,0.035)' \
  -draw 'roundrectangle 55,45 65,75 2,2' -draw 'roundrectangle 45,55 75,65 2,2' "png32:$work/plus.png"
convert -size 1920x1080 xc:none -tile "$work/plus.png" -draw "color 0,0 reset" "png32:$work/pattern.png"
convert "$work/base.png" "$work/pattern.png" -composite "$work/discs.png" -composite \
  "$work/bands.png" -composite -strip -interlace none -sampling-factor 4:2:0 -quality 88 \
  -colorspace sRGB -type TrueColor "$out/bg.jpg"

# --- Logo -------------------------------------------------------------------------------
# A rounded teal tile with a white cross and a green corner, then the name in two lines with a
# green rule between them. Transparent around, so it sits on any light surface.
convert -size 200x100 xc:none \
  -fill "$teal" -draw 'roundrectangle 2,20 61,79 13,13' \
  -fill "$green" -draw 'path "M 61,52 L 61,66 Q 61,79 48,79 L 34,79 Z"' \
  -fill white -draw 'roundrectangle 25,31 38,68 3,3' -draw 'roundrectangle 13,43 50,56 3,3' \
  -font "$bold" -pointsize 27 -fill "$teal" -annotate +70+50 'Brindlow' \
  -fill "$green" -draw 'rectangle 71,57 196,59' \
  -font "$bold" -pointsize 16 -kerning 6.5 -fill "$green" -annotate +71+80 'DRUGS' \
  -strip "png32:$out/logo.png"

# --- Program icon -------------------------------------------------------------------------
# The logo's tile alone (teal, white cross, green corner) at the sizes Windows asks for, into
# resources/windows/kiosk.ico, which kiosk.exe carries.
icon_out=${2:-$here/../../resources/windows}
mkdir -p "$icon_out"
convert -size 256x256 xc:none \
  -fill "$teal" -draw 'roundrectangle 8,8 247,247 52,52' \
  -fill "$green" -draw 'path "M 247,140 L 247,195 Q 247,247 195,247 L 140,247 Z"' \
  -fill white -draw 'roundrectangle 100,52 155,203 12,12' -draw 'roundrectangle 52,100 203,155 12,12' \
  -strip "png32:$work/icon.png"
convert "$work/icon.png" -define icon:auto-resize=256,48,32,16 "$icon_out/kiosk.ico"

echo "wrote $out/bg.jpg, $out/logo.png and $icon_out/kiosk.ico"
