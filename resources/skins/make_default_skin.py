#!/usr/bin/env python3
"""Draws the pictures of Halmora's default skin.

Every picture of resources/skins/default/bitmaps is drawn here from a few shapes and colours, so
that it can be changed and rebuilt:

    python3 resources/skins/make_default_skin.py            # writes resources/skins/default/bitmaps
    python3 resources/skins/make_default_skin.py OUTDIR     # writes OUTDIR instead

The output is 24-bit Windows bitmaps (BMP, bottom-up rows). Magenta (255, 0, 255) is the
transparent key colour of skin pictures: the rounded corners of buttons are filled with it.
The script uses only the Python standard library and writes the same bytes on every run.
"""

import os
import struct
import sys

MAGENTA = (255, 0, 255)

# The palette of the default skin: a dark neutral surface with a blue accent. The same values
# stand in default/colours.ini.
PALETTE = {
    "surface": (44, 47, 54),
    "surfaceRaised": (62, 66, 76),
    "surfacePressed": (32, 34, 40),
    "border": (20, 22, 26),
    "accent": (74, 144, 226),
    "accentBright": (110, 170, 240),
    "disabled": (54, 56, 60),
}


def write_bmp(path, width, height, pixel):
    """Writes a 24-bit BMP; pixel(x, y) gives (r, g, b) with y = 0 at the top."""
    row_bytes = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(file_header + info_header + pixels)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def rounded_button(top, bottom, border, radius=4):
    """A button face: a vertical gradient from top to bottom colour inside a one-pixel border,
    corners cut round to the transparent key colour."""

    def pixel_of(width, height):
        def pixel(x, y):
            # Distance into the corner squares decides what lies outside the rounded outline.
            cx = min(x, width - 1 - x)
            cy = min(y, height - 1 - y)
            if cx < radius and cy < radius:
                dx = radius - cx - 0.5
                dy = radius - cy - 0.5
                if dx * dx + dy * dy > radius * radius:
                    return MAGENTA
                if dx * dx + dy * dy > (radius - 1) * (radius - 1):
                    return border
            if cx == 0 or cy == 0:
                return border
            return mix(top, bottom, y / max(1, height - 1))

        return pixel

    return pixel_of


def accent_marker(width, height):
    """The check mark picture of toggle buttons: an accent bar on the transparent colour."""

    def pixel(x, y):
        if 2 <= y < height - 2 and 2 <= x < width - 2:
            return PALETTE["accent"]
        return MAGENTA

    return pixel


# Picture name -> (width, height, pixel function builder).
PICTURES = {
    "button_standard.bmp": (64, 24, rounded_button(PALETTE["surfaceRaised"], PALETTE["surface"], PALETTE["border"])),
    "button_pressed.bmp": (64, 24, rounded_button(PALETTE["surfacePressed"], PALETTE["surface"], PALETTE["border"])),
    "button_hilite.bmp": (64, 24, rounded_button(PALETTE["accentBright"], PALETTE["accent"], PALETTE["border"])),
    "button_disabled.bmp": (64, 24, rounded_button(PALETTE["disabled"], PALETTE["disabled"], PALETTE["border"])),
    "button_marker.bmp": (8, 24, lambda w, h: accent_marker(w, h)),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "default", "bitmaps")
    os.makedirs(out_dir, exist_ok=True)
    for name, (width, height, builder) in sorted(PICTURES.items()):
        write_bmp(os.path.join(out_dir, name), width, height, builder(width, height))
    print("wrote %d pictures to %s" % (len(PICTURES), out_dir))


if __name__ == "__main__":
    main()
