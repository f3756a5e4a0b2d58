#!/usr/bin/env python3
"""Writes the hostile metafiles: small files whose records ask the player for
far more work than their bytes suggest. "make-hostile-metafiles.py DIR" writes
the ones that must fail cleanly (the files of tests/data/hostile); with --cheap
it writes instead the ones that must load, cheaply (their tests build them
themselves), for measuring by hand."""

import struct
import sys
from pathlib import Path

FULL = 0x7FFFFFFF  # a frame of 2^31 - 1 hundredths of a millimetre


def emf(records, frame=FULL):
    """An enhanced metafile on a 96 dpi reference device."""
    body = b"".join(records) + struct.pack("<5I", 14, 20, 0, 16, 20)
    header = struct.pack("<2I4i4i2I2I2H3I4i", 1, 88, 0, 0, 0, 0, 0, 0, frame, frame, 0x464D4520, 0x10000,
                         88 + len(body), len(records) + 2, 16, 0, 0, 0, 0, 960, 960, 254, 254)
    return header + body


def rec(kind, *fields, tail=b""):
    data = b"".join(struct.pack("<i" if f < 0 else "<I", f) for f in fields) + tail
    data += b"\0" * (-len(data) % 4)
    return struct.pack("<2I", kind, 8 + len(data)) + data


def wmf(records, box=32000, inch=96):
    """A placeable standard metafile whose box is box x box units."""
    words = [0xCDD7, 0x9AC6, 0, 0, 0, box, box, inch, 0, 0]
    checksum = 0
    for w in words:
        checksum ^= w
    placeable = struct.pack("<10HH", *words, checksum)
    body = b"".join(records) + struct.pack("<IH", 3, 0)
    header = struct.pack("<3HIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 8, 0, 0)
    return placeable + header + body


def wrec(function, *params):
    return struct.pack("<IH", 3 + len(params), function) + b"".join(struct.pack("<h", p) for p in params)


# Objects every file starts with: a red solid brush and a one-pixel pen, selected.
EMF_OBJECTS = [rec(39, 1, 0, 0x0000FF, 0), rec(37, 1), rec(38, 2, 0, 0, 0, 0), rec(37, 2)]


def emf_ellipses(n):
    # Each covers the whole picture (the frame is about 81 million reference pixels).
    return emf(EMF_OBJECTS + [rec(42, i - (1 << 25), -(1 << 25), 1 << 27, 1 << 27) for i in range(n)])


def emf_wide_pen_lines(n):
    # A pen 2000 device pixels wide, lines across the whole picture.
    pen = [rec(38, 3, 0, 1 << 28, 0, 0x00FF00), rec(37, 3)]
    return emf(pen + [rec(4, 0, 0, 0, 0, 2, 0, 1000 * i, 1 << 30, 1000 * i + 7) for i in range(n)])


def emf_dashed_lines(n):
    pen = [rec(38, 3, 1, 0, 0, 0x0000FF), rec(37, 3)]  # PS_DASH
    return emf(pen + [rec(4, 0, 0, 0, 0, 2, 0, i * 2700, FULL, i * 2700 + 3) for i in range(n)])


def emf_zigzag_polygon(points):
    # Spikes from the top to the bottom: every edge crosses every row.
    pts = []
    for i in range(points):
        pts += [i * (FULL // points), 0 if i % 2 else FULL]
    return emf(EMF_OBJECTS + [rec(3, 0, 0, 0, 0, points, *pts)])


def emf_rotated_text(n):
    face = "DejaVu Sans".encode("utf-16-le").ljust(64, b"\0")
    # EXTCREATEFONTINDIRECTW: 4000 pixels high on the 8000-pixel raster, turned 30 degrees.
    font = rec(82, 3, -40600000, 0, 300, 300, 400, 0, 0, tail=face)
    text = "WWWWWWWWWWWWWWWW".encode("utf-16-le")
    out = rec(84, 0, 0, 0, 0, 1, 0, 0, 1 << 24, 1 << 26, len(text) // 2, 76, 0, 0, 0, 0, 0, 0, tail=text)
    return emf([font, rec(37, 3)] + [out] * n)


def wmf_rectangles(n):
    brush = [wrec(0x02FC, 0, 0x00FF, 0, 0), wrec(0x012D, 0)]
    return wmf(brush + [wrec(0x041B, 32000, 32000, 0, 0)] * n)


HOSTILE = {
    "wmf-5000-full-rectangles.wmf": lambda: wmf_rectangles(5000),
    "emf-3000-ellipses.emf": lambda: emf_ellipses(3000),
    "emf-wide-pen-lines.emf": lambda: emf_wide_pen_lines(3000),
    "emf-dashed-lines.emf": lambda: emf_dashed_lines(10000),
    "emf-zigzag-polygon.emf": lambda: emf_zigzag_polygon(40000),
    "emf-15000-spike-polygon.emf": lambda: emf_zigzag_polygon(15000),
    "emf-rotated-4000-pixel-text.emf": lambda: emf_rotated_text(2000),
}

CHEAP = {
    "emf-one-rectangle-huge-frame.emf": lambda: emf([rec(43, 0, 0, 100, 100)]),
    "wmf-10-full-rectangles.wmf": lambda: wmf_rectangles(10),
    "wmf-100-full-rectangles.wmf": lambda: wmf_rectangles(100),
}

if __name__ == "__main__":
    cheap = "--cheap" in sys.argv
    out = Path([a for a in sys.argv[1:] if not a.startswith("--")][0])
    for name, make in (CHEAP if cheap else HOSTILE).items():
        (out / name).write_bytes(make())
