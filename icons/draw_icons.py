#!/usr/bin/env python3
"""Draws the application icons and the eleven tray badge images.

Run from anywhere (needs python3-pil and fonts-dejavu-core); the results are
committed, the build only reads them:
  32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico   application icons
  tray-0.png … tray-10.png                                  tray images
"""
import os
import struct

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


def badge(index):
    """128x128 opaque: white, the logo top left, a red count circle for 1..10."""
    scale = 4
    big = Image.new("RGBA", (128 * scale, 128 * scale), WHITE)
    big.alpha_composite(logo(54 * scale), (0, 0))
    if index > 0:
        d = ImageDraw.Draw(big)
        box = (28 * scale, 1 * scale, 53 * scale - 1, 26 * scale - 1)
        d.ellipse(box, fill=RED)
        text = "9+" if index == 10 else str(index)
        centred_text(d, box, text, int((14 if index == 10 else 17) * scale))
    img = big.resize((128, 128), Image.LANCZOS)
    # Every pixel opaque.
    img.putalpha(255)
    return img


def main():
    for name, size in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)):
        logo(size).save(os.path.join(HERE, name), pnginfo=png_info(size))
    logo(256).save(os.path.join(HERE, "icon.ico"), sizes=[(16, 16), (32, 32), (48, 48), (64, 64), (128, 128), (256, 256)])
    logo(512).save(os.path.join(HERE, "icon.icns"))
    for i in range(11):
        badge(i).save(os.path.join(HERE, "tray-%d.png" % i), pnginfo=png_info(128), exif=exif_bytes(128, 128),
                      optimize=True)


if __name__ == "__main__":
    main()
