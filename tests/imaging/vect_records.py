#!/usr/bin/env python3
# Reads a zlib object block of vector records (current version), alone or
# after the header and bitmaps of an RDV stream, from the file named first,
# written from the record table alone, and prints one line per object with the
# fields the test checks. Fails unless every byte is used.
import struct
import sys
import zlib

raw_file = open(sys.argv[1], 'rb').read()
if raw_file[:3] == b'RDV':
    # A whole RDV stream: header, shared-bitmap entries (PNG images, walked
    # chunk by chunk to their IEND), then the object block.
    version = chr(raw_file[3])
    length, scale, n = struct.unpack_from('<idi', raw_file, 4)
    assert length == len(raw_file), 'length field %d, stream %d' % (length, len(raw_file))
    q = 20
    counts = []
    for _ in range(n):
        c = struct.unpack_from('<i', raw_file, q)[0]
        q += 4
        counts.append(c)
        if c > 0:
            assert raw_file[q:q + 8] == b'\x89PNG\r\n\x1a\n', 'not a PNG image'
            q += 8
            while True:
                clen, ctype = struct.unpack_from('>I4s', raw_file, q)
                q += 12 + clen
                if ctype == b'IEND':
                    break
    print('rdv version=%s scale=%g bitmaps=%s' % (version, scale, ','.join(map(str, counts))))
    raw_file = raw_file[q:]
d = zlib.decompress(raw_file)
p = 0


def take(fmt):
    global p
    v = struct.unpack_from('<' + fmt, d, p)
    p += struct.calcsize('<' + fmt)
    return v if len(v) > 1 else v[0]


def raw(n):
    global p
    v = d[p:p + n]
    assert len(v) == n, 'cut short'
    p += n
    return v


def text():
    return raw(take('i')).decode('latin-1')


def font():
    if not take('B'):
        return '-'
    lf = raw(60)
    height = struct.unpack_from('<i', lf, 0)[0]
    return '%s/%d' % (lf[28:].split(b'\0')[0].decode('latin-1'), height)


for _ in range(take('i')):
    handle = take('i')
    x1, y1, x2, y2 = take('4i')
    kind = take('B')
    take('B')                      # aspect ratio
    take('B'); take('d'); take('2i')  # shadow enabled, radius, offsets
    intensity = take('i'); take('3B')
    name = text()
    raw(4)                         # reserved
    pen_color, pen_style, pen_width = take('iBi')
    take('iB')                     # brush
    flags = take('B')
    transparency = take('i')
    take('B'); take('B')           # highlight, font quality
    user = raw(take('i'))
    extra = ''
    if kind == 11:
        take('iBB')
        extra += ' label=%d' % take('B')
    if kind in (1, 11):
        extra += ' shapes=%d,%d,%d,%d' % take('BBii')
    if kind == 4:
        extra += ' arc=%g,%g' % take('dd')
    if kind == 5:
        extra += ' bitmap=%d,%d text=%s' % (take('i'), take('B'), text())
    if kind in (6, 11, 12):
        take('BB')
        extra += ' text=%s font=%s' % (text(), font())
        n = take('i')
        if n > 0:
            pts = [take('dd') for _ in range(n)]
            extra += ' curve=%d,%g angle=%d' % (n, pts[-1][1], take('i'))
    if kind == 10:
        t = text()
        extra += ' text=%r font=%s' % (t, font())
        if take('B'):
            extra += ' formats=' + ','.join(str(take('i')) for _ in t)
        n = take('i')
        recs = [raw(280) for _ in range(n)]
        extra += ' records=' + ','.join(
            '%d/%d' % (struct.unpack_from('<i', r, 0)[0], struct.unpack_from('<i', r, 260)[0]) for r in recs)
        take('BBii')  # fixed format, auto size, line spacing, border colour
        take('BB')
        extra += ' charheight=%d' % take('i')
        if take('B'):
            extra += ' background=%d,%d' % take('iB')
        extra += ' margins=%g,%g,%g,%g fill=%d' % (take('4d') + (take('B'),))
    editable = take('B')
    if kind == 7:
        extra += ' ruler=%d,%d font=%s' % (take('B'), take('B'), font())
    if kind == 8:
        n = take('i')
        pts = [take('ii') for _ in range(n)]
        frame = take('4i')
        extra += ' points=%d last=%d,%d frame=%d,%d,%d,%d closed=%d' % ((n,) + pts[-1] + frame + (take('B'),))
    if kind == 9:
        extra += ' angle=%s font=%s' % (','.join(map(str, take('6i'))), font())
    if kind == 12:
        extra += ' extension=%d' % take('B')
    print('%d kind=%d box=%d,%d,%d,%d name=%s pen=%d,%d,%d flags=%d alpha=%d shadow=%d user=%d edit=%d%s' % (
        handle, kind, x1, y1, x2, y2, name, pen_color, pen_style, pen_width, flags, transparency, intensity,
        len(user), editable, extra))
assert p == len(d), 'left %d bytes' % (len(d) - p)
