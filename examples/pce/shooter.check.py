"""What shooter.pce shows first: the title screen, its texts drawn exactly from the font."""
import os
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 3
# (column, row, text) as title_screen and draw_hiscore put them
TEXTS = [(8, 16, "PUSH RUN BUTTON"), (6, 20, "HI-SCORE"), (17, 20, "000000"),
         (5, 25, "(C) 2026 THE WRIGHT CREW")]


def text_matches(im, font, col, row, text, dy):
    for i, ch in enumerate(text):
        glyph = font[(ord(ch) - 32) * 32:(ord(ch) - 32) * 32 + 16:2]
        for y in range(8):
            for x in range(8):
                on = glyph[y] >> (7 - x) & 1
                r, g, b = im.getpixel(((col + i) * 8 + x, row * 8 + y + dy))
                if on != (r > 200 and g > 200 and b > 200):
                    return False
    return True


def check(png_path):
    im = Image.open(png_path).convert("RGB")
    font = open(os.path.join(HERE, "shooter_font.bin"), "rb").read()
    # the frame may hold a few lines above the display; find where the title's first text sits
    offsets = [dy for dy in range(-8, 17) if text_matches(im, font, *TEXTS[0], dy)]
    if not offsets:
        return "no 'PUSH RUN BUTTON' on the screen"
    for col, row, text in TEXTS[1:]:
        if not text_matches(im, font, col, row, text, offsets[0]):
            return "'%s' is not drawn at column %d, row %d" % (text, col, row)
    # the logo: the word in blocks of one colour above the texts
    logo = [im.getpixel((x, y)) for x in range(256) for y in range(offsets[0], offsets[0] + 96)]
    lit = sum(1 for p in logo if p != (0, 0, 0))
    if lit < len(logo) // 6:
        return "the logo is missing (%d of %d pixels lit)" % (lit, len(logo))
    return None
