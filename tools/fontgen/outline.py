"""Turns the glyph descriptions of assets/fonts/*.glyphs into polygon outlines.

The descriptions are small drawing programs (strokes, fills, dots, stroked
lettering) rather than finished outlines, so that a sign can be read and
corrected in the source.  Everything is flattened to straight segments here;
at the sizes the score uses (about 27 px per em) the flattening is invisible.

Coordinates are font units with y pointing up.
"""

import math
import re
import shlex

FLAT_STEPS = 14          # segments per Bezier curve
ARC_STEP_DEG = 8.0       # degrees per segment of an arc or circle


class GlyphSourceError(Exception):
    pass


# ---------------------------------------------------------------- paths

_TOKEN = re.compile(r"[A-Za-z;]|-?\d+(?:\.\d+)?")


def parse_path(text):
    """Returns a list of (points, closed) for a path string.

    Commands (absolute coordinates only): M x y, L x y..., C x1 y1 x2 y2 x y...,
    Q x1 y1 x y..., E cx cy rx ry a0 a1 (elliptic arc, degrees counter-clockwise
    from three o'clock; it continues an open subpath, otherwise starts one),
    Z (close), ';' (end the subpath without closing it).
    """
    toks = _TOKEN.findall(text)
    subpaths = []
    cur = None
    i = 0
    cmd = None

    def nums(k):
        nonlocal i
        vals = []
        for _ in range(k):
            if i >= len(toks) or re.match(r"[A-Za-z;]", toks[i]):
                raise GlyphSourceError("path %r: command %s needs %d numbers" % (text, cmd, k))
            vals.append(float(toks[i]))
            i += 1
        return vals

    def more_numbers():
        return i < len(toks) and not re.match(r"[A-Za-z;]", toks[i])

    def finish(closed):
        nonlocal cur
        if cur and len(cur) >= 1:
            subpaths.append((cur, closed))
        cur = None

    while i < len(toks):
        cmd = toks[i]
        i += 1
        if cmd == "M":
            finish(False)
            cur = [tuple(nums(2))]
            while more_numbers():
                cur.append(tuple(nums(2)))
        elif cmd == "L":
            if cur is None:
                raise GlyphSourceError("path %r: L without M" % text)
            cur.append(tuple(nums(2)))
            while more_numbers():
                cur.append(tuple(nums(2)))
        elif cmd in ("C", "Q"):
            if cur is None:
                raise GlyphSourceError("path %r: %s without M" % (text, cmd))
            k = 6 if cmd == "C" else 4
            while True:
                v = nums(k)
                p0 = cur[-1]
                for s in range(1, FLAT_STEPS + 1):
                    t = s / FLAT_STEPS
                    u = 1 - t
                    if cmd == "C":
                        x = u**3 * p0[0] + 3 * u * u * t * v[0] + 3 * u * t * t * v[2] + t**3 * v[4]
                        y = u**3 * p0[1] + 3 * u * u * t * v[1] + 3 * u * t * t * v[3] + t**3 * v[5]
                    else:
                        x = u * u * p0[0] + 2 * u * t * v[0] + t * t * v[2]
                        y = u * u * p0[1] + 2 * u * t * v[1] + t * t * v[3]
                    cur.append((x, y))
                if not more_numbers():
                    break
        elif cmd == "E":
            cx, cy, rx, ry, a0, a1 = nums(6)
            pts = arc_points(cx, cy, rx, ry, a0, a1)
            if cur is None:
                cur = pts
            else:
                cur.extend(pts)
        elif cmd == "Z":
            finish(True)
        elif cmd == ";":
            finish(False)
        else:
            raise GlyphSourceError("path %r: unknown command %s" % (text, cmd))
    finish(False)
    return subpaths


def arc_points(cx, cy, rx, ry, a0, a1):
    n = max(2, int(math.ceil(abs(a1 - a0) / ARC_STEP_DEG)))
    pts = []
    for s in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * s / n)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


def _dedupe(pts, closed):
    out = []
    for p in pts:
        if not out or math.hypot(p[0] - out[-1][0], p[1] - out[-1][1]) > 0.5:
            out.append(p)
    if closed and len(out) > 1 and math.hypot(out[0][0] - out[-1][0], out[0][1] - out[-1][1]) <= 0.5:
        out.pop()
    return out


def signed_area(poly):
    a = 0.0
    for k in range(len(poly)):
        x0, y0 = poly[k]
        x1, y1 = poly[(k + 1) % len(poly)]
        a += x0 * y1 - x1 * y0
    return a / 2


def point_in(poly, pt):
    x, y = pt
    inside = False
    n = len(poly)
    for k in range(n):
        x0, y0 = poly[k]
        x1, y1 = poly[(k + 1) % n]
        if (y0 > y) != (y1 > y):
            if x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
    return inside


def nest_orient(contours):
    """Gives each contour a fill sign from how deeply it sits inside the others
    of the same shape: outermost contours fill, the ones inside them are holes."""
    out = []
    for c in contours:
        depth = sum(1 for o in contours if o is not c and point_in(o, c[0]))
        out.append((c, +1 if depth % 2 == 0 else -1))
    return out


# ---------------------------------------------------------------- strokes

def _offset_side(pts, hw, closed, miter_limit=2.2):
    """Left-hand offset of a polyline (for a closed one, of the ring)."""
    n = len(pts)
    res = []
    rng = range(n)
    for k in rng:
        if closed:
            pa, pb, pc = pts[k - 1], pts[k], pts[(k + 1) % n]
        else:
            pa = pts[k - 1] if k > 0 else None
            pb = pts[k]
            pc = pts[k + 1] if k < n - 1 else None
        normals = []
        for (p, q) in ((pa, pb), (pb, pc)):
            if p is None or q is None:
                continue
            dx, dy = q[0] - p[0], q[1] - p[1]
            ln = math.hypot(dx, dy) or 1.0
            normals.append((-dy / ln, dx / ln))
        if len(normals) == 1:
            nx, ny = normals[0]
            res.append((pb[0] + nx * hw, pb[1] + ny * hw))
            continue
        (n1x, n1y), (n2x, n2y) = normals
        mx, my = n1x + n2x, n1y + n2y
        ml = math.hypot(mx, my)
        if ml < 1e-6:
            res.append((pb[0] + n1x * hw, pb[1] + n1y * hw))
            res.append((pb[0] + n2x * hw, pb[1] + n2y * hw))
            continue
        mx, my = mx / ml, my / ml
        cos_half = mx * n1x + my * n1y
        if cos_half < 1 / miter_limit:
            res.append((pb[0] + n1x * hw, pb[1] + n1y * hw))
            res.append((pb[0] + n2x * hw, pb[1] + n2y * hw))
        else:
            d = hw / cos_half
            res.append((pb[0] + mx * d, pb[1] + my * d))
    return res


def stroke(pts, closed, width, round_caps):
    """Outline of a polyline drawn with a pen of the given width; returns
    (contour, sign) pairs."""
    pts = _dedupe(pts, closed)
    hw = width / 2.0
    if len(pts) == 1:
        return [(circle(pts[0][0], pts[0][1], hw), +1)]
    if closed and len(pts) >= 3:
        outer = _offset_side(pts, hw, True)
        inner = _offset_side(pts[::-1], hw, True)
        return nest_orient([outer, inner])
    left = _offset_side(pts, hw, False)
    right = _offset_side(pts[::-1], hw, False)
    poly = list(left)
    if round_caps:
        poly.extend(_cap(pts[-1], pts[-2], hw))
    poly.extend(right)
    if round_caps:
        poly.extend(_cap(pts[0], pts[1], hw))
    return [(poly, +1)]


def _cap(end, prev, hw):
    ang = math.atan2(end[1] - prev[1], end[0] - prev[0])
    pts = []
    steps = 8
    for s in range(1, steps):
        a = ang + math.pi / 2 - math.pi * s / steps
        pts.append((end[0] + hw * math.cos(a), end[1] + hw * math.sin(a)))
    return pts


def circle(cx, cy, r, ry=None):
    ry = r if ry is None else ry
    n = max(12, int(360 / ARC_STEP_DEG * min(1.0, max(r, ry) / 150.0 + 0.4)))
    return [(cx + r * math.cos(2 * math.pi * k / n), cy + ry * math.sin(2 * math.pi * k / n)) for k in range(n)]


# ---------------------------------------------------------------- lettering

class StrokeAlphabet:
    """Single-line letterforms (assets/fonts/strokes.txt) used for dynamics,
    tempo words, figures and the like.  Letters are drawn at cap height 680 in
    their own units and scaled by the text size."""

    def __init__(self, path):
        self.letters = {}
        with open(path, encoding="utf-8") as fh:
            for lineno, raw in enumerate(fh, 1):
                line = raw.rstrip("\n")
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                m = re.match(r"^(\S+)\s+(\d+)\s*:(.*)$", line)
                if not m:
                    raise GlyphSourceError("%s:%d: bad letter line" % (path, lineno))
                key = m.group(1)
                if key == "space":
                    key = " "
                self.letters[key] = (float(m.group(2)), parse_path(m.group(3)))

    def layout(self, text, size, weight, slant, tracking=110):
        """Stroke outlines of a text centred horizontally on x = 0, baseline y = 0."""
        scale = size / 1000.0
        pen_w = weight / scale
        placed = []
        x = 0.0
        for ch in text:
            if ch not in self.letters:
                raise GlyphSourceError("no letterform for %r" % ch)
            adv, subpaths = self.letters[ch]
            placed.append((x, subpaths))
            x += adv + tracking + pen_w * 0.6
        total = x - tracking - pen_w * 0.6
        shift = -total / 2.0
        out = []
        for (x0, subpaths) in placed:
            for (pts, closed) in subpaths:
                tp = [((px + x0 + shift + py * slant) * scale, py * scale) for (px, py) in pts]
                out.extend(stroke(tp, closed, weight, True))
        return out


# ---------------------------------------------------------------- glyph programs

def _num(s):
    return float(s)


class Glyph:
    def __init__(self, code, name, depicts, lineno):
        self.code = code
        self.name = name
        self.depicts = depicts
        self.lineno = lineno
        self.ops = []
        self.keep_y = False
        self.side_bearing = 60.0


def read_glyph_file(path):
    glyphs = []
    cur = None
    with open(path, encoding="utf-8") as fh:
        for lineno, raw in enumerate(fh, 1):
            line = raw.rstrip("\n")
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            if not line[0].isspace():
                m = re.match(r"^(\d+)\s+([A-Za-z_][A-Za-z0-9_.]*)\s*:\s*(.+)$", line)
                if not m:
                    raise GlyphSourceError("%s:%d: expected 'code name: what it depicts'" % (path, lineno))
                cur = Glyph(int(m.group(1)), m.group(2), m.group(3).strip(), lineno)
                glyphs.append(cur)
                continue
            if cur is None:
                raise GlyphSourceError("%s:%d: drawing line before any glyph" % (path, lineno))
            if stripped == "@keepy":
                cur.keep_y = True
            elif stripped.startswith("@sb "):
                cur.side_bearing = float(stripped.split()[1])
            else:
                cur.ops.append((lineno, stripped))
    return glyphs


class Builder:
    def __init__(self, glyphs, alphabet, path):
        self.by_code = {}
        for g in glyphs:
            if g.code in self.by_code:
                raise GlyphSourceError("%s:%d: code %d defined twice" % (path, g.lineno, g.code))
            self.by_code[g.code] = g
        self.alphabet = alphabet
        self.path = path
        self._cache = {}

    def raw_contours(self, code, stack=()):
        """Contours of a glyph before it is placed in its advance."""
        if code in self._cache:
            return self._cache[code]
        if code in stack:
            raise GlyphSourceError("%s: glyph %d uses itself" % (self.path, code))
        g = self.by_code[code]
        out = []
        for lineno, op in g.ops:
            try:
                out.extend(self._op(op, stack + (code,)))
            except GlyphSourceError as e:
                raise GlyphSourceError("%s:%d: %s" % (self.path, lineno, e))
            except (ValueError, IndexError, KeyError) as e:
                raise GlyphSourceError("%s:%d: cannot read %r (%s)" % (self.path, lineno, op, e))
        self._cache[code] = out
        return out

    def _op(self, op, stack):
        word, _, rest = op.partition(" ")
        rest = rest.strip()
        if word in ("stroke", "bar"):
            w, _, path = rest.partition(" ")
            res = []
            for pts, closed in parse_path(path):
                res.extend(stroke(pts, closed, _num(w), word == "stroke"))
            return res
        if word == "fill":
            contours = [_dedupe(p, True) for p, _c in parse_path(rest)]
            return nest_orient([c for c in contours if len(c) >= 3])
        if word == "dot":
            cx, cy, r = map(_num, rest.split())
            return [(circle(cx, cy, r), +1)]
        if word == "ellipse":
            a = list(map(_num, rest.split()))
            cx, cy, rx, ry = a[:4]
            ang = math.radians(a[4]) if len(a) > 4 else 0.0
            pts = []
            for (x, y) in circle(0, 0, rx, ry):
                pts.append((cx + x * math.cos(ang) - y * math.sin(ang), cy + x * math.sin(ang) + y * math.cos(ang)))
            return [(pts, +1)]
        if word == "ring":
            cx, cy, r, w = map(_num, rest.split())
            return nest_orient([circle(cx, cy, r + w / 2), circle(cx, cy, r - w / 2)])
        if word == "wave":
            # wave x0 y0 x1 y1 amplitude wavelength width: a sine line along a segment
            x0, y0, x1, y1, amp, wl, w = map(_num, rest.split())
            ln = math.hypot(x1 - x0, y1 - y0)
            ux, uy = (x1 - x0) / ln, (y1 - y0) / ln
            n = max(8, int(ln / wl * 16))
            pts = []
            for s in range(n + 1):
                t = ln * s / n
                off = amp * math.sin(2 * math.pi * t / wl)
                pts.append((x0 + ux * t - uy * off, y0 + uy * t + ux * off))
            return stroke(pts, False, w, True)
        if word == "arrow":
            # arrow x y direction size: filled head with its tip at (x, y)
            x, y, d, s = map(_num, rest.split())
            a = math.radians(d)
            bx, by = x - s * math.cos(a), y - s * math.sin(a)
            px, py = -math.sin(a) * s * 0.45, math.cos(a) * s * 0.45
            return [([(x, y), (bx + px, by + py), (bx - px, by - py)], +1)]
        if word == "text":
            # text x y size weight slant "string"
            parts = shlex.split(rest)
            x, y, size, weight, slant = map(_num, parts[:5])
            s = parts[5]
            res = self.alphabet.layout(s, size, weight, slant)
            return [([(px + x, py + y) for (px, py) in c], sg) for (c, sg) in res]
        if word == "use":
            # use code [sx sy dx dy]: another glyph of this font, transformed
            a = rest.split()
            code = int(a[0])
            sx, sy, dx, dy = [1.0, 1.0, 0.0, 0.0]
            vals = [sx, sy, dx, dy]
            for k, v in enumerate(a[1:5]):
                vals[k] = _num(v)
            sx, sy, dx, dy = vals
            if code not in self.by_code:
                raise GlyphSourceError("use of undefined glyph %d" % code)
            res = []
            for c, sg in self.raw_contours(code, stack):
                res.append(([(px * sx + dx, py * sy + dy) for (px, py) in c], sg))
            return res
        raise GlyphSourceError("unknown drawing word %r" % word)

    def placed(self, code):
        """Integer contours placed in the advance, and the advance width.

        The sign is centred in its advance and, unless the source keeps its
        height (@keepy), on the baseline, which the font's equal ascent and
        descent make the middle of the text box."""
        g = self.by_code[code]
        contours = self.raw_contours(code)
        if not contours:
            raise GlyphSourceError("%s:%d: glyph %d draws nothing" % (self.path, g.lineno, code))
        xs = [p[0] for c, _ in contours for p in c]
        ys = [p[1] for c, _ in contours for p in c]
        xmin, xmax, ymin, ymax = min(xs), max(xs), min(ys), max(ys)
        sb = g.side_bearing
        width = xmax - xmin
        advance = int(round(width + 2 * sb))
        dx = (advance - width) / 2.0 - xmin
        dy = 0.0 if g.keep_y else -(ymin + ymax) / 2.0
        out = []
        for c, sign in contours:
            pts = []
            for (x, y) in c:
                p = (int(round(x + dx)), int(round(y + dy)))
                if not pts or p != pts[-1]:
                    pts.append(p)
            if len(pts) > 1 and pts[0] == pts[-1]:
                pts.pop()
            if len(pts) < 3 or abs(signed_area(pts)) < 1:
                continue
            # TrueType fills clockwise contours; holes run the other way.
            if (signed_area(pts) < 0) != (sign > 0):
                pts.reverse()
            out.append(pts)
        return out, advance
