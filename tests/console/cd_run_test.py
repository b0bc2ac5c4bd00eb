#!/usr/bin/python3
"""The manual's way of running a CD program works as written: the .cue and the mednafen command
of docs/library.md (CD programs, step 4) are taken from the manual, the command's card image
replaced by the stand-in card (cdcard/card.asm). The command must be the one the tests run CD
programs with (tools/snap-rom.py), and its .cue, with an audio track after the data track (the
disc mednafen takes for a music CD without -force_module), must boot the program."""
import os
import re
import shlex
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402
from cd_program_test import run  # noqa: E402

PROGRAM = """main() {
	put_string("CD RUNS", 1, 1);
}
"""
SECTOR = 2352


def manual_parts(text):
    """(the .cue, the command's words) from the manual's CD section, or a text saying what is
    missing."""
    section = text.split("## CD programs", 1)[-1].split("\n## ", 1)[0]
    blocks, block = [], None
    for line in section.split("\n"):
        line = line[3:] if line.startswith("   ") else line  # a list item's block
        if line.startswith("```"):
            if block is not None:
                blocks.append("".join(block))
            block = [] if block is None else None
        elif block is not None:
            block.append(line + "\n")
    cues = [b for b in blocks if b.startswith("FILE ")]
    commands = [b.strip() for b in blocks if b.startswith("mednafen ")]
    if len(cues) != 1 or len(commands) != 1:
        return None, None, "the CD section has %d .cue and %d mednafen blocks" % (len(cues), len(commands))
    return cues[0], shlex.split(commands[0]), None


def check_manual_parts():
    """The reader above on small fixtures: the blocks are found indented as list items, and a
    section without its command is reported."""
    good = ("## CD programs\n```c\nmain() {}\n```\n1. x:\n\n   ```\n   FILE \"a.iso\" BINARY\n   ```\n\n"
            "   ```\n   mednafen -x y a.cue\n   ```\n## Saved\n```\nmednafen other\n```\n")
    faults = []
    if manual_parts(good) != ('FILE "a.iso" BINARY\n', ["mednafen", "-x", "y", "a.cue"], None):
        faults.append("the manual reader on a fixture: %s" % (manual_parts(good),))
    if manual_parts(good.replace("mednafen -x", "run -x"))[2] is None:
        faults.append("the manual reader found a command where there is none")
    return faults


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    work = rc.scratch("cdrun-")
    failures = check_manual_parts()
    passed = 0 if failures else 1
    cue, words, error = manual_parts(open(os.path.join(root, "docs", "library.md")).read())
    if error:
        return rc.finish(failures + [error], passed, work)

    # the command: the tests' options, a card image, the .cue
    tool = rc.snap_rom_module(root)
    card_image = words[-2] if len(words) == len(tool.CD_OPTIONS) + 3 else None
    expected = ["mednafen"] + list(tool.CD_OPTIONS) + [card_image, "game.cue"]
    if words != expected or not card_image.endswith(".pce"):
        return rc.finish(failures + ["the manual's command %s is not `mednafen %s CARD.pce game.cue`"
                                     % (words, " ".join(tool.CD_OPTIONS))], passed, work)
    passed += 1

    # the .cue's files: the program as game.iso, a second of silence as music.bin
    source = os.path.join(work, "game.c")
    with open(source, "w") as f:
        f.write(PROGRAM)
    iso, error = rc.compile_c(bin_dir, work, source, 2, ("-cd",))
    if error:
        return rc.finish(failures + [error], passed, work)
    disc = os.path.join(work, "disc")
    os.makedirs(disc)
    shutil.copy(iso, os.path.join(disc, "game.iso"))
    files = re.findall(r'^FILE "([^"]+)" BINARY', cue, re.M)
    if files != ["game.iso", "music.bin"] or "AUDIO" not in cue:
        return rc.finish(failures + ["the manual's .cue names %s, with no audio track or other files" % files],
                         passed, work)
    with open(os.path.join(disc, "music.bin"), "wb") as f:
        f.write(bytes(75 * SECTOR))
    with open(os.path.join(disc, "game.cue"), "w") as f:
        f.write(cue)

    for name in ("card.asm", "bram.asm"):
        shutil.copy(os.path.join(root, "tests", "console", "cdcard", name), work)
    error = run([os.path.join(bin_dir, "pcewright"), "-raw", "card.asm"], work)
    png = os.path.join(work, "game.png")
    error = error or rc.snap(root, os.path.join(disc, "game.cue"), png, 3, (), os.path.join(work, "card.pce"),
                             until=rc.finished(font, mark="CD RUNS"))
    if error:
        failures.append("the manual's .cue and command: %s" % error)
    else:
        passed += 1
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
