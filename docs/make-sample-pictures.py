#!/usr/bin/env python3
"""Writes the small pictures and the clip of samples/pictures/ (run from the repository root).

Every file is drawn here from numbers: a Windows bitmap, a PNG, an animated GIF, an icon,
an AVI clip; the JPEG is the bitmap put through cjpeg (libjpeg-turbo-progs) when present.
"""
import os
import shutil
import struct
import subprocess
import zlib

OUT = os.path.join("samples", "pictures")
BLUE, WHITE, RED, GREEN, YELLOW = (0, 0, 255), (255, 255, 255), (255, 0, 0), (0, 160, 0), (255, 220, 0)


def checker(x, y):
    return BLUE if (x < 8) == (y < 8) else WHITE


def bmp24(width, height, pixel):
    stride = (width * 3 + 3) // 4 * 4
    rows = b""
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def png(width, height, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def lzw_gif_data(indices, min_code=2):
    """Plain LZW with a clear code before every two codes: simple and always valid."""
    clear, end = 1 << min_code, (1 << min_code) + 1
    bits, out, acc, nacc = min_code + 1, bytearray(), 0, 0

    def put(code):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += bits
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8

    for i, v in enumerate(indices):
        if i % 2 == 0:
            put(clear)
        put(v)
    put(end)
    if nacc:
        out.append(acc & 0xFF)
    blocks = b"".join(bytes((len(out[i:i + 255]),)) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return bytes((min_code,)) + blocks + b"\0"


def gif(width, height, frames, delay_cs):
    palette = [RED, GREEN, WHITE, BLUE]
    data = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF1, 0, 0) + b"".join(bytes(c) for c in palette)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        data += b"\x21\xF9\x04" + struct.pack("<BHBB", 0, delay_cs, 0, 0)
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data += lzw_gif_data([frame(x, y) for y in range(height) for x in range(width)])
    return data + b"\x3B"


def ico(size, pixel):
    image = bmp24(size, size, pixel)[14:]
    # an icon's bitmap has twice the height (colour and mask) and a mask row per line
    image = image[:8] + struct.pack("<i", size * 2) + image[12:] + b"\0" * (((size + 31) // 32 * 4) * size)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 22) + image


def avi(width, height, colours):
    def le(fmt, *v):
        return struct.pack("<" + fmt, *v)

    def riff(kind, body):
        return kind + le("I", len(body)) + body + (b"\0" if len(body) & 1 else b"")

    def lst(kind, body):
        return riff(b"LIST", kind + body)

    stride = (width + 3) // 4 * 4
    frames = [bytes([i]) * stride * height for i in range(len(colours))]
    avih = le("IIIIIIIIII", 500000, 0, 0, 0x10, len(frames), 0, 1, 0, width, height) + b"\0" * 16
    strh = b"vidsDIB " + le("IHHIIIIIIIIHHHH", 0, 0, 0, 0, 1, 2, 0, len(frames), 0, 0xFFFFFFFF, 0, 0, 0, width, height)
    bih = le("IiiHHIIiiII", 40, width, height, 1, 8, 0, 0, 0, 0, len(colours), 0)
    bih += b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    hdrl = riff(b"avih", avih) + lst(b"strl", riff(b"strh", strh) + riff(b"strf", bih))
    movi, idx1, offset = b"", b"", 4
    for f in frames:
        c = riff(b"00db", f)
        idx1 += b"00db" + le("III", 0x10, offset, len(f))
        offset += len(c)
        movi += c
    body = b"AVI " + lst(b"hdrl", hdrl) + lst(b"movi", movi) + riff(b"idx1", idx1)
    return b"RIFF" + le("I", len(body)) + body


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("checker.bmp", bmp24(16, 16, checker))
    write("sun.bmp", bmp24(48, 48, lambda x, y: YELLOW if (x - 24) ** 2 + (y - 24) ** 2 < 400 else BLUE))
    write("dot.png", png(32, 32, lambda x, y: RED if (x - 16) ** 2 + (y - 16) ** 2 < 196 else WHITE))
    write("blink.gif", gif(32, 32, [lambda x, y: 0, lambda x, y: 1], 50))
    write("badge.ico", ico(32, lambda x, y: GREEN if 4 <= x < 28 and 4 <= y < 28 else WHITE))
    write("blink.avi", avi(32, 32, [RED, GREEN]))
    if shutil.which("cjpeg"):
        with open(os.path.join(OUT, "sun.jpg"), "wb") as out:
            subprocess.run(["cjpeg", "-quality", "90", os.path.join(OUT, "sun.bmp")], stdout=out, check=True)


if __name__ == "__main__":
    main()
