"""What hello.pce shows: the whole screen in the blue backdrop."""
from PIL import Image


def check(png_path):
    im = Image.open(png_path).convert("RGB")
    colours = im.getcolors(16)
    if not colours or len(colours) != 1:
        return "expected one flat colour, got %s" % (colours[:4] if colours else "many")
    r, g, b = colours[0][1]
    if not (b > 160 and r < 60 and g < 60):
        return "backdrop is %s, expected blue" % ((r, g, b),)
    return None
