#!/usr/bin/env python3
"""Builds platform/gdi/font_data.cpp, the glyphs of w16's stock fonts.

Reads X11 PCF fonts (xfonts-base, xfonts-mplus) and Linux PSF console fonts
(console-setup-linux), maps each font's Unicode glyphs onto the 256 codes of its code
page and writes them as one byte per glyph row (bit 7 = leftmost pixel), or for the
proportional font one 16-bit word per row (bit 15 = leftmost) and an advance width per
code. Codes without a glyph get the glyph of the font's default character, so drawing
never needs a look-up.

    python3 tools/fontgen/fontgen.py --xfonts DIR --consolefonts DIR -o FILE

See README.md beside this file for where the inputs come from.
"""

import argparse
import gzip
import os
import struct
import sys

# ---------------------------------------------------------------- PCF reader

PCF_ACCELERATORS, PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS, PCF_BDF_ACCELERATORS = 2, 4, 8, 32, 256


def reverse_bits(b):
    return int('{:08b}'.format(b)[::-1], 2)


def load_pcf(path, advances=None):
    """Returns (ascent, descent, {codepoint: rows}) with rows as integers whose bit 31 is
    the cell's leftmost pixel. A dict passed as advances gets each code point's advance
    width."""
    d = gzip.open(path).read()
    if d[:4] != b'\x01fcp':
        sys.exit('%s: not a PCF font' % path)
    (count,) = struct.unpack_from('<i', d, 4)
    toc = {}
    for i in range(count):
        kind, fmt, size, offset = struct.unpack_from('<4i', d, 8 + 16 * i)
        toc[kind] = offset

    def table(kind):
        offset = toc[kind]
        (fmt,) = struct.unpack_from('<i', d, offset)
        return fmt, offset + 4, ('>' if fmt & 4 else '<')

    fmt, p, e = table(PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in toc else PCF_ACCELERATORS)
    ascent, descent = struct.unpack_from(e + '2i', d, p + 8)

    fmt, p, e = table(PCF_METRICS)
    metrics = []
    if fmt & 0x100:  # compressed: five unsigned bytes biased by 0x80
        (n,) = struct.unpack_from(e + 'h', d, p)
        p += 2
        for _ in range(n):
            metrics.append(tuple(b - 0x80 for b in d[p:p + 5]))
            p += 5
    else:
        (n,) = struct.unpack_from(e + 'i', d, p)
        p += 4
        for _ in range(n):
            metrics.append(struct.unpack_from(e + '5h', d, p))
            p += 12

    fmt, p, e = table(PCF_BITMAPS)
    (n,) = struct.unpack_from(e + 'i', d, p)
    p += 4
    offsets = struct.unpack_from(e + '%di' % n, d, p)
    p += 4 * n
    sizes = struct.unpack_from(e + '4i', d, p)
    p += 16
    pad = 1 << (fmt & 3)
    unit = 1 << ((fmt >> 4) & 3)
    msb_byte, msb_bit = bool(fmt & 4), bool(fmt & 8)
    bits = bytearray(d[p:p + sizes[fmt & 3]])
    if msb_byte != msb_bit and unit > 1:
        for i in range(0, len(bits), unit):
            bits[i:i + unit] = bits[i:i + unit][::-1]
    if not msb_bit:
        bits = bytearray(reverse_bits(b) for b in bits)

    def glyph(index):
        lsb, rsb, _, gascent, gdescent = metrics[index][:5]
        w = rsb - lsb
        stride = ((w + 7) // 8 + pad - 1) // pad * pad
        rows = [0] * (ascent + descent)
        for r in range(gascent + gdescent):
            y = ascent - gascent + r
            if not 0 <= y < len(rows):
                continue
            start = offsets[index] + r * stride
            line = int.from_bytes(bits[start:start + stride], 'big')
            for x in range(w):
                if line >> (stride * 8 - 1 - x) & 1 and 0 <= lsb + x < 32:
                    rows[y] |= 1 << (31 - lsb - x)
        return rows

    fmt, p, e = table(PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, _ = struct.unpack_from(e + '5h', d, p)
    p += 10
    span = max2 - min2 + 1
    indices = struct.unpack_from(e + '%dH' % (span * (max1 - min1 + 1)), d, p)
    glyphs = {}
    for i, index in enumerate(indices):
        if index != 0xFFFF:
            glyphs[(min1 + i // span) * 256 + min2 + i % span] = index
    glyphs = {cp: i for cp, i in glyphs.items() if cp < 0x10000}
    if advances is not None:
        for cp, i in glyphs.items():
            if metrics[i][0] < 0:
                sys.exit('%s: U+%04X starts left of its origin' % (path, cp))
            advances[cp] = metrics[i][2]
    return ascent, descent, {cp: glyph(i) for cp, i in glyphs.items()}


# ---------------------------------------------------------------- PSF reader

def load_psf(path):
    """Returns (width, height, {codepoint: rows}), rows as in load_pcf."""
    d = gzip.open(path).read()
    if d[:2] == b'\x36\x04':
        mode, height = d[2], d[3]
        n, width, start, size = (512 if mode & 1 else 256), 8, 4, height
        has_table = bool(mode & 6)
    else:
        magic, _, start, flags, n, size, height, width = struct.unpack_from('<8I', d, 0)
        if magic != 0x864AB572:
            sys.exit('%s: not a PSF font' % path)
        has_table = bool(flags & 1)
    if not has_table:
        sys.exit('%s: PSF font without a Unicode table' % path)
    row_bytes = (width + 7) // 8

    def glyph(i):
        g = d[start + i * size:start + (i + 1) * size]
        rows = []
        for r in range(height):
            line = int.from_bytes(g[r * row_bytes:(r + 1) * row_bytes], 'big')
            rows.append((line << (32 - 8 * row_bytes)) & 0xFFFFFFFF)
        return rows

    glyphs = {}
    p = start + n * size
    if d[:2] == b'\x36\x04':
        for i in range(n):
            while True:
                (u,) = struct.unpack_from('<H', d, p)
                p += 2
                if u == 0xFFFF:
                    break
                if u != 0xFFFE:
                    glyphs.setdefault(u, i)
    else:
        i, sequence = 0, False
        while i < n and p < len(d):
            b = d[p]
            if b == 0xFF:
                i, sequence, p = i + 1, False, p + 1
                continue
            if b == 0xFE:
                sequence, p = True, p + 1
                continue
            length = 1 if b < 0x80 else 2 if b >> 5 == 6 else 3 if b >> 4 == 14 else 4
            cp = ord(d[p:p + length].decode('utf-8'))
            p += length
            if not sequence:  # a combining sequence is not a single code point
                glyphs.setdefault(cp, i)
    return width, height, {cp: glyph(i) for cp, i in glyphs.items()}


# ---------------------------------------------------------------- code pages

CP437_LOW = ' \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c' \
            '\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc'


def code_page(name):
    """The Unicode code point of each of the 256 codes, None where the code has none."""
    table = []
    for code in range(256):
        if name == 'cp437':
            if code < 0x20:
                table.append(ord(CP437_LOW[code]))
            elif code == 0x7F:
                table.append(0x2302)
            else:
                table.append(ord(bytes([code]).decode('cp437')))
        else:
            try:
                table.append(ord(bytes([code]).decode('cp1252')) if code >= 0x20 and code != 0x7F else None)
            except UnicodeDecodeError:
                table.append(None)
    return table


# ---------------------------------------------------------------- the fonts

FONTS = [
    # C++ name, stock id, source kind, file, code page, charset, first, last, default, weight
    ('oem_fixed', 10, 'pcf', '8x13.pcf.gz', 'cp437', 255, 0x00, 0xFF, 0x3F, 400),
    ('ansi_fixed', 11, 'pcf', '7x14.pcf.gz', 'cp1252', 0, 0x20, 0xFF, 0x3F, 400),
    ('system_fixed', 16, 'psf', 'Uni2-Terminus16.psf.gz', 'cp1252', 0, 0x20, 0xFF, 0x3F, 400),
    # Proportional: M+ "sys" bold, drawn for window titles and menus. Its 12 rows get one
    # blank row on top, so text rows are 13 high like the fixed fonts beside it.
    ('system', 13, 'pcf-proportional', 'mplus_s10b.pcf.gz', 'cp1252', 0, 0x20, 0xFF, 0x3F, 700),
]

# A Latin-9 companion file whose glyphs fill in what its Latin-1 font lacks (the euro
# sign, S and Z with caron, the OE ligature, Y with diaeresis); its file is indexed by
# ISO 8859-15 code, not by Unicode.
LATIN9_COMPANION = {'system': 'mplus_s10b-euro.pcf.gz'}

# Rows added above the glyphs of a font, to bring its height to that of its neighbours.
TOP_PADDING = {'system': 1}
MAX_PROPORTIONAL_WIDTH = 16  # a row of a proportional glyph is one 16-bit word


def build(entry, xfonts, consolefonts):
    name, stock_id, kind, filename, page, charset, first, last, default, weight = entry
    advances = {} if kind == 'pcf-proportional' else None
    if kind.startswith('pcf'):
        path = os.path.join(xfonts, filename)
        ascent, descent, glyphs = load_pcf(path, advances)
        if name in LATIN9_COMPANION:
            extra_advances = {} if advances is not None else None
            _, _, extra = load_pcf(os.path.join(xfonts, LATIN9_COMPANION[name]), extra_advances)
            for code in range(0xA0, 0x100):
                cp = ord(bytes([code]).decode('iso8859_15'))
                if cp != code and code in extra and cp not in glyphs:
                    glyphs[cp] = extra[code]
                    if advances is not None:
                        advances[cp] = extra_advances[code]
        pad = TOP_PADDING.get(name, 0)
        if pad:
            glyphs = {cp: [0] * pad + rows for cp, rows in glyphs.items()}
            ascent += pad
        height = ascent + descent
        width = None
    else:
        path = os.path.join(consolefonts, filename)
        width, height, glyphs = load_psf(path)
        ascent = None
    rows_e = glyphs[ord('E')]
    if ascent is None:  # a console font has no baseline of its own: take it from 'E'
        ascent = max(r for r in range(height) if rows_e[r]) + 1
        descent = height - ascent
    if width is None and advances is None:
        width = int(filename.split('x')[0])
    cell_limit = MAX_PROPORTIONAL_WIDTH if advances is not None else 8
    cap_top = min(r for r in range(height) if rows_e[r])
    table = code_page(page)
    missing = []
    cells = []
    widths = []
    for code in range(256):
        cp = table[code]
        if code == 0 and page == 'cp437':
            cp = 0x20  # code 0 is a blank cell on the PC
        if not (first <= code <= last and cp is not None and cp in glyphs):
            if first <= code <= last:
                missing.append(code)
            cp = default
        rows = glyphs[cp]
        advance = advances[cp] if advances is not None else width
        if advance == 0 and cp == 0xA0:  # M+ gives its no-break space no width
            advance = advances[0x20]
        if advance > cell_limit or any(r & ((1 << (32 - cell_limit)) - 1) for r in rows):
            sys.exit('%s: U+%04X is wider than %d pixels' % (filename, cp, cell_limit))
        cells.append([r >> (32 - cell_limit) for r in rows])
        widths.append(advance)
    in_range = widths[first:last + 1]
    return {
        'name': name, 'id': stock_id, 'height': height, 'ascent': ascent,
        'descent': descent, 'internal_leading': cap_top, 'weight': weight, 'charset': charset,
        'first': first, 'last': last, 'default': default, 'cells': cells, 'missing': missing,
        'source': filename, 'proportional': advances is not None, 'widths': widths,
        # A proportional font's average width is that of its 'X', as its font file says.
        'width': widths[ord('X')], 'max_width': max(in_range),
    }


def emit(fonts, out):
    lines = [
        '// Generated by tools/fontgen/fontgen.py from the public-domain misc-fixed fonts of',
        '// xfonts-base, the Terminus Font (SIL Open Font License 1.1) of console-setup-linux',
        '// and the M+ bitmap fonts (free licence) of xfonts-mplus; see tools/fontgen/README.md.',
        '// Do not edit: run the generator again.',
        '#include "gdi/font.h"',
        '',
        'namespace w16::fonts {',
        '',
        'namespace {',
    ]
    for f in fonts:
        lines.append('')
        lines.append('// %s: %s x %d; codes shown by the default character: %s' % (
            f['source'], 'proportional' if f['proportional'] else str(f['width']), f['height'],
            ' '.join('%02X' % c for c in f['missing']) or 'none'))
        if f['proportional']:
            lines.append('const uint16_t %s_rows[256 * %d] = {' % (f['name'], f['height']))
            for code, rows in enumerate(f['cells']):
                lines.append('    ' + ', '.join('0x%04X' % r for r in rows) + ',  // %02X' % code)
            lines.append('};')
            lines.append('const uint8_t %s_advances[256] = {' % f['name'])
            for row in range(0, 256, 16):
                lines.append('    ' + ', '.join('%2d' % w for w in f['widths'][row:row + 16]) +
                             ',  // %02X' % row)
            lines.append('};')
        else:
            lines.append('const uint8_t %s_rows[256 * %d] = {' % (f['name'], f['height']))
            for code, rows in enumerate(f['cells']):
                lines.append('    ' + ', '.join('0x%02X' % r for r in rows) + ',  // %02X' % code)
            lines.append('};')
    lines.append('')
    lines.append('}  // namespace')
    for f in fonts:
        lines.append('')
        lines.append('extern const Font %s{' % f['name'])
        lines.append('    .id = %d,' % f['id'])
        for key in ('width', 'height', 'ascent', 'descent', 'internal_leading'):
            lines.append('    .%s = %d,' % (key, f[key]))
        lines.append('    .external_leading = 0,')
        lines.append('    .max_width = %d,' % f['max_width'])
        lines.append('    .weight = %d,' % f['weight'])
        lines.append('    .charset = %d,' % f['charset'])
        lines.append('    .first_char = 0x%02X,' % f['first'])
        lines.append('    .last_char = 0x%02X,' % f['last'])
        lines.append('    .default_char = 0x%02X,' % f['default'])
        if f['proportional']:
            lines.append('    .wide_rows = %s_rows,' % f['name'])
            lines.append('    .advances = %s_advances,' % f['name'])
        else:
            lines.append('    .rows = %s_rows,' % f['name'])
        lines.append('};')
    lines.append('')
    lines.append('}  // namespace w16::fonts')
    out.write('\n'.join(lines) + '\n')


# ---------------------------------------------------------------- reference pictures

def render(font, label):
    """The rows of label drawn in font from its own glyph data, '#' for ink and '.' for
    paper. As in a menu, '&' underlines the next character ('&&' is an '&'), on the row
    below the baseline."""
    text, underline = [], None
    i = 0
    while i < len(label):
        if label[i] == '&' and i + 1 < len(label):
            i += 1
            if label[i] != '&' and underline is None:
                underline = len(text)
        text.append(label[i].encode('cp1252')[0])
        i += 1
    rows = []
    for r in range(font['height']):
        line = ''
        for code in text:
            bits = font['cells'][code][r]
            line += ''.join('#' if bits >> (MAX_PROPORTIONAL_WIDTH - 1 - x) & 1 else '.'
                            for x in range(font['widths'][code]))
        rows.append(line)
    if underline is not None:
        x = sum(font['widths'][c] for c in text[:underline])
        w = font['widths'][text[underline]]
        r = min(font['ascent'] + 1, font['height'] - 1)
        rows[r] = rows[r][:x] + '#' * w + rows[r][x + w:]
    return rows


def write_reference(font, labels, out):
    lines = ['# Made by tools/fontgen/fontgen.py --reference from the %s font\'s source;' % font['name'],
             '# each label, then its rows: # ink, . paper. Do not edit: run the generator again.']
    for label in labels:
        lines.append('label ' + label)
        lines.extend(render(font, label))
    out.write('\n'.join(lines) + '\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--xfonts', required=True, help='directory of the misc-fixed and M+ .pcf.gz files')
    ap.add_argument('--consolefonts', help='directory of the .psf.gz console fonts')
    ap.add_argument('-o', '--output')
    ap.add_argument('--reference', metavar='FILE',
                    help='instead, write how the System font draws each --label to FILE')
    ap.add_argument('--label', action='append', default=[], help='a label for --reference')
    args = ap.parse_args()
    if args.reference:
        system = build(next(e for e in FONTS if e[0] == 'system'), args.xfonts, None)
        with open(args.reference, 'w') as out:
            write_reference(system, args.label, out)
        return
    if not args.consolefonts or not args.output:
        ap.error('--consolefonts and -o are needed to write the font data')
    fonts = [build(entry, args.xfonts, args.consolefonts) for entry in FONTS]
    with open(args.output, 'w') as out:
        emit(fonts, out)
    for f in fonts:
        print('%-13s %2d (max %2d) x %2d ascent %2d  %d codes without a glyph' % (
            f['name'], f['width'], f['max_width'], f['height'], f['ascent'], len(f['missing'])))


if __name__ == '__main__':
    main()
