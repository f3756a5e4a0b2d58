#!/usr/bin/env python3
"""Writes the hostile metafiles: small files whose records ask the player for
far more work than their bytes suggest. "make-hostile-metafiles.py DIR" writes
the ones that must end cleanly, refused or drawn within the load's meter (the
files of tests/data/hostile); with --cheap
it writes instead the ones that must load, cheaply (their tests build them
themselves), and with --large costly ones too large to keep, both for
measuring by hand."""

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


# A frame of 8000 pixels at the reference device's 96 dpi: logical units are
# about pixels of the raster a load at the file's own size makes.
PAGE = 211666


def font_record(index, height, face="DejaVu Sans"):
    """EXTCREATEFONTINDIRECTW of a plain font Height logical units high."""
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return rec(82, index, height, 0, 0, 0, 400, 0, 0, tail=name)


def text_record(x, y, text, dx=None):
    """EXTTEXTOUTW of Text at (X, Y), with advances Dx when given."""
    units = text.encode("utf-16-le")
    count = len(units) // 2
    offdx = 76 + len(units) + (-len(units) % 4) if dx is not None else 0
    tail = units + b"\0" * (-len(units) % 4)
    if dx is not None:
        tail += struct.pack("<%di" % count, *dx)
    return rec(84, 0, 0, 0, 0, 1, 0, 0, x, y, count, 76, 0, 0, 0, 0, 0, offdx, tail=tail)


def emf_long_texts(n, chars, y_step=4, y_start=12):
    # Lines of 12-pixel text, each far longer than the raster is wide.
    line = ("The quick brown fox jumps over the lazy dog. " * (chars // 45 + 1))[:chars]
    return emf([font_record(3, -12), rec(37, 3)] +
               [text_record(0, y_start + (y_step * i) % 7990, line) for i in range(n)], frame=PAGE)


def emf_stretched_pixels(n):
    # A 1 x 1 bitmap stretched over the whole picture (81 million reference pixels).
    dib = struct.pack("<3i2H6I", 40, 1, 1, 1, 24, 0, 4, 0, 0, 0, 0) + b"\x00\x80\xff\x00"
    blit = rec(81, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 40, 120, 4, 0, 0x00CC0020, 81000000, 81000000, tail=dib)
    return emf([blit] * n)


def emf_large_texts_outside(n, chars, height=4000):
    # Lines of letters 4000 pixels high, far above the picture: nothing of
    # them can show, yet each was shaped at that size.
    line = ("The quick brown fox jumps over the lazy dog. " * (chars // 45 + 1))[:chars]
    return emf([font_record(3, -height), rec(37, 3)] + [text_record(0, -1000000, line)] * n, frame=PAGE)


def emf_surrogate_pair_advances():
    # A surrogate pair whose two advances, added for its one character, pass
    # the range of a 32-bit integer; then a record cut short, so that the
    # load fails once the text is played.
    return emf([font_record(3, -12), rec(37, 3),
                text_record(10, 10, "a\U0001F600b", [7, 0x7FFFFFF0, 0x7FFFFFF0, 7]),
                text_record(10, 30, "\U0001F600", [-0x7FFFFFF0, -0x7FFFFFF0]),
                struct.pack("<2I", 84, 0x10000)], frame=PAGE)


def emf_face_names(n):
    # Each output in a font of a face name of its own: each name is matched
    # and a font built for it.
    recs = []
    for i in range(n):
        recs += [font_record(3, -12, "Face %05d" % i), rec(37, 3), text_record(0, -100000, "a")]
    return emf(recs, frame=PAGE)


def emf_scattered_characters(n, chars=2000):
    # Lines of distinct characters far outside the picture: each glyph is
    # looked up in the face and the fallback faces and loaded.
    recs = [font_record(3, -12), rec(37, 3)]
    for i in range(n):
        line = "".join(chr(0x100 + (i * chars + k) * 7919 % 0xD700) for k in range(chars))
        recs.append(text_record(0, -100000, line))
    return emf(recs, frame=PAGE)


def emf_wide_pen_dots(n):
    # Dots of a 3-pixel pen, one polyline each, all in one record.
    pts = []
    for i in range(n):
        x, y = (i * 13) % 8000, (i * 7) % 8000
        pts += [x, y, x + 1, y]
    pen = [rec(38, 3, 0, 3, 0, 0x00FF00), rec(37, 3)]
    return emf(pen + [rec(7, 0, 0, 0, 0, n, 2 * n, *([2] * n), *pts)], frame=PAGE)


def emf_text_page(lines, chars=90):
    # A page of 10-pixel text: ordinary, and must load.
    line = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. " * 2)[:chars]
    return emf([font_record(3, -10, "Liberation Serif"), rec(37, 3)] +
               [text_record(40, 40 + 12 * i, line) for i in range(lines)], frame=PAGE // 8)


def emf_labelled_chart(bars):
    # Bars with a label and a value each, and a title: a chart, must load.
    recs = [rec(39, 1, 0, 0x00A06020, 0), rec(37, 1), font_record(3, -11, "Liberation Sans"), rec(37, 3)]
    for i in range(bars):
        x = 40 + 30 * i
        recs.append(rec(43, x, 700 - 5 * (i % 100), x + 20, 700))
        recs.append(text_record(x, 710, "Item %d" % i))
        recs.append(text_record(x, 690 - 5 * (i % 100), "%d.%d" % (i * 7 % 100, i % 10)))
    recs.append(text_record(40, 20, "Quarterly figures of every branch, all regions"))
    return emf(recs, frame=PAGE // 8 * 3)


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
    "emf-six-stretched-pixels.emf": lambda: emf_stretched_pixels(6),
    "emf-surrogate-pair-advances.emf": emf_surrogate_pair_advances,
}

# Costly files too large to keep among the hostile files; their tests build
# smaller ones of the same kind. Written with --large, for measuring by hand.
LARGE = {
    "emf-2000-texts-of-2000-characters.emf": lambda: emf_long_texts(2000, 2000),
    "emf-5000-stretched-pixels.emf": lambda: emf_stretched_pixels(5000),
    "emf-2000-face-names.emf": lambda: emf_face_names(2000),
    "emf-2000-lines-of-scattered-characters.emf": lambda: emf_scattered_characters(2000),
    "emf-50000-wide-pen-dots.emf": lambda: emf_wide_pen_dots(50000),
    "emf-2000-texts-4000-pixels-high-outside.emf": lambda: emf_large_texts_outside(2000, 2000),
}

CHEAP = {
    "emf-one-rectangle-huge-frame.emf": lambda: emf([rec(43, 0, 0, 100, 100)]),
    "wmf-5-full-rectangles.wmf": lambda: wmf_rectangles(5),
    "emf-page-of-text.emf": lambda: emf_text_page(80),
    "emf-labelled-chart.emf": lambda: emf_labelled_chart(40),
}

if __name__ == "__main__":
    kind = CHEAP if "--cheap" in sys.argv else LARGE if "--large" in sys.argv else HOSTILE
    out = Path([a for a in sys.argv[1:] if not a.startswith("--")][0])
    for name, make in kind.items():
        (out / name).write_bytes(make())
