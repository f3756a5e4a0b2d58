#!/usr/bin/env python3
"""Writes faxtables.inc: the run-length code tables of ITU-T T.4 (modified
Huffman terminating, make-up and extended make-up codes) as constexpr data,
and the decoder's lookup tables built from them: every window of the first
bits of the coded data to the run code or two-dimensional mode code it starts
with, so that the decoder takes a whole code in one look.
The code lists below are transcribed once from the standard's tables; the
script checks that each colour's codes form a prefix-free set before writing.

Run: python3 imaging/formats/gen_faxtables.py > imaging/formats/faxtables.inc
"""

WHITE_TERMINATING = """
00110101 000111 0111 1000 1011 1100 1110 1111 10011 10100 00111 01000 001000 000011 110100 110101
101010 101011 0100111 0001100 0001000 0010111 0000011 0000100 0101000 0101011 0010011 0100100
0011000 00000010 00000011 00011010 00011011 00010010 00010011 00010100 00010101 00010110 00010111
00101000 00101001 00101010 00101011 00101100 00101101 00000100 00000101 00001010 00001011 01010010
01010011 01010100 01010101 00100100 00100101 01011000 01011001 01011010 01011011 01001010 01001011
00110010 00110011 00110100
"""
WHITE_MAKEUP = """
11011 10010 010111 0110111 00110110 00110111 01100100 01100101 01101000 01100111 011001100 011001101
011010010 011010011 011010100 011010101 011010110 011010111 011011000 011011001 011011010 011011011
010011000 010011001 010011010 011000 010011011
"""
BLACK_TERMINATING = """
0000110111 010 11 10 011 0011 0010 00011 000101 000100 0000100 0000101 0000111 00000100 00000111
000011000 0000010111 0000011000 0000001000 00001100111 00001101000 00001101100 00000110111
00000101000 00000010111 00000011000 000011001010 000011001011 000011001100 000011001101 000001101000
000001101001 000001101010 000001101011 000011010010 000011010011 000011010100 000011010101
000011010110 000011010111 000001101100 000001101101 000011011010 000011011011 000001010100
000001010101 000001010110 000001010111 000001100100 000001100101 000001010010 000001010011
000000100100 000000110111 000000111000 000000100111 000000101000 000001011000 000001011001
000000101011 000000101100 000001011010 000001100110 000001100111
"""
BLACK_MAKEUP = """
0000001111 000011001000 000011001001 000001011011 000000110011 000000110100 000000110101
0000001101100 0000001101101 0000001001010 0000001001011 0000001001100 0000001001101 0000001110010
0000001110011 0000001110100 0000001110101 0000001110110 0000001110111 0000001010010 0000001010011
0000001010100 0000001010101 0000001011010 0000001011011 0000001100100 0000001100101
"""
EXTENDED_MAKEUP = """
00000001000 00000001100 00000001101 000000010010 000000010011 000000010100 000000010101
000000010110 000000010111 000000011100 000000011101 000000011110 000000011111
"""


def codes(text):
    return text.split()


def table(terminating, makeup):
    rows = []
    t, m, e = codes(terminating), codes(makeup), codes(EXTENDED_MAKEUP)
    assert len(t) == 64 and len(m) == 27 and len(e) == 13
    rows += [(c, run) for run, c in enumerate(t)]
    rows += [(c, 64 * (i + 1)) for i, c in enumerate(m)]
    rows += [(c, 1792 + 64 * i) for i, c in enumerate(e)]
    bits = [c for c, _ in rows]
    for a in bits:
        for b in bits:
            assert a == b or not b.startswith(a), (a, b)
    return rows


# The decoder looks at this many bits for a run code (the longest codes: 12
# bits white, 13 black) and this many for a mode code (the longest: 7).
RUN_WINDOW = {"white": 12, "black": 13}
MODE_WINDOW = 7

# Two-dimensional mode codes of T.4 (4.2.1.3.2) and T.6; the numbers are the
# decoder's TMode values, 0 standing for no mode code (an end of line, or bits
# that are none of these).
MODES = [
    ("0001", 1, "pass"),
    ("001", 2, "horizontal"),
    ("1", 3, "V0"),
    ("011", 4, "VR1"),
    ("000011", 5, "VR2"),
    ("0000011", 6, "VR3"),
    ("010", 7, "VL1"),
    ("000010", 8, "VL2"),
    ("0000010", 9, "VL3"),
    ("0000001", 10, "extension"),
]


def prefix_table(window, codes):
    """Every window of bits to the value of the code it starts with, for
    (code, value) pairs of a prefix-free set; 0 where no code starts."""
    entries = [0] * (1 << window)
    for c, value in codes:
        spare = window - len(c)
        base = int(c, 2) << spare
        for low in range(1 << spare):
            assert entries[base | low] == 0
            entries[base | low] = value
    return entries


def lookup(rows, window):
    """Run codes to length << 12 | run (fill zeros of an end of line and bad
    codes stay 0)."""
    for c, run in rows:
        assert len(c) <= window and len(c) < 16 and run < 4096
    return prefix_table(window, ((c, len(c) << 12 | run) for c, run in rows))


def mode_lookup():
    return prefix_table(MODE_WINDOW, ((c, len(c) << 4 | mode) for c, mode, _ in MODES))


def emit(name, rows):
    print(f"inline constexpr TFaxCode {name}[{len(rows)}] = {{")
    for c, run in rows:
        print(f"    {{{len(c)}, 0x{int(c, 2):04X}, {run}}},")
    print("};")


def emit_values(ctype, name, values, per_line, digits):
    print(f"inline constexpr {ctype} {name}[{len(values)}] = {{")
    for i in range(0, len(values), per_line):
        print("    " + " ".join(f"0x{v:0{digits}X}," for v in values[i : i + per_line]))
    print("};")


white = table(WHITE_TERMINATING, WHITE_MAKEUP)
black = table(BLACK_TERMINATING, BLACK_MAKEUP)
print("// Generated by gen_faxtables.py from the T.4 code lists; do not edit.")
print("// {code length in bits, code bits right-aligned, run length}")
emit("kWhiteCodes", white)
emit("kBlackCodes", black)
print()
print(f"// The first {RUN_WINDOW['white']} (white) or {RUN_WINDOW['black']} (black) bits of the data to the run code")
print("// they start with: code length << 12 | run length; 0 where none starts.")
print(f"inline constexpr int kWhiteWindow = {RUN_WINDOW['white']}, kBlackWindow = {RUN_WINDOW['black']};")
emit_values("uint16_t", "kWhiteRuns", lookup(white, RUN_WINDOW["white"]), 14, 4)
emit_values("uint16_t", "kBlackRuns", lookup(black, RUN_WINDOW["black"]), 14, 4)
print()
print(f"// The first {MODE_WINDOW} bits to the two-dimensional mode code they start with:")
print("// code length << 4 | mode; 0 where none starts. Modes: " + ", ".join(f"{m} {n}" for _, m, n in MODES[:5]) + ",")
print("// " + ", ".join(f"{m} {n}" for _, m, n in MODES[5:]) + ".")
print(f"inline constexpr int kModeWindow = {MODE_WINDOW};")
emit_values("uint8_t", "kModes", mode_lookup(), 16, 2)
