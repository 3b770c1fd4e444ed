#!/usr/bin/env python3
"""Writes the hand-made seed inputs of tests/corpus/geometry/ (run once; the files are kept).

Input layout: five little-endian uint16 lengths (Vertices, Normals, Colors, TexCoords,
TextureId; 0xFFFF = missing file), then the five files' bytes in that order."""
import math
import os
import struct
import sys

MISSING = None
here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "corpus", "geometry")


def floats(*values):
    return struct.pack("<%df" % len(values), *values)


def ints(*values):
    return struct.pack("<%di" % len(values), *values)


def pack(files, cut=None):
    header = b"".join(struct.pack("<H", 0xFFFF if f is None else len(f)) for f in files)
    body = b"".join(f for f in files if f is not None)
    data = header + body
    return data if cut is None else data[:cut]


def scene(n, slots, pos=None, nrm=None, tex=None):
    pos = pos if pos is not None else floats(*[float(i % 7) for i in range(3 * n)])
    nrm = nrm if nrm is not None else floats(*([0.0, 1.0, 0.0] * n))
    col = floats(*([0.5, 0.25, 0.125, 1.0] * n))
    tex = tex if tex is not None else floats(*[float(i % 2) for i in range(2 * n)])
    return [pos, nrm, col, tex, ints(*slots)]


seeds = {
    "one-triangle": pack(scene(3, [2, 2, 2])),
    "three-runs": pack(scene(9, [0, 0, 0, 1, 1, 1, 0, 0, 0])),
    "vertices-only": pack([floats(*range(9)), MISSING, MISSING, MISSING, MISSING]),
    "no-vertex-file": pack([MISSING] + scene(3, [0, 0, 0])[1:]),
    "empty-vertex-file": pack([b""] + scene(3, [0, 0, 0])[1:]),
    "six-byte-vertex-file": pack([b"\x01" * 6] + scene(1, [1])[1:]),
    "eighteen-bytes": pack([floats(1, 2, 3, 4) + b"\x00\x00"] + scene(2, [0, 1])[1:]),
    "one-vertex": pack(scene(1, [1])),
    "slot-every-vertex": pack(
        scene(8, [-1, 256, 2**31 - 1, -2**31, 0, 255, -1, 1])),
    "leading-sentinel-slots": pack(scene(6, [-1, -1, -1, 1, 1, 1])),
    "odd-floats": pack(scene(
        3, [0, 1, 2],
        pos=floats(math.nan, math.inf, -math.inf, 1e38, -1e38, 0.0, math.nan, 1.0, 2.0),
        nrm=floats(math.inf, math.nan, 1e38, 0.0, 0.0, 0.0, -math.inf, -1e38, math.nan),
        tex=floats(math.nan, math.inf, -1e38, 1e38, -math.inf, math.nan))),
    "lengths-disagree": pack([floats(*range(12)), floats(*range(30)), b"\x7f" * 5,
                              floats(*range(12)), ints(1)]),
    "not-record-multiples": pack([b"\x01" * 43, b"\x02" * 13, b"\x03" * 17, b"\x04" * 9,
                                  b"\x05" * 3]),
    "truncated-input": pack(scene(6, [0, 0, 1, 1, 2, 2]), cut=60),
    "header-only": pack([b"", b"", b"", b"", b""]),
}

os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, "seed-" + name), "wb") as f:
        f.write(data)
print("wrote %d seeds to %s" % (len(seeds), os.path.normpath(out)), file=sys.stderr)

# TGA seeds: whole files.
tga_out = os.path.join(here, "..", "corpus", "tga")


def tga(width, height, depth, image_type=2, descriptor=0, id_field=b"", cmap=None,
        pixels=None, cut=None):
    cmap_type, cmap_len, cmap_bits, cmap_bytes = (0, 0, 0, b"") if cmap is None else cmap
    header = struct.pack("<BBBHHBhhhhBB", len(id_field), cmap_type, image_type, 0, cmap_len,
                         cmap_bits, 0, 0, width, height, depth, descriptor)
    bpp = max(1, (depth + 7) // 8)
    if pixels is None:
        pixels = bytes((i * 7 + 1) & 0xFF for i in range(max(width, 0) * max(height, 0) * bpp))
    data = header + id_field + cmap_bytes + pixels
    return data if cut is None else data[:cut]


def rle(width, height, depth, image_type=10, descriptor=0, cut=None):
    """Run-length packets over a pattern of repeated and changing pixels, packets across rows."""
    bpp = (depth + 7) // 8
    header = struct.pack("<BBBHHBhhhhBB", 0, 0, image_type, 0, 0, 0, 0, 0, width, height,
                         depth, descriptor)
    body, left, k = b"", width * height, 0
    while left > 0:
        n = min(left, 3 + k % 5)
        if k % 2 == 0:
            body += bytes([0x80 | (n - 1)]) + bytes((k * 11 + c) & 0xFF for c in range(bpp))
        else:
            body += bytes([n - 1]) + bytes((k * 13 + i) & 0xFF for i in range(n * bpp))
        left -= n
        k += 1
    data = header + body
    return data if cut is None else data[:cut]


tga_seeds = {
    "bgr-4x4": tga(4, 4, 24),
    "bgra-4x4": tga(4, 4, 32, descriptor=8),
    "top-origin": tga(4, 3, 24, descriptor=0x20),
    "id-field": tga(4, 4, 24, id_field=b"\xee" * 255),
    "colour-map": tga(4, 4, 24, cmap=(1, 3, 24, b"\xdd" * 9)),
    "grey-8": tga(6, 2, 8, image_type=3),
    "odd-width": tga(5, 3, 24),
    "truncated-pixels": tga(8, 8, 24, cut=18 + 50),
    "header-only": tga(16, 16, 32, pixels=b""),
    "short-header": tga(4, 4, 24, cut=17),
    "empty": b"",
    "run-length-type-10": tga(4, 4, 24, image_type=10),
    "depth-16": tga(4, 4, 16),
    "width-zero": tga(0, 4, 24),
    "height-sign-bit": tga(4, -32768, 24, pixels=b""),
    "too-large": tga(32767, 32767, 32, pixels=b""),
    "right-origin": tga(5, 2, 24, descriptor=0x10),
    "rle-bgr": rle(7, 5, 24),
    "rle-bgra-top-right": rle(6, 4, 32, descriptor=0x38),
    "rle-grey-type-11": rle(9, 3, 8, image_type=11),
    "rle-truncated": rle(7, 5, 24, cut=18 + 20),
    "rle-run-past-image": tga(2, 2, 24, image_type=10, pixels=bytes([0x85, 1, 2, 3])),
}
os.makedirs(tga_out, exist_ok=True)
for name, data in tga_seeds.items():
    with open(os.path.join(tga_out, "seed-" + name), "wb") as f:
        f.write(data)
print("wrote %d seeds to %s" % (len(tga_seeds), os.path.normpath(tga_out)), file=sys.stderr)
