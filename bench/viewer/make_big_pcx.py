#!/usr/bin/python3
"""Writes a 4096 x 4096 PPM of 16 colours in noise to standard output: ppmtopcx makes
about 10 MB of runs of it (four planes; a quarter of the bytes need a run marker)."""
import random
import sys

SIZE = 4096
rnd = random.Random(4096)
palette = [(i * 17, (i * 53) % 256, (i * 91) % 256) for i in range(16)]
indices = rnd.randbytes(SIZE * SIZE)
out = bytearray(SIZE * SIZE * 3)
for channel in range(3):
    out[channel::3] = indices.translate(bytes(palette[i % 16][channel] for i in range(256)))
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (SIZE, SIZE) + out)
