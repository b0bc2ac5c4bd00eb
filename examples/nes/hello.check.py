"""What hello.nes shows: the whole screen in the green backdrop."""
from PIL import Image


def check(png_path):
    im = Image.open(png_path).convert("RGB")
    colours = im.getcolors(16)
    if not colours or len(colours) != 1:
        return "expected one flat colour, got %s" % (colours[:4] if colours else "many")
    r, g, b = colours[0][1]
    if not (g > 160 and r < 140 and b < 140):
        return "backdrop is %s, expected green" % ((r, g, b),)
    return None
