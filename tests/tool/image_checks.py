"""Images as the tests of tbacq view read them, worked out apart from the tool:
PNG files decoded (with zlib alone), and the live image's size rule and
area-average reduction as docs/tbacq.md describes them."""

import math
import struct
import zlib


class ImageError(Exception):
    pass


def check(condition, message):
    if not condition:
        raise ImageError(message)


def decode_png(data):
    """(width, height, bit depth, channels, rows of samples) of a PNG file."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        check(zlib.crc32(kind + body) == crc, "PNG chunk %r has a wrong CRC" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    width, height, depth, colour, _, _, _ = header
    channels = {0: 1, 2: 3}[colour]
    bpp = channels * depth // 8
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prior = line
    if depth == 16:
        rows = [[(r[i] << 8) | r[i + 1] for i in range(0, len(r), 2)] for r in rows]
    else:
        rows = [list(r) for r in rows]
    return width, height, depth, channels, rows


def display_size(region_width, region_height, box_width, box_height):
    """The size rule: the region's shape, fitted into the box, never enlarged."""
    if region_width <= box_width and region_height <= box_height:
        return region_width, region_height
    if region_width * box_height >= region_height * box_width:
        return box_width, max(1, min(region_height, (region_height * box_width + region_width // 2) // region_width))
    return max(1, min(region_width, (region_width * box_height + region_height // 2) // region_height)), box_height


def axis_weights(size_in, size_out):
    """Per output pixel: [(source pixel, weight)], in units where a source pixel is size_out / g long and an
    output pixel size_in / g (g their gcd); and the weights' sum per output pixel."""
    g = math.gcd(size_in, size_out)
    source_length, output_length = size_out // g, size_in // g
    weights = []
    for i in range(size_out):
        begin, end = i * output_length, (i + 1) * output_length
        j, pixel = begin // source_length, []
        while j * source_length < end:
            pixel.append((j, min(end, (j + 1) * source_length) - max(begin, j * source_length)))
            j += 1
        weights.append(pixel)
    return weights, output_length


def reduce_line(rows, channels, bits, region, size, out_y):
    """Line out_y of the area average of docs/tbacq.md, worked out apart from the tool: each pixel shown the mean
    of the area of the frame it covers, rounded half up, 16-bit frames scaled to 8 bits by 255 / (2^bits - 1);
    colour as RGBA. `rows` needs only the frame rows that line covers."""
    x0, y0, width, height = region
    columns, column_total = axis_weights(width, size[0])
    lines, line_total = axis_weights(height, size[1])
    maximum = (1 << bits) - 1
    total = column_total * line_total
    scale, divisor = (1, total) if maximum == 255 else (255, total * maximum)
    out = []
    for column in columns:
        for c in range(channels):
            weighted = sum(wy * wx * rows[y0 + y][(x0 + x) * channels + c]
                           for y, wy in lines[out_y] for x, wx in column)
            out.append(min(255, (weighted * scale + divisor // 2) // divisor))
        if channels == 3:
            out.append(255)
    return out


def reduce_expected(rows, channels, bits, region, size):
    """The whole reduced image, line by line (reduce_line)."""
    return [reduce_line(rows, channels, bits, region, size, y) for y in range(size[1])]
