#!/usr/bin/env python3
"""Writes icon.png: the 32 x 32 tray and window image (a white "Z" on a blue disc).

Only the standard library is used, so the image can be regenerated anywhere:
    python3 shell/icons/make-icon.py
"""
import os
import struct
import zlib

SIZE = 32
BLUE = (37, 99, 235)


def pixel(x: int, y: int) -> tuple:
    cx = cy = (SIZE - 1) / 2
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if d > SIZE / 2:
        return (0, 0, 0, 0)
    alpha = 255 if d <= SIZE / 2 - 1 else int(255 * (SIZE / 2 - d))
    top = 9 <= y <= 11 and 9 <= x <= 22
    bottom = 20 <= y <= 22 and 9 <= x <= 22
    diagonal = 11 < y < 20 and abs((x - 9) - (20 - y) * 13 / 9) <= 1.6
    if top or bottom or diagonal:
        return (255, 255, 255, alpha)
    return (*BLUE, alpha)


def chunk(kind: bytes, data: bytes) -> bytes:
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\x00" + bytes(c for x in range(SIZE) for c in pixel(x, y)) for y in range(SIZE))
png = (
    b"\x89PNG\r\n\x1a\n"
    + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(rows, 9))
    + chunk(b"IEND", b"")
)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "icon.png"), "wb") as f:
    f.write(png)
