#!/usr/bin/env python3
"""Writes the picture fixtures of the image reader tests. Every picture shows the
same pattern, so a test can compute each expected pixel:
  red = x * 50, green = y * 80, blue = (x + y) * 20, alpha = 255 - x * 10 - y * 30
on a 5 x 3 image (palette pictures use the index pattern described below)."""
import struct
import zlib
import os

W, H = 5, 3
HERE = os.path.dirname(os.path.abspath(__file__))


def rgba(x, y):
    return (x * 50, y * 80, (x + y) * 20, 255 - x * 10 - y * 30)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# ---- PNG -------------------------------------------------------------------------
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, bit_depth, color_type, rows, interlace=0, extra=b""):
    """rows(x0, xstep, y) -> bytes of one row (unfiltered) for the pixels x0, x0+xstep..."""
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, interlace)
    raw = b""
    if interlace == 0:
        for y in range(height):
            raw += b"\0" + rows(0, 1, y)
    else:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        for x0, y0, xs, ys in passes:
            if x0 >= width or y0 >= height:
                continue
            for y in range(y0, height, ys):
                raw += b"\0" + rows(x0, xs, y)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def rgba8_rows(x0, xs, y):
    return b"".join(bytes(rgba(x, y)) for x in range(x0, W, xs))


def rgb16_rows(x0, xs, y):
    # High byte carries the value, low byte noise that the reader must drop.
    out = b""
    for x in range(x0, W, xs):
        r, g, b, _ = rgba(x, y)
        out += bytes([r, 0x5A, g, 0xA5, b, 0x33])
    return out


def pack_bits(values, depth):
    out, acc, n = [], 0, 0
    for v in values:
        acc = (acc << depth) | v
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


# Palette picture: index = (x + y) % 4; entry i = (i*60, 255-i*60, i*10), alpha from tRNS
# for entries 0 and 1 (0 and 128), the rest opaque.
def pal_rows(x0, xs, y):
    return pack_bits([(x + y) % 4 for x in range(x0, W, xs)], 2)


palette = b"".join(bytes([i * 60, 255 - i * 60, i * 10]) for i in range(4))

# 1-bit grey: pixel = (x + y) & 1 -> 0 or 255.
def grey1_rows(x0, xs, y):
    return pack_bits([(x + y) & 1 for x in range(x0, W, xs)], 1)


# Grey with alpha: grey = x * 60, alpha = y * 100.
def grey_alpha_rows(x0, xs, y):
    return b"".join(bytes([x * 60, y * 100]) for x in range(x0, W, xs))


write("rgba.png", png(W, H, 8, 6, rgba8_rows))
write("rgba_interlaced.png", png(W, H, 8, 6, rgba8_rows, interlace=1))
write("rgb16.png", png(W, H, 16, 2, rgb16_rows))
write("rgb16_interlaced.png", png(W, H, 16, 2, rgb16_rows, interlace=1))
write("palette.png", png(W, H, 2, 3, pal_rows, extra=chunk(b"PLTE", palette) + chunk(b"tRNS", bytes([0, 128]))))
write("grey1.png", png(W, H, 1, 0, grey1_rows))
write("grey_alpha.png", png(W, H, 8, 4, grey_alpha_rows))


# ---- TGA -------------------------------------------------------------------------
def tga(bpp):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, bpp, 0x28)
    body = b""
    for y in range(H):
        for x in range(W):
            r, g, b, a = rgba(x, y)
            body += bytes([b, g, r, a]) if bpp == 32 else bytes([b, g, r])
    return header + body


write("rgba.tga", tga(32))
write("rgb24.tga", tga(24))


# ---- GIF -------------------------------------------------------------------------
def lzw(indices, m):
    clear, end = 1 << m, (1 << m) + 1
    size = m + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    codes = [(clear, size)]
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        codes.append((table[w], size))
        table[wk] = next_code
        if next_code == (1 << size) and size < 12:
            size += 1
        next_code += 1
        w = (k,)
    codes.append((table[w], size))
    codes.append((end, size))
    acc, n, out = 0, 0, bytearray()
    for code, s in codes:
        acc |= code << n
        n += s
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        out.append(acc)
    blocks = b""
    for i in range(0, len(out), 255):
        part = bytes(out[i:i + 255])
        blocks += bytes([len(part)]) + part
    return bytes([m]) + blocks + b"\0"


# GIF colour table: 8 entries, entry i = (i*30, 255-i*30, i*7).
gif_table = b"".join(bytes([i * 30, 255 - i * 30, i * 7]) for i in range(8))


def gif_index(x, y):
    return (x * 3 + y * 5) % 8


GW, GH = 7, 11  # eleven rows so every interlace pass has rows


def gif_rows_order(interlaced):
    if not interlaced:
        return list(range(GH))
    order = []
    for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        order += list(range(start, GH, step))
    return order


def gif(version, interlaced=False, transparent=None, second_frame=False, comment=True):
    screen = struct.pack("<HHBBB", GW, GH, 0x80 | 2, 0, 0)  # global table of 8 entries
    data = version + screen + gif_table
    if comment:
        data += b"!\xFE" + bytes([5]) + b"hello" + b"\0"
        data += b"!\xFF" + bytes([11]) + b"NETSCAPE2.0" + bytes([3, 1, 0, 0]) + b"\0"
    if transparent is not None:
        data += b"!\xF9" + bytes([4, 1, 10, 0, transparent]) + b"\0"
    desc = struct.pack("<HHHHB", 0, 0, GW, GH, 0x40 if interlaced else 0)
    pixels = [gif_index(x, y) for y in gif_rows_order(interlaced) for x in range(GW)]
    data += b"," + desc + lzw(pixels, 3)
    if second_frame:
        desc2 = struct.pack("<HHHHB", 0, 0, GW, GH, 0)
        data += b"!\xF9" + bytes([4, 0, 10, 0, 0]) + b"\0"
        data += b"," + desc2 + lzw([1] * (GW * GH), 3)
    return data + b";"


write("plain.gif", gif(b"GIF87a", comment=False))
write("interlaced.gif", gif(b"GIF89a", interlaced=True))
write("animated.gif", gif(b"GIF89a", transparent=2, second_frame=True))
# A long run that fills the string table (codes grow to 12 bits, then a clear is needed)
# exercises code-size growth.
run = [((i * 7) ^ (i >> 3)) % 8 for i in range(64 * 40)]
data = (b"GIF89a" + struct.pack("<HHBBB", 64, 40, 0x80 | 2, 0, 0) + gif_table
        + b"," + struct.pack("<HHHHB", 0, 0, 64, 40, 0) + lzw(run, 3) + b";")
write("long.gif", data)


# ---- JPEG ------------------------------------------------------------------------
# Progressive grey JPEGs made of scans that carry no coded data: the decoder reads each
# scan's missing data as zeros (one warning), so every scan costs about ten bytes of
# file but a full pass over the picture's blocks.
def jpeg_marker(code, body):
    return b"\xFF" + bytes([code]) + struct.pack(">H", len(body) + 2) + body


def progressive_jpeg(width, height, scans):
    data = b"\xFF\xD8"
    data += jpeg_marker(0xDB, b"\x00" + bytes([1] * 64))  # quantisation table 0
    data += jpeg_marker(0xC2, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0]))
    # DC table 0 and AC table 0, each one code of length 1: difference 0, end of block.
    table = bytes([1] + [0] * 15) + b"\x00"
    data += jpeg_marker(0xC4, b"\x00" + table + b"\x10" + table)
    data += jpeg_marker(0xDA, bytes([1, 1, 0x00, 0, 0, 0x00]))  # DC scan
    data += jpeg_marker(0xDA, bytes([1, 1, 0x00, 1, 63, 0x00])) * (scans - 1)  # AC scans
    return data + b"\xFF\xD9"


# 2,000 scans over 8192 x 8192 pixels: half a minute of decoding in 20 KB.
write("progressive_8192.jpg", progressive_jpeg(8192, 8192, 2000))
# One pixel past the largest picture the readers accept.
write("progressive_4097.jpg", progressive_jpeg(4096, 4097, 2))
# Small pictures at the scan limit (100) and one scan past it.
write("progressive_100_scans.jpg", progressive_jpeg(64, 48, 100))
write("progressive_101_scans.jpg", progressive_jpeg(64, 48, 101))
