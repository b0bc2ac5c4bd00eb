#!/usr/bin/python3
"""examples/c/demo.c, compiled by keldra with nothing set: its title in colour, the
ball, and the ball moving right while the pad's right key (mednafen: D) is held."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402


def yellow_left_edge(png):
    (w, h), px = rc.pixels(png)
    xs = [x for y in range(h) for x in range(w) if px[x, y][0] > 200 and px[x, y][1] > 150 and px[x, y][2] < 80]
    return min(xs) if xs else None


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("runtime-example-")
    failures = []
    rom, error = rc.compile_c(bin_dir, work, os.path.join(root, "examples", "c", "demo.c"), 2)
    if error:
        return rc.finish([error], 0, work)
    still, moved = os.path.join(work, "still.png"), os.path.join(work, "moved.png")
    # A loaded machine may start the emulator late: a frame from before the first sprite
    # update has no ball yet, so each screen is waited for, and the key is pressed only once
    # the ball is there.
    def ball(png):
        return yellow_left_edge(png) is not None

    def status_shown(png):
        return ball(png) and rc.read_text(png, 25, font).split() == ["X", "120", "Y", "104"]
    error = rc.snap(root, rom, still, 1.5, until=status_shown)
    error = error or rc.snap(root, rom, moved, 1.0, ("d:1.0",), ready=status_shown, until=ball)
    if error and not (os.path.exists(still) and os.path.exists(moved)):
        return rc.finish([error], 0, work)
    title = rc.read_text(still, 3, font)
    if title.strip() != "WRIGHT C DEMO":
        failures.append("title row shows %r" % title)
    (w, h), px = rc.pixels(still)
    if px[9 * 8 + 1, rc.FIRST_LINE + 3 * 8 + 1] == px[0, h - 1]:
        failures.append("the title has no ink where its W begins")
    status = rc.read_text(still, 25, font).split()
    if status != ["X", "120", "Y", "104"]:
        failures.append("status row shows %r" % status)
    left, right = yellow_left_edge(still), yellow_left_edge(moved)
    if left is None:
        failures.append("no ball on the screen")
    elif right is None or right <= left + 20:
        failures.append("the ball did not move right with the pad (%s -> %s)" % (left, right))
    moved_status = rc.read_text(moved, 25, font).split()
    if len(moved_status) != 4 or not moved_status[1].isdigit() or int(moved_status[1]) <= 140:
        failures.append("after the key the status row shows %r" % moved_status)
    return rc.finish(failures, 0 if failures else 1, work)


if __name__ == "__main__":
    sys.exit(main())
