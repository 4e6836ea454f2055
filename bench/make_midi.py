#!/usr/bin/env python3
"""Writes the Standard MIDI Files the import-and-print timings use.

    bench/make_midi.py OUTDIR

melody.mid   one track, 64 quarter notes at 100 BPM (about one printed page)
four.mid     four tracks, five minutes at 120 BPM: eighths, quarters, halves, a bass line
sixteen.mid  sixteen tracks, 20,000 notes in all
fugue.mid    three voices, about 900 notes at 72 BPM: a subject, its answer a fifth up and
             the bass's entry, each voice going on with a countersubject and episodes

Standard library only; the notes follow a fixed pattern so every run gets the same bytes.
"""
import os
import struct
import sys

PPQ = 480


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def track(events):
    """events: (tick, bytes) in any order; returns an MTrk chunk."""
    data = bytearray()
    now = 0
    for tick, msg in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
        data += varlen(tick - now) + msg
        now = tick
    data += varlen(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def conductor(bpm, beats=4):
    tempo = int(60_000_000 / bpm)
    return track([(0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
                  (0, b"\xff\x58\x04" + bytes([beats, 2, 24, 8]))])


def part(channel, program, notes):
    """notes: (start tick, length, pitch)."""
    ev = [(0, bytes([0xC0 | channel, program]))]
    for start, length, pitch in notes:
        ev.append((start, bytes([0x90 | channel, pitch, 80])))
        ev.append((start + length, bytes([0x80 | channel, pitch, 0])))
    return track(ev)


SCALE = [0, 2, 4, 5, 7, 9, 11]


def line(count, step, base, seed):
    notes = []
    for i in range(count):
        degree = (i * 3 + seed) % 7 + 7 * ((i // 7 + seed) % 2)
        pitch = base + 12 * (degree // 7) + SCALE[degree % 7]
        notes.append((i * step, step - step // 8, pitch))
    return notes


# The subject in eighths and quarters (beats of PPQ), as scale degrees from the voice's tonic.
SUBJECT = [(0, 2), (4, 1), (3, 1), (2, 1), (1, 1), (0, 2), (4, 2), (5, 1), (4, 1), (3, 1), (2, 1),
           (1, 2), (0, 4)]
# Against the next entry: a running line of eighths.
COUNTER = [(d % 9, 1) for d in (2, 3, 4, 2, 1, 2, 3, 1, 0, 1, 2, 0, 6, 0, 1, 6, 5, 6, 0, 5, 4, 5, 6, 4)]


def fugue_voice(base, entry, seed, length):
    """One voice: silent until its entry (in eighths), then the subject, the countersubject
    and episodes (the subject's head moved down the scale) until `length` eighths."""
    eighth = PPQ // 2
    notes = []
    at = entry
    shift = 0
    section = 0
    while at < length:
        if section == 0:
            figure = SUBJECT
        elif section % 3 == 1:
            figure = COUNTER
        else:
            # An episode: the head of the subject in sequence, then the subject again.
            figure = [(d + shift, n) for d, n in SUBJECT[:6]] * 2 + [(d - shift, n) for d, n in SUBJECT]
            shift = (shift + seed) % 5
        for degree, eighths in figure:
            if at >= length:
                break
            degree += 7
            pitch = base + 12 * (degree // 7 - 1) + SCALE[degree % 7]
            notes.append((at * eighth, eighths * eighth - eighth // 8, pitch))
            at += eighths
        section += 1
    return notes


def smf(tracks):
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ) + b"".join(tracks)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    files = {
        "melody.mid": smf([conductor(100), part(0, 0, line(64, PPQ, 60, 0))]),
        # 5 minutes at 120 BPM = 600 quarters.
        "four.mid": smf([conductor(120),
                         part(0, 73, line(1200, PPQ // 2, 72, 1)),
                         part(1, 0, line(600, PPQ, 60, 2)),
                         part(2, 48, line(300, PPQ * 2, 55, 3)),
                         part(3, 32, line(600, PPQ, 36, 4))]),
        # 1,250 notes in each of 16 tracks; channel 9 stays a pitched part too.
        "sixteen.mid": smf([conductor(120)] +
                           [part(t, (t * 8) % 128, line(1250, (PPQ // 2, PPQ, PPQ // 4, PPQ)[t % 4],
                                                        36 + (t % 5) * 6, t)) for t in range(16)]),
        # Entries two bars apart (16 eighths a bar of 4/4), the answer a fifth above.
        "fugue.mid": smf([conductor(72),
                          part(0, 19, fugue_voice(67, 16, 1, 16 * 26)),
                          part(1, 19, fugue_voice(60, 0, 2, 16 * 26)),
                          part(2, 19, fugue_voice(48, 32, 3, 16 * 26))]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
