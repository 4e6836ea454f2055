#!/usr/bin/env python3
"""Checks that two builds of lumitool write the same files from the same inputs.

    bench/output_compare.py BEFORE_LUMITOOL AFTER_LUMITOOL [RANDOM_MIDI_FILES] [--pages]

The inputs: the MIDI files of tests/fuzz/corpus_smf, those of bench/make_midi.py
and RANDOM_MIDI_FILES (default 300) generated from a fixed seed: random
formats, divisions, tempos, metres, keys, programs, running status, texts,
chords and overlapping notes.  Each is imported by both tools; the printed
report and the score file must be byte-identical.  Every imported score and
every score of tests/fuzz/corpus is then printed, resaved and exported as
MIDI by both: the resaved and exported files must be byte-identical, and so
must the PDF files but for their creation date (both run with a fixed
QT_HASH_SEED: Qt's PDF writer orders its fonts by a hash, which would
otherwise differ between two runs of the same build).  With --pages a PDF
that differs is also rendered with pdftoppm, page by page.  Prints one line
for each difference and a summary; exits 1 when anything differs.
"""
import concurrent.futures
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import make_midi  # noqa: E402


def random_midi(rng):
    """A Standard MIDI File that an import meets in the wild, more or less."""
    ppq = rng.choice([96, 120, 192, 240, 384, 480, 960])
    tracks = []
    conductor = [(0, b"\xff\x51\x03" + int(60_000_000 / rng.randint(30, 220)).to_bytes(3, "big"))]
    if rng.random() < 0.8:
        conductor.append((0, b"\xff\x58\x04" + bytes([rng.choice([2, 3, 4, 6, 5, 7]), rng.choice([1, 2, 3]), 24, 8])))
    if rng.random() < 0.6:
        conductor.append((0, b"\xff\x59\x02" + bytes([rng.randint(-7, 7) & 0xFF, rng.randint(0, 1)])))
    if rng.random() < 0.3:
        at = rng.randint(1, 40) * ppq
        conductor.append((at, b"\xff\x51\x03" + int(60_000_000 / rng.randint(40, 200)).to_bytes(3, "big")))
    fmt = 0 if rng.random() < 0.15 else 1
    count = 1 if fmt == 0 else rng.randint(1, 6)
    steps = [ppq // 4, ppq // 2, ppq, ppq * 2, ppq * 3 // 2, ppq // 3, ppq * 4]
    for t in range(count):
        channel = 9 if rng.random() < 0.1 else t % 16
        ev = list(conductor) if (fmt == 0 or t == 0) else []
        if rng.random() < 0.5:
            name = rng.choice([b"Piano", b"\xb9\xc5\xb9\xdd", b"Voice " + bytes([48 + t])])
            ev.append((0, b"\xff\x03" + bytes([len(name)]) + name))
        ev.append((0, bytes([0xC0 | channel, rng.randint(0, 127)])))
        at = rng.choice([0, 0, 0, ppq // 2, ppq * 4])
        base = rng.randint(36, 80)
        for _ in range(rng.randint(0, 260)):
            step = rng.choice(steps)
            length = max(1, step - rng.choice([0, 0, step // 8, step // 2]) + rng.choice([0, 0, 0, ppq // 3]))
            pitches = [base + rng.randint(-12, 14)]
            if rng.random() < 0.15:
                pitches.append(pitches[0] + rng.choice([3, 4, 7]))
            if rng.random() > 0.1:
                for p in pitches:
                    p = max(0, min(127, p))
                    ev.append((at, bytes([0x90 | channel, p, rng.randint(1, 127)])))
                    off = bytes([0x80 | channel, p, 0]) if rng.random() < 0.7 else bytes([0x90 | channel, p, 0])
                    ev.append((at + length, off))
            if rng.random() < 0.03:
                ev.append((at, bytes([0xB0 | channel, 7, rng.randint(0, 127)])))
            at += step
        chunk = bytearray()
        now = 0
        status = None
        for tick, msg in sorted(ev, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
            chunk += make_midi.varlen(tick - now)
            # Running status for a part of the channel messages.
            if msg[0] < 0xF0 and msg[0] == status and rng.random() < 0.5:
                chunk += msg[1:]
            else:
                chunk += msg
            status = msg[0] if msg[0] < 0xF0 else None
            now = tick
        chunk += make_midi.varlen(0) + b"\xff\x2f\x00"
        tracks.append(b"MTrk" + len(chunk).to_bytes(4, "big") + bytes(chunk))
    return b"MThd" + (6).to_bytes(4, "big") + fmt.to_bytes(2, "big") + len(tracks).to_bytes(2, "big") + \
        ppq.to_bytes(2, "big") + b"".join(tracks)


def run(tool, args, tmp):
    home = tempfile.mkdtemp(dir=tmp)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LUMISCORE_HOME=home, QT_HASH_SEED="0")
    env.pop("DISPLAY", None)
    r = subprocess.run([tool] + args, env=env, capture_output=True, timeout=300)
    shutil.rmtree(home, ignore_errors=True)
    return r.returncode, r.stdout, r.stderr


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def without_date(pdf):
    return None if pdf is None else re.sub(rb"/CreationDate \([^)]*\)", b"", pdf)


def same_pages(a, b, tmp):
    outs = []
    for name, pdf in (("a", a), ("b", b)):
        d = tempfile.mkdtemp(dir=tmp)
        path = os.path.join(d, name + ".pdf")
        with open(path, "wb") as f:
            f.write(pdf)
        subprocess.run(["pdftoppm", "-r", "60", "-png", path, os.path.join(d, "p")], check=True)
        outs.append([read(p) for p in sorted(glob.glob(os.path.join(d, "p*.png")))])
    return outs[0] == outs[1]


def compare_midi(before, after, mid, work, tmp):
    diffs = []
    outs = []
    for tag, tool in (("before", before), ("after", after)):
        mjp = os.path.join(work, tag + ".mjp")
        outs.append((run(tool, ["import", mid, mjp], tmp), read(mjp)))
    if outs[0] != outs[1]:
        diffs.append(f"import {os.path.basename(mid)}")
    return diffs, os.path.join(work, "before.mjp") if outs[0][1] is not None else None


def compare_score(before, after, mjp, label, work, pages, tmp):
    diffs = []
    for verb, ext in (("print", "pdf"), ("resave", "mjp"), ("export", "mid")):
        got = []
        for tag, tool in (("before", before), ("after", after)):
            out = os.path.join(work, f"{verb}-{tag}.{ext}")
            got.append((run(tool, [verb, mjp, out], tmp), read(out)))
        if verb == "print":
            (ra, pa), (rb, pb) = got
            if ra != rb:
                diffs.append(f"print {label}: exit or messages")
            elif without_date(pa) != without_date(pb):
                if pages and pa and pb and same_pages(pa, pb, tmp):
                    diffs.append(f"print {label}: PDF bytes differ, pages the same")
                else:
                    diffs.append(f"print {label}: PDF")
        elif got[0] != got[1]:
            diffs.append(f"{verb} {label}")
    return diffs


def one(before, after, item, pages, tmp):
    kind, path, label = item
    work = tempfile.mkdtemp(dir=tmp)
    diffs = []
    if kind == "mid":
        diffs, mjp = compare_midi(before, after, path, work, tmp)
        if mjp:
            diffs += compare_score(before, after, mjp, label + " (imported)", work, pages, tmp)
    else:
        diffs = compare_score(before, after, path, label, work, pages, tmp)
    shutil.rmtree(work, ignore_errors=True)
    return diffs


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    pages = "--pages" in sys.argv
    if len(args) < 2:
        print(__doc__)
        return 2
    before, after = os.path.abspath(args[0]), os.path.abspath(args[1])
    count = int(args[2]) if len(args) > 2 else 300
    with tempfile.TemporaryDirectory() as tmp:
        gen = os.path.join(tmp, "gen")
        sys.argv = [sys.argv[0], gen]
        make_midi.main()
        rng = random.Random(42)
        for i in range(count):
            with open(os.path.join(gen, f"random{i:03d}.mid"), "wb") as f:
                f.write(random_midi(rng))
        items = [("mid", p, os.path.basename(p)) for p in sorted(glob.glob(os.path.join(ROOT, "tests/fuzz/corpus_smf/*")))]
        items += [("mid", p, os.path.basename(p)) for p in sorted(glob.glob(os.path.join(gen, "*.mid")))]
        items += [("mjp", p, os.path.basename(p)) for p in sorted(glob.glob(os.path.join(ROOT, "tests/fuzz/corpus/*")))]
        diffs = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for d in pool.map(lambda it: one(before, after, it, pages, tmp), items):
                for line in d:
                    print(line, flush=True)
                diffs += d
        print(f"{len(items)} inputs, {len(diffs)} differences")
        return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
