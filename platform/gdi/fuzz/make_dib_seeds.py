#!/usr/bin/env python3
# Writes the dib_fuzz seed corpus: packed DIBs of every depth and layout the drawing
# layer takes, and copies whose headers lie (too few rows for the size claimed, more
# colours than the depth holds, masks nobody uses). Run by hand when the seeds need
# remaking: python3 make_dib_seeds.py dib_corpus
import os
import struct
import sys


def dib(width, height, bits, table=None, compression=0, masks=None, clr_used=None, size=40, rows=None, cut=0):
    header = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, 0, 2835, 2835,
                         len(table) if clr_used is None and table else (clr_used or 0), 0)
    header += b"\0" * (size - 40)
    extra = b""
    if masks:
        extra = struct.pack("<III", *masks)
        if size > 40:
            header = header[:40] + extra + header[52:]
            extra = b""
    colours = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 0) for c in (table or []))
    stride = (bits * width + 31) // 32 * 4
    if rows is None:
        rows = bytes((x * 7 + y * 13) & 0xFF for y in range(abs(height)) for x in range(stride))
    block = header + extra + colours + rows
    return block[: len(block) - cut] if cut else block


def main(out):
    os.makedirs(out, exist_ok=True)
    grey16 = [i * 0x111111 for i in range(16)]
    seeds = {
        "mono": dib(9, 5, 1, [0x000000, 0xFFFFFF]),
        "mono_top_down": dib(9, -5, 1, [0xFF0000, 0x00FF00]),
        "four_bit": dib(7, 5, 4, grey16),
        "four_bit_few_colours": dib(7, 5, 4, grey16[:3]),
        "eight_bit": dib(5, 3, 8, [i * 0x010101 for i in range(256)]),
        "rgb555": dib(5, 4, 16),
        "rgb565": dib(5, 4, 16, compression=3, masks=(0xF800, 0x07E0, 0x001F)),
        "rgb565_v4": dib(5, 4, 16, compression=3, masks=(0xF800, 0x07E0, 0x001F), size=108),
        "bgr24": dib(3, 3, 24),
        "bgrx32_top_down": dib(4, -2, 32),
        "liar_short_rows": dib(9, 5, 24, cut=7),
        "liar_colours": dib(7, 5, 4, grey16, clr_used=17),
        "liar_masks": dib(5, 4, 16, compression=3, masks=(0xF00, 0xF0, 0xF)),
        "liar_huge": dib(30000, 30000, 32, rows=b"\0" * 64),
        "liar_run_length": dib(4, 4, 8, [0, 0xFFFFFF], compression=1),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "dib_corpus")
