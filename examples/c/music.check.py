"""What music.pce shows while its tune plays: the yellow note sprite and the word
PLAYING in green (STOPPED would be red)."""
from PIL import Image

WAIT = 2
STATE = (80, 64, 136, 72)  # text columns 10 to 16 of row 8, in pixels (left, top, right, bottom)


def check(png_path):
    im = Image.open(png_path).convert("RGB")
    w, h = im.size
    px = im.load()
    yellow = sum(1 for y in range(h) for x in range(w)
                 if px[x, y][0] > 200 and 150 < px[x, y][1] < 230 and px[x, y][2] < 80)
    if yellow < 20:
        return "no yellow note sprite (%d yellow pixels)" % yellow
    # the frame may begin a few lines above the display: look a little around row 8
    state = [px[x, y] for x in range(STATE[0], STATE[2]) for y in range(STATE[1], STATE[3] + 16)]
    green = sum(1 for r, g, b in state if g > 200 and r < 80 and b < 80)
    red = sum(1 for r, g, b in state if r > 200 and g < 80 and b < 80)
    if red or green < 20:
        return "the state is not PLAYING in green (%d green, %d red pixels)" % (green, red)
    return None
