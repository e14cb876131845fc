#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""make-icon.py SVG ICO: draws the editor's icon (the plain rectangles, lines
and polygons of editor/lktv410.svg) into a Windows icon of 16, 32 and 48
pixels, for lktv410.exe's resources. Python's standard library only."""
import struct
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"


def colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def shapes(svg):
    """(inside(x, y), rgb) in painting order, in the SVG's units."""
    out = []

    def walk(node, inherited):
        style = dict(inherited)
        for key in ("fill", "stroke", "stroke-width"):
            if key in node.attrib:
                style[key] = node.attrib[key]
        tag = node.tag.replace(NS, "")
        if tag == "rect":
            x, y = float(node.get("x", 0)), float(node.get("y", 0))
            w, h = float(node.get("width")), float(node.get("height"))
            r = float(node.get("rx", 0))

            def in_round(px, py, x0, y0, x1, y1, rad):
                if px < x0 or px > x1 or py < y0 or py > y1:
                    return False
                cx = min(max(px, x0 + rad), x1 - rad)
                cy = min(max(py, y0 + rad), y1 - rad)
                return (px - cx) ** 2 + (py - cy) ** 2 <= rad * rad

            sw = float(style.get("stroke-width", 0)) if style.get("stroke") else 0
            if style.get("fill", "black") != "none":
                out.append((lambda px, py, a=(x, y, x + w, y + h, r): in_round(px, py, *a),
                            colour(style.get("fill", "#000000"))))
            if sw:
                half = sw / 2
                outer = (x - half, y - half, x + w + half, y + h + half, r + half)
                inner = (x + half, y + half, x + w - half, y + h - half, max(r - half, 0))
                out.append((lambda px, py, o=outer, i=inner: in_round(px, py, *o)
                            and not in_round(px, py, *i), colour(style["stroke"])))
        elif tag == "line":
            x1, y1 = float(node.get("x1")), float(node.get("y1"))
            x2, y2 = float(node.get("x2")), float(node.get("y2"))
            half = float(style.get("stroke-width", 1)) / 2

            def near(px, py, a=(x1, y1, x2, y2), hw=half):
                ax, ay, bx, by = a
                dx, dy = bx - ax, by - ay
                t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
                return (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= hw * hw
            out.append((near, colour(style["stroke"])))
        elif tag == "polygon":
            numbers = [float(v) for v in node.get("points").replace(",", " ").split()]
            points = list(zip(numbers[0::2], numbers[1::2]))

            def inside(px, py, pts=points):
                hit = False
                for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        hit = not hit
                return hit
            out.append((inside, colour(style.get("fill", "#000000"))))
        for child in node:
            walk(child, style)

    walk(svg, {})
    return out


def render(svg, size):
    view = [float(v) for v in svg.get("viewBox").split()]
    scale = view[2] / size
    drawn = shapes(svg)
    rows = []
    n = 4  # samples a side
    for row in range(size):
        pixels = []
        for column in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    px = view[0] + (column + (sx + 0.5) / n) * scale
                    py = view[1] + (row + (sy + 0.5) / n) * scale
                    for inside, rgb in reversed(drawn):
                        if inside(px, py):
                            acc[0] += rgb[0]
                            acc[1] += rgb[1]
                            acc[2] += rgb[2]
                            acc[3] += 1
                            break
            cover = acc[3]
            if cover:
                pixels.append((round(acc[0] / cover), round(acc[1] / cover), round(acc[2] / cover),
                               round(255 * cover / (n * n))))
            else:
                pixels.append((0, 0, 0, 0))
        rows.append(pixels)
    return rows


def bitmap(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    return header + body + mask


def main():
    svg = ET.parse(sys.argv[1]).getroot()
    images = [bitmap(render(svg, size)) for size in (16, 32, 48)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip((16, 32, 48), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[2], "wb") as f:
        f.write(out + b"".join(images))


main()
