"""Just enough PNG decoding to look at browser screenshots: 8-bit RGB or RGBA, not
interlaced."""

import collections
import itertools
import operator
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}  # colour type -> bytes per pixel


def read_png(data):
    """(width, height, rows) of a PNG, each row the bytes of its RGB or RGBA pixels."""
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    chunks = list(read_chunks(data, len(SIGNATURE)))
    if not chunks or chunks[0][0] != b"IHDR":
        raise ValueError("PNG does not start with its header")
    width, height, channels = read_header(chunks[0][1])
    try:
        raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    except zlib.error as e:
        raise ValueError(f"PNG image data is damaged: {e}") from None
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ValueError(f"PNG image data has {len(raw)} bytes, not {height * (stride + 1)}")
    rows, previous = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        previous = unfilter(raw[start], raw[start + 1:start + 1 + stride], previous, channels)
        rows.append(previous)
    return width, height, rows


def read_chunks(data, at):
    """(type, body) of each chunk up to IEND, their checksums checked."""
    while True:
        if at + 8 > len(data):
            raise ValueError("PNG ends before its IEND chunk")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc = data[at + 8 + length:at + 12 + length]
        if len(crc) != 4:
            raise ValueError(f"PNG chunk {kind!r} is cut short")
        if zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            raise ValueError(f"PNG chunk {kind!r} has a bad checksum")
        if kind == b"IEND":
            return
        yield kind, body
        at += 12 + length


def read_header(body):
    """(width, height, bytes per pixel) from an IHDR body, for the kinds decoded here."""
    if len(body) != 13:
        raise ValueError("PNG header has the wrong size")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(
        ">IIBBBBB", body)
    if depth != 8:
        raise ValueError(f"PNG bit depth {depth} is not decoded, only 8")
    if colour not in CHANNELS:
        raise ValueError(f"PNG colour type {colour} is not decoded, only RGB and RGBA")
    if compression or filtering:
        raise ValueError("PNG uses an unknown compression or filter method")
    if interlace:
        raise ValueError("interlaced PNG is not decoded")
    if width == 0 or height == 0:
        raise ValueError("PNG has no pixels")
    return width, height, CHANNELS[colour]


def unfilter(kind, line, previous, bpp):
    """The pixel bytes of a row from its filtered bytes and the row above."""
    if kind == 0:
        return bytes(line)
    if kind == 1:
        return unfilter_sub(line, bpp)
    if kind == 2:
        return bytes(map((255).__and__, map(operator.add, line, previous)))
    if kind == 3:
        return unfilter_average(line, previous, bpp)
    if kind == 4:
        return unfilter_paeth(line, previous, bpp)
    raise ValueError(f"PNG row filter {kind} is unknown")


def unfilter_sub(line, bpp):
    # Each channel is a running sum along the row, which itertools does at C speed.
    out = bytearray(len(line))
    for channel in range(bpp):
        sums = itertools.accumulate(line[channel::bpp], operator.add)
        out[channel::bpp] = bytes(map((255).__and__, sums))
    return bytes(out)


def unfilter_average(line, previous, bpp):
    out = bytearray(line)
    for i in range(len(out)):
        left = out[i - bpp] if i >= bpp else 0
        out[i] = (out[i] + ((left + previous[i]) >> 1)) & 255
    return bytes(out)


def unfilter_paeth(line, previous, bpp):
    out = bytearray(line)
    for i in range(len(out)):
        if i >= bpp:
            a, b, c = out[i - bpp], previous[i], previous[i - bpp]
        else:
            a, b, c = 0, previous[i], 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
        out[i] = (out[i] + predictor) & 255
    return bytes(out)


def colour_counts(width, height, rows, step=4):
    """How often each (r, g, b) occurs among the pixels every step-th column of every
    step-th row; alpha is ignored."""
    bpp = len(rows[0]) // width if rows else 3
    counts = collections.Counter()
    for row in rows[:height:step]:
        for x in range(0, width * bpp, step * bpp):
            counts[tuple(row[x:x + 3])] += 1
    return counts
