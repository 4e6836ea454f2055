#!/usr/bin/env python3
"""Checks that two builds draw the main window's page with the same pixels.

    bench/render_compare.py BEFORE_LUMITOOL AFTER_LUMITOOL [SCORE.mjp ...]

The scores: the score reader's corpus (tests/fuzz/corpus), the MIDI files of
bench/make_midi.py imported by BEFORE (a melody, four and sixteen parts), the
edit scripts of tests/data/edit played by BEFORE on a new score, and any
score given.  Each is rendered by both tools (`lumitool render`, display rows
0 and 5) and the PNG files must be byte-identical.  Prints one line a
picture and exits 1 when any differs.
"""
import filecmp
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import make_midi  # noqa: E402


def run(tool, args, env):
    return subprocess.run([tool] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    extra = sys.argv[3:]
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LUMISCORE_HOME=os.path.join(tmp, "home"))
        os.makedirs(env["LUMISCORE_HOME"])
        scores = sorted(glob.glob(os.path.join(ROOT, "tests", "fuzz", "corpus", "*.mjp"))) + extra
        mid = os.path.join(tmp, "mid")
        os.makedirs(mid)
        sys.argv = [sys.argv[0], mid]
        make_midi.main()
        for m in sorted(glob.glob(os.path.join(mid, "*.mid"))):
            out = os.path.join(tmp, os.path.basename(m)[:-4] + ".mjp")
            if run(before, ["import", m, out], env) == 0:
                scores.append(out)
        new = os.path.join(tmp, "new.mjp")
        run(before, ["newscore", new], env)
        for script in sorted(glob.glob(os.path.join(ROOT, "tests", "data", "edit", "*.txt"))):
            out = os.path.join(tmp, "edit_" + os.path.basename(script)[:-4] + ".mjp")
            if run(before, ["edit", new, script, out], env) == 0:
                scores.append(out)
        differ = 0
        for score in scores:
            for row in (0, 5):
                a = os.path.join(tmp, "a.png")
                b = os.path.join(tmp, "b.png")
                for f in (a, b):
                    if os.path.exists(f):
                        os.remove(f)
                ra = run(before, ["render", score, a, "--first-row", str(row)], env)
                rb = run(after, ["render", score, b, "--first-row", str(row)], env)
                same = ra == rb and (ra != 0 or filecmp.cmp(a, b, shallow=False))
                differ += not same
                print(f"{'same' if same else 'DIFFERS'}  row {row}  {os.path.basename(score)}")
        print(f"{len(scores)} scores, {differ} pictures differ")
        return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
