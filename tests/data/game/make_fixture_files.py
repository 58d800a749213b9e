#!/usr/bin/env python3
"""Writes the pictures and the song of the fixture game folder (run from its folder)."""
import struct
import zlib


def png(path, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def arrow(x, y):
    return (255, 255, 255, 255) if x <= y and x < 12 and y < 16 else (0, 0, 0, 0)


def hand(x, y):
    return (240, 200, 120, 255) if 4 <= x < 12 and 2 <= y < 14 else (0, 0, 0, 0)


def icon(x, y):
    inside = 3 <= x < 29 and 3 <= y < 29
    return (40, 90, 200, 255) if inside else (0, 0, 0, 0)


def silence(path, seconds=0.1, rate=22050):
    frames = int(rate * seconds)
    data = b"\x00\x00" * frames
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    with open(path, "wb") as out:
        out.write(header + fmt + b"data" + struct.pack("<I", len(data)) + data)


png("data/cursor/pointer.png", 16, 16, arrow)
png("data/cursor/hand.png", 16, 16, hand)
png("data/icon.png", 32, 32, icon)
silence("data/music/fixture_song.wav")
