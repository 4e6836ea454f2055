#!/usr/bin/python3
"""Builds the two music-symbol fonts Lxfont1.ttf and Lxfont2.ttf from the glyph
programs in assets/fonts/.

Run with Debian's /usr/bin/python3, which carries python3-fonttools:
    /usr/bin/python3 tools/fontgen/make_fonts.py --out build/fonts

The output is byte-for-byte reproducible: nothing depends on the clock or on
dictionary order.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from fontTools.fontBuilder import FontBuilder  # noqa: E402
from fontTools.pens.ttGlyphPen import TTGlyphPen  # noqa: E402
from fontTools.ttLib import newTable  # noqa: E402

from outline import Builder, StrokeAlphabet, read_glyph_file  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
SOURCES = os.path.join(REPO, "assets", "fonts")

UPM = 1000
# Ascent and descent are equal, so the middle of the text box is the baseline
# and every sign, centred on the baseline, lands on the middle of the box the
# drawing code centres in its cell.  Two em of text height also lets the two
# brace halves, stacked 0.97 em apart at 24 points, meet without a gap.
ASCENT = 1000
DESCENT = 1000

# 1 Jan 2024 in seconds since 1904, the TrueType epoch: fixed so rebuilds are identical.
FIXED_TIME = 3786825600

PUA_BASE = 0xF000

FONTS = [
    # family, glyph source, required codes
    ("Lxfont1", "lxfont1.glyphs", range(44, 235)),
    ("Lxfont2", "lxfont2.glyphs", range(33, 255)),
]


def build_font(family, source, required, out_dir):
    alphabet = StrokeAlphabet(os.path.join(SOURCES, "strokes.txt"))
    src_path = os.path.join(SOURCES, source)
    glyphs = read_glyph_file(src_path)
    builder = Builder(glyphs, alphabet, src_path)
    missing = [c for c in required if c not in builder.by_code]
    if missing:
        raise SystemExit("%s: no glyph for codes %s" % (source, missing))
    names = set()
    for g in glyphs:
        if g.name in names or g.name in (".notdef", "space"):
            raise SystemExit("%s:%d: glyph name %s used twice" % (source, g.lineno, g.name))
        names.add(g.name)

    order = [".notdef", "space"] + [g.name for g in sorted(glyphs, key=lambda g: g.code)]
    cmap = {0x20: "space"}
    ttglyphs = {}
    metrics = {}

    # .notdef: an empty box, the customary look of a missing character
    pen = TTGlyphPen(None)
    pen.moveTo((50, -700)); pen.lineTo((50, 700)); pen.lineTo((450, 700)); pen.lineTo((450, -700)); pen.closePath()
    pen.moveTo((100, -650)); pen.lineTo((400, -650)); pen.lineTo((400, 650)); pen.lineTo((100, 650)); pen.closePath()
    ttglyphs[".notdef"] = pen.glyph()
    metrics[".notdef"] = (500, 50)
    ttglyphs["space"] = TTGlyphPen(None).glyph()
    metrics["space"] = (400, 0)

    for g in sorted(glyphs, key=lambda g: g.code):
        contours, advance = builder.placed(g.code)
        pen = TTGlyphPen(None)
        for c in contours:
            pen.moveTo(c[0])
            for p in c[1:]:
                pen.lineTo(p)
            pen.closePath()
        tg = pen.glyph()
        ttglyphs[g.name] = tg
        xmin = min(p[0] for c in contours for p in c)
        metrics[g.name] = (advance, xmin)
        cmap[g.code] = g.name
        # The same sign again in the private use area.  Text layout treats some
        # of the single-byte code points specially (Qt's drops U+009C, shapers
        # may hide the soft hyphen U+00AD), so code that draws through
        # QPainter::drawText can ask for U+F000 + code and always get the sign.
        cmap[PUA_BASE + g.code] = g.name

    fb = FontBuilder(UPM, isTTF=True)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(ttglyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupHead(unitsPerEm=UPM, created=FIXED_TIME, modified=FIXED_TIME, fontRevision=1.0)
    fb.setupNameTable({
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": "Lumiscore: %s 1.000" % family,
        "fullName": family,
        "psName": family,
        "version": "Version 1.000",
        "copyright": "Music-symbol outlines drawn for Lumiscore; no third-party outlines.",
        "description": "Music signs for numbered notation, one per character code.",
    })
    fb.setupOS2(
        version=4,
        achVendID="LUMI",
        usWeightClass=400,
        fsType=0,
        fsSelection=0x40 | 0x80,  # REGULAR, USE_TYPO_METRICS
        sTypoAscender=ASCENT,
        sTypoDescender=-DESCENT,
        sTypoLineGap=0,
        usWinAscent=ASCENT,
        usWinDescent=DESCENT,
        sxHeight=500,
        sCapHeight=700,
        ulCodePageRange1=1,
        ulCodePageRange2=0,
    )
    fb.setupPost(keepGlyphNames=True)
    fb.font["head"].flags |= 0x0008  # integer ppem scaling, as the atlas measures whole pixels
    gasp = newTable("gasp")
    gasp.gaspRange = {0xFFFF: 0x000F}  # smooth and grid-fit at every size
    fb.font["gasp"] = gasp

    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, family + ".ttf")
    fb.save(path)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="directory to write Lxfont1.ttf and Lxfont2.ttf into")
    args = ap.parse_args()
    for family, source, required in FONTS:
        build_font(family, source, required, args.out)


if __name__ == "__main__":
    main()
