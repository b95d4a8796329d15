#!/usr/bin/python3
"""Writes a PPM of 16 colours in noise to standard output, 4096 x 4096 unless a width
and height are given. ppmtopcx makes four planes of it, with a run marker before about
a quarter of the bytes: some 10 MB of runs at 4096 x 4096."""
import random
import sys

width, height = (int(sys.argv[1]), int(sys.argv[2])) if len(sys.argv) > 2 else (4096, 4096)
rnd = random.Random(4096)
palette = [(i * 17, (i * 53) % 256, (i * 91) % 256) for i in range(16)]
indices = rnd.randbytes(width * height)
out = bytearray(width * height * 3)
for channel in range(3):
    out[channel::3] = indices.translate(bytes(palette[i % 16][channel] for i in range(256)))
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (width, height) + out)
