#!/usr/bin/env python3
"""Plots a soak CSV (storybook_soak's output) as a PNG: one panel per column, each scaled from
zero to its own peak, minutes along the bottom. Pure Python, no plotting library needed.

    tools/soak/plot.py soak.csv soak.png
"""
import csv
import struct
import sys
import zlib

W, PANEL_H, MARGIN = 720, 110, 8
COLOURS = [(220, 60, 50), (40, 120, 200), (60, 160, 80), (200, 140, 20), (120, 70, 170)]


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main(source, target):
    with open(source) as f:
        rows = list(csv.DictReader(f))
    columns = [c for c in rows[0].keys() if c != "minute"]
    height = len(columns) * PANEL_H
    pixels = bytearray([255] * (W * height * 3))

    def put(x, y, colour):
        if 0 <= x < W and 0 <= y < height:
            i = (y * W + x) * 3
            pixels[i:i + 3] = bytes(colour)

    for p, column in enumerate(columns):
        values = [float(r[column]) for r in rows]
        peak = max(values) or 1.0
        top, bottom = p * PANEL_H + MARGIN, (p + 1) * PANEL_H - MARGIN
        for x in range(W):  # frame: zero line and peak line
            put(x, bottom, (150, 150, 150))
            put(x, top, (220, 220, 220))
        previous = None
        for i, v in enumerate(values):
            x = int(i * (W - 1) / max(1, len(values) - 1))
            y = int(bottom - (bottom - top) * v / peak)
            if previous:
                x0, y0 = previous
                steps = max(abs(x - x0), abs(y - y0), 1)
                for s in range(steps + 1):
                    for dy in (0, 1):
                        put(x0 + (x - x0) * s // steps, y0 + (y - y0) * s // steps + dy, COLOURS[p % len(COLOURS)])
            previous = (x, y)
        print(f"{column}: first {values[0]:g}, peak {peak:g}, last {values[-1]:g} (panel {p + 1}, top to bottom)")
    write_png(target, W, height, pixels)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
