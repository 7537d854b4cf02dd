#!/usr/bin/env python3
"""Draws the program's icon (velmo.ico): a blue rounded square with a white V, as seven 32-bit
images of 16 to 256 pixels, each stored as PNG."""
import math
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]


def coverage_rounded_square(x, y, n, radius):
    # Signed distance to a rounded square of side n, for anti-aliasing.
    cx = min(max(x, radius), n - radius)
    cy = min(max(y, radius), n - radius)
    d = math.hypot(x - cx, y - cy) - radius
    return min(max(0.5 - d, 0.0), 1.0)


def distance_to_segment(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def pixels(n):
    rows = []
    radius = n * 0.22
    stroke = n * 0.075
    left, right, top, bottom = (n * 0.28, n * 0.30), (n * 0.72, n * 0.30), None, (n * 0.5, n * 0.72)
    for y in range(n):
        row = bytearray([0])  # no filter
        for x in range(n):
            px, py = x + 0.5, y + 0.5
            a = coverage_rounded_square(px, py, n, radius)
            t = py / n
            r, g, b = int(37 + 20 * t), int(99 - 30 * t), int(235 - 20 * t)
            d = min(distance_to_segment(px, py, *left, *bottom), distance_to_segment(px, py, *right, *bottom))
            v = min(max(stroke - d + 0.5, 0.0), 1.0)
            r, g, b = (int(c + (255 - c) * v) for c in (r, g, b))
            row += bytes([r, g, b, int(255 * a)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(n):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels(n), 9)) + chunk(b"IEND", b"")


def main(out):
    images = [png(n) for n in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, image in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "velmo.ico")
