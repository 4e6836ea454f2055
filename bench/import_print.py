#!/usr/bin/env python3
"""Times `lumitool import` + `lumitool print` of generated MIDI files as whole processes.

    bench/import_print.py [LUMITOOL] [RUNS] [NAME ...]

LUMITOOL defaults to build/bench/tools/lumitool (scripts/bench builds it).  For
each file of bench/make_midi.py (or the NAMEs given: melody, fugue, four,
sixteen): one warm-up, then RUNS runs (default 5) of the import followed by
the print, each a fresh process; prints the median and the range of the wall
time of the pair, and the pages printed.  When Debian's musescore3 is
installed, each run is followed by `mscore3 -o OUT.pdf IN.mid` on the same
file (a staff-notation program, as a yardstick for reading a MIDI file and
printing it), and the ratio of the two, run by run, is printed as well.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_midi  # noqa: E402


def ms(values):
    return f"median {statistics.median(values) * 1000:7.0f} ms  min {min(values) * 1000:6.0f}  max {max(values) * 1000:6.0f}"


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "tools", "lumitool")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    names = sys.argv[3:] or ["melody", "fugue", "four", "sixteen"]
    mscore = shutil.which("mscore3")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        env["LUMISCORE_HOME"] = os.path.join(tmp, "home")
        os.makedirs(env["LUMISCORE_HOME"])
        sys.argv = [sys.argv[0], tmp]
        make_midi.main()
        for name in names:
            mid = os.path.join(tmp, name + ".mid")
            mjp = os.path.join(tmp, name + ".mjp")
            pdf = os.path.join(tmp, name + ".pdf")
            walls, theirs, ratios = [], [], []
            pages = "?"
            for i in range(runs + 1):
                start = time.monotonic()
                subprocess.run([tool, "import", mid, mjp], env=env, check=True, capture_output=True)
                out = subprocess.run([tool, "print", mjp, pdf], env=env, check=True, capture_output=True, text=True)
                ours = time.monotonic() - start
                pages = out.stdout.strip().split()[-1]
                if mscore:
                    start = time.monotonic()
                    subprocess.run([mscore, "-o", os.path.join(tmp, name + "-mscore.pdf"), mid], env=env,
                                   check=True, capture_output=True)
                    other = time.monotonic() - start
                if i == 0:
                    continue
                walls.append(ours)
                if mscore:
                    theirs.append(other)
                    ratios.append(ours / other)
            print(f"{name:8s} pages {pages:>4s}  import+print {ms(walls)}  PDF {os.path.getsize(pdf) // 1024} KB")
            if mscore:
                print(f"{'':8s}            mscore3      {ms(theirs)}  ours/mscore3 median {statistics.median(ratios):.2f}"
                      f" ({min(ratios):.2f}-{max(ratios):.2f})")


if __name__ == "__main__":
    main()
