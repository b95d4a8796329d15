#!/usr/bin/python3
"""Regenerates the viewer's PCX fixtures and their expected images.

Needs Debian's netpbm (ppmtopcx, pcxtoppm) and python3-pil; run it with Debian's own
python3 (/usr/bin/python3), from anywhere:

    /usr/bin/python3 tests/data/pcx/make_fixtures.py

Writes, next to this script:
  NAME.pcx   a file made by ppmtopcx, by Pillow, or by the encoder below (for layouts
             neither tool writes);
  NAME.ppm   the expected picture, as pcxtoppm decodes NAME.pcx. Where Pillow reads the
             layout too, its decode is compared with pcxtoppm's and the two must agree
             (the script stops otherwise).
  bad/*.pcx  small crafted files that the viewer must refuse cleanly or show without
             fault, with a .ppm where pcxtoppm reads them.
The tests need neither tool: everything written here is committed.
"""

import io
import os
import random
import struct
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
BAD = os.path.join(HERE, "bad")


# ------------------------------------------------------------------ source pictures

def palette_of(n, rnd):
    """n distinct colours."""
    seen = set()
    while len(seen) < n:
        seen.add((rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    return sorted(seen)


def picture(width, height, colours, seed):
    """Bands of one colour (long runs, also across line ends) and noise (single bytes,
    many of them 192 or more, which the encoder must escape), in the given colours."""
    rnd = random.Random(seed)
    pixels = []
    for y in range(height):
        for x in range(width):
            if (y // 2) % 3 == 0:
                pixels.append(colours[(y // 2) % len(colours)])
            elif x < width // 3:
                pixels.append(colours[(x * 7 + y) % len(colours)])
            else:
                pixels.append(colours[rnd.randrange(len(colours))])
    # Every colour at least once, so that the palette is what was asked for.
    for i, c in enumerate(colours[: width * height]):
        pixels[i * 3 % (width * height)] = c
    return width, height, pixels


def ppm_bytes(pic):
    width, height, pixels = pic
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(v for p in pixels for v in p)


def pil_image(pic):
    width, height, pixels = pic
    return Image.frombytes("RGB", (width, height), bytes(v for p in pixels for v in p))


# ------------------------------------------------------------------ our own encoder

def header(bits, planes, width, height, bytes_per_line, colormap=b"\0" * 48, version=5,
           encoding=1, x_min=0, y_min=0):
    h = struct.pack("<BBBBhhhhHH", 10, version, encoding, bits, x_min, y_min,
                    x_min + width - 1, y_min + height - 1, 75, 75)
    h += colormap + b"\0" + struct.pack("<BHHHH", planes, bytes_per_line, 1, 0, 0)
    h += b"\0" * (128 - len(h))
    assert len(h) == 128
    return h


def encode_runs(data):
    out = bytearray()
    i = 0
    while i < len(data):
        n = 1
        while i + n < len(data) and n < 63 and data[i + n] == data[i]:
            n += 1
        if n > 1 or data[i] >= 0xC0:
            out.append(0xC0 | n)
        out.append(data[i])
        i += n
    return bytes(out)


def planar_lines(indices, width, height, planes, bytes_per_line, padding=0):
    """Scan lines of 1-bit planes; padding fills the bytes beyond the width."""
    out = bytearray()
    for y in range(height):
        for k in range(planes):
            line = bytearray([padding] * bytes_per_line)
            for x in range(bytes_per_line * 8):
                if x < width:
                    bit = (indices[y * width + x] >> k) & 1
                    mask = 0x80 >> (x % 8)
                    line[x // 8] = (line[x // 8] & ~mask) | (mask if bit else 0)
            out += line
    return bytes(out)


# ------------------------------------------------------------------ the tools

def run(args, data):
    r = subprocess.run(args, input=data, capture_output=True)
    if r.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), r.stderr.decode()))
    return r.stdout


def pcxtoppm(pcx):
    """pcxtoppm's decode as binary PPM, or None where it refuses the file."""
    r = subprocess.run(["pcxtoppm"], input=pcx, capture_output=True)
    if r.returncode != 0:
        return None
    return r.stdout


def parse_ppm(data):
    """(width, height, rgb bytes) of a binary PPM with maxval 255."""
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[i + 1:i + 1 + width * height * 3]


def pillow_rgb(pcx):
    """Pillow's decode as (width, height, rgb), or None where it does not read the layout."""
    try:
        im = Image.open(io.BytesIO(pcx))
        im.load()
    except (OSError, SyntaxError, ValueError):
        return None
    return im.size[0], im.size[1], im.convert("RGB").tobytes()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def fixture(name, pcx, where=HERE, must_decode=True, pillow_differs=None, source=None):
    """pillow_differs: why Pillow's decode is expected to differ from pcxtoppm's;
    source: the picture the file was made from, which pcxtoppm must give back."""
    write(os.path.join(where, name + ".pcx"), pcx)
    expected = pcxtoppm(pcx)
    ppm_path = os.path.join(where, name + ".ppm")
    if expected is None:
        if must_decode:
            raise RuntimeError(name + ": pcxtoppm does not read it")
        if os.path.exists(ppm_path):
            os.remove(ppm_path)
        print("%-34s pcxtoppm refuses it" % name)
        return
    write(ppm_path, expected)
    mine = parse_ppm(expected)
    if source is not None and mine != (source[0], source[1], bytes(v for p in source[2] for v in p)):
        raise RuntimeError(name + ": pcxtoppm does not give back the picture it was made from")
    theirs = pillow_rgb(pcx)
    if theirs is None:
        verdict = "Pillow does not read it"
    elif theirs == mine:
        if pillow_differs:
            raise RuntimeError(name + ": Pillow was expected to differ")
        verdict = "Pillow agrees"
    else:
        if must_decode and not pillow_differs:
            raise RuntimeError(name + ": Pillow and pcxtoppm disagree")
        verdict = "Pillow differs: " + (pillow_differs or "")
    print("%-34s %s" % (name, verdict))


def ppmtopcx(pic, *options):
    return run(["ppmtopcx", "-quiet"] + list(options), ppm_bytes(pic))


def from_ppmtopcx(name, pic, *options, **kw):
    """A fixture made by ppmtopcx, which pcxtoppm must read back as it was."""
    fixture(name, ppmtopcx(pic, *options), source=pic, **kw)


def pillow_pcx(image):
    out = io.BytesIO()
    image.save(out, format="PCX")
    return out.getvalue()


# ------------------------------------------------------------------ the fixtures

def good_fixtures():
    rnd = random.Random(7)
    c16, c7, c4, c2 = palette_of(16, rnd), palette_of(7, rnd), palette_of(4, rnd), palette_of(2, rnd)
    c3, c9, c200 = palette_of(3, rnd), palette_of(9, rnd), palette_of(200, rnd)

    # ppmtopcx picks the planes from the number of colours.
    from_ppmtopcx("planes4_37x11", picture(37, 11, c16, 1))
    from_ppmtopcx("planes4_width1", picture(1, 9, c16, 2))
    from_ppmtopcx("planes3_21x6", picture(21, 6, c7, 3))
    from_ppmtopcx("planes2_23x5", picture(23, 5, c4, 4))
    mono_reason = "it draws every 1-bit file black and white; the header's two colours hold"
    from_ppmtopcx("planes1_29x7", picture(29, 7, c2, 5), pillow_differs=mono_reason)
    from_ppmtopcx("planes4_of_3_colours", picture(18, 4, c3, 6), "-planes=4")
    from_ppmtopcx("packed1_15x3", picture(15, 3, c2, 7), "-packed", pillow_differs=mono_reason)
    from_ppmtopcx("packed2_19x5", picture(19, 5, c4, 8), "-packed")
    from_ppmtopcx("packed4_17x5", picture(17, 5, c9, 9), "-packed")
    from_ppmtopcx("indexed8_33x9", picture(33, 9, c200, 10))
    from_ppmtopcx("indexed8_of_7_colours", picture(12, 5, c7, 11), "-8bit")
    from_ppmtopcx("rgb24_13x7", picture(13, 7, c16, 12), "-24bit")
    fixture("rgb24_300_colours", ppmtopcx(picture(25, 14, palette_of(300, rnd), 13)))

    # Pillow writes monochrome (its header map is eight black entries, then eight
    # white), greyscale and palette images as 8 bits with the palette at the end, and
    # RGB as three planes; it pads every plane to an even number of bytes.
    mono = pil_image(picture(13, 5, [(0, 0, 0), (255, 255, 255)], 14)).convert("1")
    fixture("pillow_mono_13x5", pillow_pcx(mono))
    mono200 = pil_image(picture(200, 3, [(0, 0, 0), (255, 255, 255)], 15)).convert("1")
    fixture("pillow_mono_200x3", pillow_pcx(mono200))
    fixture("pillow_grey_11x4", pillow_pcx(pil_image(picture(11, 4, c16, 16)).convert("L")))
    fixture("pillow_palette_37x6",
            pillow_pcx(pil_image(picture(37, 6, c200, 17)).quantize(colors=200)))
    # Pillow misreads its own 3-pixel-wide RGB file, whose header puts the planes 4
    # bytes apart (511 pixels in planes of 512 it reads right).
    fixture("pillow_rgb_3x4", pillow_pcx(pil_image(picture(3, 4, palette_of(12, rnd), 18))),
            pillow_differs="its planes land shifted; pcxtoppm follows bytes_per_line, as the header says")
    fixture("pillow_rgb_511x3", pillow_pcx(pil_image(picture(511, 3, palette_of(500, rnd), 19))))
    fixture("pillow_rgb_8x3", pillow_pcx(pil_image(picture(8, 3, palette_of(20, rnd), 21))))

    # Layouts neither tool writes: 16 colours with padded lines (a width of 200 in
    # 26 bytes a plane, the padding not zero), and red, green, blue and intensity.
    w, h, pixels = picture(200, 3, c16, 20)
    cmap = bytes(v for c in c16 for v in c)
    indices = [c16.index(p) for p in pixels]
    fixture("planes4_padded_200x3",
            header(1, 4, w, h, 26, cmap) + encode_runs(planar_lines(indices, w, h, 4, 26, 0x5A)),
            source=(w, h, pixels),
            pillow_differs="it reads the planes 25 bytes apart; the header gives 26")
    w, h = 9, 4
    body = bytearray()
    for y in range(h):
        for plane in range(4):
            body += bytes((x * 29 + y * 71 + plane * 113) % 256 for x in range(w))
    fixture("rgbi32_9x4", header(8, 4, w, h, w) + encode_runs(bytes(body)))

    # The picture the end-to-end tests show: 160 x 120 in 16 colours, a disc over eight
    # columns of colour, the lower half in the other eight.
    w, h = 160, 120
    rows = []
    for y in range(h):
        for x in range(w):
            if (x - 80) ** 2 + (y - 60) ** 2 < 36 ** 2:
                rows.append(c16[(x // 10 + y // 10) % 4 + 4])
            else:
                rows.append(c16[(x // 20) % 8 + (8 if y >= 60 else 0)])
    from_ppmtopcx("picture_160x120", (w, h, rows))


def bad_fixtures():
    rnd = random.Random(99)
    c16 = palette_of(16, rnd)
    cmap = bytes(v for c in c16 for v in c)
    w, h, pixels = picture(20, 6, c16, 30)
    indices = [c16.index(p) for p in pixels]
    planar = planar_lines(indices, w, h, 4, 3)
    good = header(1, 4, w, h, 3, cmap) + encode_runs(planar)

    def patched(data, offset, fmt, value):
        b = bytearray(data)
        struct.pack_into(fmt, b, offset, value)
        return bytes(b)

    def bad(name, data, refused=False, equivalent=None):
        """refused: the viewer shows nothing of it. equivalent: a file that pcxtoppm reads
        into what the viewer must show, where pcxtoppm reads this one otherwise."""
        path = os.path.join(BAD, name)
        write(path + ".pcx", data)
        reference = None if refused else pcxtoppm(equivalent or data)
        if reference is not None:
            write(path + ".ppm", reference)
        elif os.path.exists(path + ".ppm"):
            os.remove(path + ".ppm")
        print("%-34s %s" % (name, "refused" if refused else
                            "expected from pcxtoppm" if reference else "no reference"))

    bad("zero_width", patched(good, 8, "<h", -1), refused=True)  # x_max below x_min
    bad("negative_height", patched(patched(good, 6, "<h", 10), 10, "<h", 4), refused=True)
    bad("x_max_65535", patched(good, 8, "<H", 65535), refused=True)
    bad("huge_size", header(1, 4, 32767, 32767, 4096, cmap) + encode_runs(planar), refused=True)
    bad("line_length_overflow", header(1, 4, 20, 6, 16384, cmap) + encode_runs(planar), refused=True)
    bad("bytes_per_line_0", patched(good, 66, "<H", 0), refused=True)
    bad("bytes_per_line_short", patched(good, 8, "<h", 24), refused=True)  # 25 pixels, 3 bytes
    bad("unsupported_layout", header(8, 2, 8, 2, 8) + bytes(32), refused=True)
    bad("file_127_bytes", good[:127], refused=True)
    bad("bytes_per_line_odd", good)  # 3 bytes a plane
    bad("width_1", header(1, 4, 1, 3, 1, cmap) + bytes([0x80, 0, 0x80, 0x80, 0, 0x80, 0, 0]) +
        bytes([0xC4, 0x80]))
    # Lines of 8 bytes: runs of 12, 6, 2 and 23 bytes end 3 bytes into a sixth line.
    bad("runs_cross_lines",
        header(1, 4, 16, 5, 2, cmap) + bytes([0xCC, 0x0F, 0xC6, 0xAA, 0x01, 0xF0, 0xD7, 0x33]))
    bad("runs_overrun_last_line", good + bytes([0xFF, 0x77]) * 50)
    bad("marker_last_byte", good[:-40] + bytes([0xC9]))
    bad("header_only", good[:128])
    bad("indexed8_without_palette",
        header(8, 1, 10, 4, 10) + encode_runs(bytes((x * 25 + y) % 256 for y in range(4) for x in range(10))))
    bad("colormap_16_equal", header(1, 4, w, h, 3, bytes([90, 120, 150]) * 16) + encode_runs(planar))
    # pcxtoppm draws an all-black map with a standard palette of its own; the viewer
    # takes the header's colours, all black, as for any other 16-colour file (the
    # equivalent is the picture of index 0 alone, black in either palette).
    bad("colormap_black", header(1, 4, w, h, 3) + encode_runs(planar),
        equivalent=header(1, 4, w, h, 3) + encode_runs(bytes(len(planar))))
    # What the viewer shows of these is what pcxtoppm shows of the same picture as an
    # ordinary run-length file with the viewer's default palette.
    default_palette = bytes([0, 0, 0, 0, 0, 128, 0, 128, 0, 0, 128, 128, 128, 0, 0, 128, 0, 128,
                             128, 128, 0, 128, 128, 128, 192, 192, 192, 0, 0, 255, 0, 255, 0,
                             0, 255, 255, 255, 0, 0, 255, 0, 255, 255, 255, 0, 255, 255, 255])
    bad("raw_encoding", header(1, 4, w, h, 3, cmap, encoding=0) + planar, equivalent=good)
    bad("version3", header(1, 4, w, h, 3, cmap, version=3) + encode_runs(planar),
        equivalent=header(1, 4, w, h, 3, default_palette) + encode_runs(planar))


if __name__ == "__main__":
    os.makedirs(BAD, exist_ok=True)
    good_fixtures()
    bad_fixtures()
