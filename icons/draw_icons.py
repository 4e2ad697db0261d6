#!/usr/bin/env python3
"""Draws the application icons and the eleven tray badge images.

Run from anywhere with Debian's python3 (needs python3-pil and
fonts-dejavu-core); the results are committed, the build only reads them:
  32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico   application icons
  tray-0.png … tray-10.png                                  tray images, 128 px
  tray-0-22.png … tray-10-32.png                            the same at 22, 24 and 32 px
`draw_icons.py tray` draws only the tray images.

A status area draws its icons 22 to 24 px high, so the tray picture is made
for that: the logo fills the square (transparent only at its rounded
corners), and the count's badge takes the top end corner with digits about
40 % of the icon high. Each small size is drawn at its own size, the digits
rendered there (hinted), not shrunk from the large picture.
"""
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont
from PIL.PngImagePlugin import PngInfo

HERE = os.path.dirname(os.path.abspath(__file__))
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
BLUE = (0x25, 0x63, 0xEB, 255)
RED = (0xEF, 0x44, 0x44, 255)
WHITE = (255, 255, 255, 255)
MARK = "ov"  # the product's two-letter mark


def centred_text(draw, box, text, size):
    font = ImageFont.truetype(BOLD, size)
    left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
    x0, y0, x1, y1 = box
    x = x0 + (x1 - x0 - (right - left)) / 2 - left
    y = y0 + (y1 - y0 - (bottom - top)) / 2 - top
    draw.text((x, y), text, font=font, fill=WHITE)


def logo(size):
    """The mark on a blue rounded square, transparent around it."""
    scale = 8  # draw large, then shrink for smooth edges
    big = Image.new("RGBA", (size * scale, size * scale), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((0, 0, size * scale - 1, size * scale - 1), radius=size * scale * 12 // 54, fill=BLUE)
    centred_text(d, (0, 0, size * scale, size * scale), MARK, int(size * scale * 0.5))
    return big.resize((size, size), Image.LANCZOS)


def png_info(size):
    info = PngInfo()
    info.add(b"sRGB", b"\x00")
    return info


def exif_bytes(width, height):
    exif = Image.Exif()
    exif[0xA002] = width  # PixelXDimension
    exif[0xA003] = height  # PixelYDimension
    return exif.tobytes()


TRAY_SIZES = (128, 22, 24, 32)


def rounded_square(size, scale, fill):
    big = Image.new("RGBA", (size * scale, size * scale), (0, 0, 0, 0))
    ImageDraw.Draw(big).rounded_rectangle((0, 0, size * scale - 1, size * scale - 1), radius=size * scale * 12 // 54,
                                          fill=fill)
    return big


def text_at(img, box, text, height):
    """White bold text centred in box, its digits `height` pixels high, drawn at the image's own size."""
    d = ImageDraw.Draw(img)
    size = max(6, round(height / 0.73))  # DejaVu Sans Bold: digits are 0.73 em high
    font = ImageFont.truetype(BOLD, size)
    left, top, right, bottom = d.textbbox((0, 0), text, font=font)
    x0, y0, x1, y1 = box
    x = x0 + (x1 - x0 - (right - left)) / 2 - left
    y = y0 + (y1 - y0 - (bottom - top)) / 2 - top
    d.text((round(x), round(y)), text, font=font, fill=WHITE)


def badge(index, size=128):
    """The tray picture for an unread count at `size` px: the logo filling the
    square and, for 1..10, a red badge in its top end corner with the count
    ("9+" for 10, in a capsule so that both characters stay large), parted
    from the tile by a thin transparent ring."""
    scale = 8  # shapes drawn large, then shrunk for smooth edges
    big = rounded_square(size, scale, BLUE)
    s = size * scale
    d = ImageDraw.Draw(big)
    if index == 0:
        img = big.resize((size, size), Image.LANCZOS)
        text_at(img, (0, 0, size, size), MARK, size * 0.36)
        return img
    # (the badge leaves no room for the mark: the blue tile stands for the logo)
    diameter = round(s * 0.66)
    ring = max(scale, round(s * 0.045))  # a thin gap of the panel's colour around the badge
    width = s if index == 10 else diameter
    box = (s - width, 0, s - 1, diameter - 1)
    cut = Image.new("L", (s, s), 0)
    ImageDraw.Draw(cut).rounded_rectangle((box[0] - ring, box[1] - ring, box[2] + ring, box[3] + ring),
                                          radius=diameter // 2 + ring, fill=255)
    clear = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    big = Image.composite(clear, big, cut)
    ImageDraw.Draw(big).rounded_rectangle(box, radius=diameter // 2, fill=RED)
    img = big.resize((size, size), Image.LANCZOS)
    small = (box[0] / scale, box[1] / scale, (box[2] + 1) / scale, (box[3] + 1) / scale)
    text_at(img, small, "9+" if index == 10 else str(index), size * (0.36 if index == 10 else 0.42))
    return img


def main(only_tray=False):
    if not only_tray:
        for name, size in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)):
            logo(size).save(os.path.join(HERE, name), pnginfo=png_info(size))
        logo(256).save(os.path.join(HERE, "icon.ico"),
                       sizes=[(16, 16), (32, 32), (48, 48), (64, 64), (128, 128), (256, 256)])
        logo(512).save(os.path.join(HERE, "icon.icns"))
    for size in TRAY_SIZES:
        for i in range(11):
            name = "tray-%d.png" % i if size == 128 else "tray-%d-%d.png" % (i, size)
            badge(i, size).save(os.path.join(HERE, name), pnginfo=png_info(size), exif=exif_bytes(size, size),
                                optimize=True)


if __name__ == "__main__":
    main(only_tray=sys.argv[1:] == ["tray"])
