#!/usr/bin/env python3
"""Times `lumitool import` + `lumitool print` of generated MIDI files as whole processes.

    bench/import_print.py [LUMITOOL] [RUNS]

LUMITOOL defaults to build/bench/tools/lumitool (scripts/bench builds it).  For
each file of bench/make_midi.py: one warm-up, then RUNS runs (default 5) of the
import followed by the print, each a fresh process; prints the median and the
range of the wall time of the pair, and the pages printed.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_midi  # noqa: E402


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "tools", "lumitool")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        env["LUMISCORE_HOME"] = os.path.join(tmp, "home")
        os.makedirs(env["LUMISCORE_HOME"])
        sys.argv = [sys.argv[0], tmp]
        make_midi.main()
        for name in ("melody", "four", "sixteen"):
            mid = os.path.join(tmp, name + ".mid")
            mjp = os.path.join(tmp, name + ".mjp")
            pdf = os.path.join(tmp, name + ".pdf")
            walls = []
            pages = "?"
            for i in range(runs + 1):
                start = time.monotonic()
                subprocess.run([tool, "import", mid, mjp], env=env, check=True, capture_output=True)
                out = subprocess.run([tool, "print", mjp, pdf], env=env, check=True, capture_output=True, text=True)
                if i > 0:
                    walls.append(time.monotonic() - start)
                pages = out.stdout.strip().split()[-1]
            print(f"{name:8s} pages {pages:>4s}  import+print median {statistics.median(walls) * 1000:7.0f} ms"
                  f"  min {min(walls) * 1000:6.0f}  max {max(walls) * 1000:6.0f}  PDF {os.path.getsize(pdf) // 1024} KB")


if __name__ == "__main__":
    main()
