#!/usr/bin/python3
"""Checks the built music fonts: names, coverage of the codes the drawing
prints, distinct non-empty signs, and that every sign fits the 80-pixel atlas
cell at 20 points with its text box centred on it.

    /usr/bin/python3 tests/drawing/fonts/check_fonts.py --dir build/fonts
"""

import argparse
import os
import shutil
import subprocess
import sys

from fontTools.ttLib import TTFont

FONTS = [
    # family, codes that must hold a sign
    ("Lxfont1", range(44, 235)),
    ("Lxfont2", range(33, 255)),
]

# The atlas cell is 80 px; at 20 points on a 96-dpi screen one em is 26.7 px,
# so a sign may reach 1.5 em from the middle of its text box in each direction.
CELL_HALF = 1.5
PUA_BASE = 0xF000


def check_font(path, family, codes):
    errors = []
    font = TTFont(path)
    upm = font["head"].unitsPerEm

    names = {n.nameID: n.toUnicode() for n in font["name"].names if n.platformID == 3}
    for name_id in (1, 4, 6):
        if names.get(name_id) != family:
            errors.append("name %d is %r, not %r" % (name_id, names.get(name_id), family))
    if names.get(16, family) != family:
        errors.append("typographic family is %r" % names[16])

    hhea, os2 = font["hhea"], font["OS/2"]
    if not (hhea.ascent == os2.sTypoAscender == os2.usWinAscent
            and -hhea.descent == -os2.sTypoDescender == os2.usWinDescent
            and hhea.ascent == -hhea.descent and hhea.lineGap == os2.sTypoLineGap == 0):
        errors.append("ascent/descent differ between hhea and OS/2, or the baseline is not the middle of the text box")
    mid = (hhea.ascent + hhea.descent) / 2.0  # middle of the text box, in font units

    cmap = font["cmap"].getcmap(3, 1)
    if cmap is None or cmap.format != 4:
        errors.append("no Windows Unicode cmap of format 4")
        return errors
    glyf, hmtx = font["glyf"], font["hmtx"]
    seen = {}
    for code in codes:
        gname = cmap.cmap.get(code)
        if gname is None:
            errors.append("code %d has no glyph" % code)
            continue
        if cmap.cmap.get(PUA_BASE + code) != gname:
            errors.append("code %d: U+%04X does not map to the same sign" % (code, PUA_BASE + code))
        g = glyf[gname]
        if g.numberOfContours <= 0:
            errors.append("code %d (%s) has no outline" % (code, gname))
            continue
        coords, ends, _ = g.getCoordinates(glyf)
        key = (tuple(ends), tuple(coords))
        if key in seen:
            errors.append("codes %d and %d draw the same sign" % (seen[key], code))
        seen[key] = code
        adv = hmtx[gname][0]
        limit = CELL_HALF * upm
        centre_x = adv / 2.0
        if (g.xMin < centre_x - limit or g.xMax > centre_x + limit
                or g.yMin < mid - limit or g.yMax > mid + limit):
            errors.append("code %d (%s) leaves the atlas cell: box %s, advance %d"
                          % (code, gname, (g.xMin, g.yMin, g.xMax, g.yMax), adv))
        if abs((g.xMin - 0) - (adv - g.xMax)) > 2:
            errors.append("code %d (%s) is not centred in its advance" % (code, gname))

    fc_scan = shutil.which("fc-scan")
    if fc_scan:
        out = subprocess.run([fc_scan, "--format", "%{family}\n", path],
                             capture_output=True, text=True, check=False).stdout.split()
        if out != [family]:
            errors.append("fontconfig reads the family as %r" % out)
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True, help="directory holding Lxfont1.ttf and Lxfont2.ttf")
    args = ap.parse_args()
    failed = False
    for family, codes in FONTS:
        path = os.path.join(args.dir, family + ".ttf")
        if not os.path.exists(path):
            print("FAIL %s: %s is missing" % (family, path))
            failed = True
            continue
        errors = check_font(path, family, codes)
        for e in errors:
            print("FAIL %s: %s" % (family, e))
        failed |= bool(errors)
        if not errors:
            print("ok   %s" % family)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
