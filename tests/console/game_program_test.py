#!/usr/bin/python3
"""The game of real size (tests/compiler/programs/game.c), compiled at -O0 and -O2, runs on
the console: the title screen shows, and after RUN the playfield, the status texts and a
falling piece are drawn."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402

LEVELS = (0, 2)


def check_title(text):
    problems = []
    if "BLOCKS" not in text[8]:
        problems.append("no title on row 8: %r" % text[8])
    # the prompt blinks every 16 frames
    if "PRESS RUN" not in text[14] and text[14].strip():
        problems.append("row 14 is neither the prompt nor blank: %r" % text[14])
    return problems


def check_play(text):
    problems = []
    if not text[5].startswith(" SCORE") or "NEXT" not in text[5]:
        problems.append("status row 5: %r" % text[5])
    for row in range(5, 23):  # both walls of the 18 rows of the field
        if text[row][10] != "|" or text[row][21] != "|":
            problems.append("walls of row %d: %r" % (row, text[row]))
            break
    if text[23][10:22] != "=" * 12:
        problems.append("floor: %r" % text[23])
    piece = sum(line[11:21].count(ch) for line in text[5:23] for ch in "#@%&*+=")
    if piece != 4:
        problems.append("%d cells of the falling piece" % piece)
    return problems


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("game-")
    failures, passed, jobs = [], 0, []
    source = os.path.join(work, "src")
    os.makedirs(source)
    shutil.copy(os.path.join(root, "tests", "compiler", "programs", "game.c"), source)
    for level in LEVELS:
        rom, error = rc.compile_c(bin_dir, work, os.path.join(source, "game.c"), level)
        if error:
            failures.append(error)
            continue
        jobs.append(("title -O%d" % level, check_title, (rom, rom[:-4] + "-title.png", 2, ())))
        jobs.append(("play -O%d" % level, check_play,
                     (rom, rom[:-4] + "-play.png", 2.5, ("Return:0.5",))))
    def screen(png):
        return [rc.read_text(png, row, font) for row in range(27)]

    def title_shown(png):
        return not check_title(screen(png))
    # the play screen waits for RUN on the title, which a loaded machine shows late
    results = [rc.snap(root, *job, ready=title_shown, until=lambda png, c=check: not c(screen(png)))
               for _, check, job in jobs]
    for (what, check, job), error in zip(jobs, results):
        if not os.path.exists(job[1]):
            failures.append(what + ": " + error)
            continue
        problems = check(screen(job[1]))
        if problems:
            failures.append(what + ": " + "; ".join(problems))
        else:
            passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
