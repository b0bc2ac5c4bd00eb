"""What scroller.pce shows: at the start the faded-in level under the status line with a
score of zeros; after RUN (held for a while) the view has moved on and the score has grown."""
from PIL import Image

SHOTS = [("start", 3, []), ("play", 3, ["Return:2.5"])]

SKY = (0x157 >> 3 & 7, 0x157 >> 6 & 7, 0x157 & 7)     # red, green, blue of the sky, 0 to 7
FIRST_LINE = 7                                       # text row 0 in the console's frame


def level(p):
    return tuple(round(c * 7 / 255) for c in p[:3])


def digit_cells(px):
    """The six cells of the score (text row 0, columns 7 to 12) as pixel tuples."""
    return [tuple(px[x, y] for y in range(FIRST_LINE, FIRST_LINE + 8) for x in range(56 + 8 * k, 64 + 8 * k))
            for k in range(6)]


def check(png_path, shot):
    im = Image.open(png_path).convert("RGB")
    px = im.load()
    w, h = im.size
    sky = sum(1 for y in range(40, 120, 4) for x in range(0, w, 4) if level(px[x, y]) == SKY)
    if sky < 200:
        return "%s: the sky is not there at full colour (%d samples)" % (shot, sky)
    band = {px[x, y] for y in range(FIRST_LINE, FIRST_LINE + 8) for x in range(8, 48)}
    if len(band) < 2:
        return "%s: no status text" % shot
    cells = digit_cells(px)
    if len(set(cells[0])) < 2:
        return "%s: no score digits" % shot
    if shot == "start" and len(set(cells)) != 1:
        return "start: the score is not 000000"
    if shot == "play" and len(set(cells)) == 1:
        return "play: the score did not grow"
    return None
