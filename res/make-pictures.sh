#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick. The results are committed; run this only
# to change them: ./make-pictures.sh (needs imagemagick and fonts-liberation).
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/liberation/LiberationSerif-BoldItalic.ttf

# Application icon, 32 x 32 in 16 colours: a written page and a quill.
convert -size 32x32 xc:none \
    -fill '#ffffff' -stroke '#000080' -draw 'rectangle 5,3 22,28' \
    -stroke '#808080' -draw 'line 8,9 19,9' -draw 'line 8,13 19,13' \
    -draw 'line 8,17 19,17' -draw 'line 8,21 15,21' \
    -stroke '#800000' -fill '#ffff00' -draw 'polygon 29,2 24,4 14,22 16,23 27,8' \
    -stroke '#000000' -draw 'line 14,22 12,27' \
    -colors 16 -define png:bit-depth=4 PNG8:quillora.png

# Main window icon, 32 x 32 in 16 colours: the navy editing area with its tab strip.
convert -size 32x32 xc:'#c0c0c0' \
    -fill '#000080' -stroke '#000000' -draw 'rectangle 2,2 29,23' \
    -stroke '#ffff00' -draw 'line 5,6 22,6' -draw 'line 5,10 26,10' \
    -draw 'line 5,14 18,14' -draw 'line 5,18 24,18' \
    -fill '#ffffff' -stroke '#000000' -draw 'rectangle 2,24 11,29' \
    -fill '#808080' -draw 'rectangle 12,24 20,28' \
    -colors 16 -define png:bit-depth=4 PNG8:mainform.png

# About picture, 240 x 180 in 256 colours.
convert -size 240x180 gradient:'#000080-#3a6ea5' \
    -fill '#ffff00' -stroke none -font "$font" -pointsize 46 \
    -annotate +28+82 'Quillora' \
    -fill '#c0c0c0' -pointsize 18 -annotate +30+116 'plain text, kept whole' \
    -stroke '#ffff00' -strokewidth 3 -fill none \
    -draw 'bezier 170,160 190,130 205,110 230,70' \
    -stroke '#ffffff' -strokewidth 1 -draw 'line 30,140 160,140' -draw 'line 30,150 140,150' \
    -type Palette -colors 256 BMP3:about.bmp

# The application icon at the sizes desktops look for, scaled without smoothing.
for size in 16 48 64 128; do
    convert quillora.png -filter point -resize ${size}x${size} PNG8:icon-${size}.png
done
