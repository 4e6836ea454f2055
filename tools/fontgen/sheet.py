#!/usr/bin/python3
"""Draws every sign of a built music font with its character code into PNG
contact sheets, for looking the glyphs over by eye.

    /usr/bin/python3 tools/fontgen/sheet.py build/fonts/Lxfont1.ttf --first 44 --last 234 --out /tmp/lx1

Each cell shows the sign at 20 points (26.7 px per em, as in the glyph atlas)
on the left and three times larger on the right; the grey frame is the text
box (advance x ascent+descent) that the drawing centres in its cell.
"""

import argparse

from fontTools.ttLib import TTFont
from PIL import Image, ImageDraw, ImageFont

CELL_W, CELL_H = 250, 190
COLS, ROWS = 8, 7


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("font")
    ap.add_argument("--first", type=int, required=True)
    ap.add_argument("--last", type=int, required=True)
    ap.add_argument("--out", required=True, help="output path prefix; pages are numbered")
    a = ap.parse_args()

    tt = TTFont(a.font)
    upm = tt["head"].unitsPerEm
    asc, desc = tt["hhea"].ascent, -tt["hhea"].descent
    cmap = tt.getBestCmap()
    hmtx = tt["hmtx"]
    small_px = 20 * 96 / 72
    big_px = small_px * 2.4
    small = ImageFont.truetype(a.font, int(round(small_px)))
    big = ImageFont.truetype(a.font, int(round(big_px)))
    label = ImageFont.load_default()

    codes = list(range(a.first, a.last + 1))
    per_page = COLS * ROWS
    for page in range(0, len(codes), per_page):
        img = Image.new("L", (COLS * CELL_W, ROWS * CELL_H), 255)
        d = ImageDraw.Draw(img)
        for k, code in enumerate(codes[page:page + per_page]):
            cx, cy = (k % COLS) * CELL_W, (k // COLS) * CELL_H
            d.rectangle([cx, cy, cx + CELL_W - 1, cy + CELL_H - 1], outline=200)
            name = cmap.get(code, "(missing)")
            d.text((cx + 4, cy + 2), "%d %s" % (code, name[:30]), fill=0, font=label)
            if code not in cmap:
                continue
            # through the private-use copy: the shaper would hide U+00AD
            ch = chr(0xF000 + code)
            adv = hmtx[name][0]
            for font, px, ox, oy in ((small, small_px, cx + 45, cy + 100), (big, big_px, cx + 165, cy + 100)):
                w = adv * px / upm
                h = (asc + desc) * px / upm
                left, top = ox - w / 2, oy - h / 2
                d.rectangle([left, top, left + w, top + h], outline=215)
                # PIL places the text's ascent line at the given top
                d.text((left, top), ch, fill=0, font=font)
            # the 80-pixel atlas cell around the small rendering
            d.rectangle([cx + 5, cy + 60, cx + 85, cy + 140], outline=170)
        img.save("%s-%d.png" % (a.out, page // per_page + 1))


if __name__ == "__main__":
    main()
