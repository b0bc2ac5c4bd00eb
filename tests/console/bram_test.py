#!/usr/bin/python3
"""Saved games: C check programs built with -cd use the backup memory through the stand-in
card (cdcard/card.asm, bram.asm), which drives the emulator's memory behind its lock. Three
runs share one mednafen folder, so the memory the emulator saves as it closes is the next
run's: bram_save.c formats and writes, bram_again.c finds what is left and fills the memory
up, bram_damaged.c meets an entry the test damaged in the saved file. After each run the
saved file is read here, by this script's own reading of the stored layout. Besides: a
cartridge program (no card: the raw bytes only), and a card that loses the last byte of each
write, which the library's read-back must catch."""
import glob
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402
from cd_program_test import run  # noqa: E402

# (program, checks it draws); run in this order on the same memory
RUNS = [("bram_save", 25), ("bram_again", 11), ("bram_damaged", 10)]
SIZE = 2048
BASE = 0x8000  # where the header's pointers see the memory
WAIT = 4


def pattern(n, seed):
    """What the check programs' fill(p, n, seed) writes."""
    return bytes((seed + i * 7) & 255 for i in range(n))


def second(last=0):
    """The entry KDSECOND as bram_save.c leaves it, with its last byte."""
    data = bytearray(100)
    data[10:30] = pattern(20, 50)
    data[99] = last
    return (b"KDSECOND    ", bytes(data))


# the entries in the saved memory after each run
EXPECTED = {"bram_save": [second()], "bram_again": [second(77)],
            "bram_damaged": [(b"KDTHIRD     ", bytes([1, 2, 3, 4]))]}
DAMAGED = 0x10 + 16 + 15  # a data byte of KDSECOND, changed before bram_damaged runs
CART = ("bram_cart", 4)  # a cartridge program: no card, the raw bytes only
LOST = ("bram_lost", 4)  # on a card whose writes lose their last byte
LOSING_CARD = 'LOSING_WRITES\t.equ 1\n\t.include "card.asm"\n'


def read_layout(memory):
    """(entries as (name, data), problems): the header, each entry's size and checksum (its
    bytes from the name to its end add up, with the stored checksum, to 0), the end word at
    the first free byte and nothing but zeroes after it."""
    problems = []
    if len(memory) != SIZE:
        return [], ["%d bytes, not %d" % (len(memory), SIZE)]
    if memory[:4] != b"HUBM":
        return [], ["the header starts %r" % memory[:4]]
    end, free = struct.unpack_from("<HH", memory, 4)
    if end != BASE + SIZE:
        problems.append("the end pointer is $%04X" % end)
    if memory[8:16] != bytes(8):
        problems.append("header bytes 8-15 are not zero")
    if not BASE + 16 <= free <= BASE + SIZE - 2:
        return [], problems + ["the free pointer is $%04X" % free]
    entries, at = [], 16
    while True:
        size, = struct.unpack_from("<H", memory, at)
        if size == 0:
            break
        if size < 16 or at + size > free - BASE:
            problems.append("the entry at $%04X has size %d" % (BASE + at, size))
            return entries, problems
        stored, = struct.unpack_from("<H", memory, at + 2)
        if (sum(memory[at + 4:at + size]) + stored) & 0xFFFF:
            problems.append("the checksum of the entry at $%04X does not hold" % (BASE + at))
        entries.append((bytes(memory[at + 4:at + 16]), bytes(memory[at + 16:at + size])))
        at += size
    if at != free - BASE:
        problems.append("the entries end at $%04X, the free pointer says $%04X" % (BASE + at, free))
    if any(memory[at:]):
        problems.append("bytes after the end of the entries are not zero")
    return entries, problems


def check_layout_reader():
    """The reader above finds the faults it is there for (a small fixture of each)."""
    good = bytearray(SIZE)
    good[:8] = b"HUBM" + struct.pack("<HH", BASE + SIZE, BASE + 16 + 20)
    entry = bytearray(20)
    entry[0:2] = struct.pack("<H", 20)
    entry[4:16] = b"KDFIXTURE   "
    entry[16:20] = b"\x01\x02\x03\x04"
    entry[2:4] = struct.pack("<H", -sum(entry[4:]) & 0xFFFF)
    good[16:36] = entry
    cases = [("sound", good, 0)]
    for what, at, byte in (("bad checksum", 33, 9), ("short size", 16, 8),
                           ("free pointer off", 6, 40), ("header", 0, ord("X")),
                           ("leftover byte", 100, 1)):
        bad = bytearray(good)
        bad[at] = byte
        cases.append((what, bad, 1))
    faults = []
    for what, memory, problems in cases:
        entries, found = read_layout(memory)
        if bool(found) != bool(problems) or (not problems and entries != [(b"KDFIXTURE   ", b"\x01\x02\x03\x04")]):
            faults.append("the layout reader on a fixture with %s: %s %s" % (what, entries, found))
    return faults


def saved_file(home):
    """The one file of backup memory mednafen saved in home, or None."""
    files = glob.glob(os.path.join(home, "sav", "*.sav"))
    return files[0] if len(files) == 1 else None


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pcewright = os.path.join(bin_dir, "pcewright")
    font = rc.load_font(os.path.join(root, "runtime", "font.asm"))
    programs = os.path.join(root, "tests", "runtime", "programs")
    work = rc.scratch("bram-")
    failures = check_layout_reader()
    passed = 0 if failures else 1

    for f in ("card.asm", "bram.asm", "reader.asm"):
        shutil.copy(os.path.join(root, "tests", "console", "cdcard", f), work)
    with open(os.path.join(work, "losing.asm"), "w") as f:
        f.write(LOSING_CARD)
    error = run([pcewright, "-raw", "card.asm"], work) or run([pcewright, "-raw", "losing.asm"], work)
    if error:
        return rc.finish(failures + [error], passed, work)
    card = os.path.join(work, "card.pce")
    tracks = []
    for name, _ in RUNS:
        iso, error = rc.compile_c(bin_dir, work, os.path.join(programs, name + ".c"), 2, ("-cd",))
        if error:
            return rc.finish(failures + [error], passed, work)
        tracks.append(iso)

    # each on a memory of its own
    for (name, count), options, on in ((CART, (), None), (LOST, ("-cd",), "losing.pce")):
        rom, error = rc.compile_c(bin_dir, work, os.path.join(programs, name + ".c"), 2, options)
        if not error:
            job = (rom, rom[:-4] + ".png", WAIT, (), on and os.path.join(work, on))
            error = rc.snap(root, *job, until=rc.finished(font)) or rc.check_program(root, job, count, font)
        if error:
            failures.append("%s: %s" % (name, error))
        else:
            passed += 1

    home = os.path.join(work, "mednafen")
    os.makedirs(os.path.join(home, "sav"))
    for (name, count), iso in zip(RUNS, tracks):
        png = iso[:-4] + ".png"
        before = saved_file(home)
        before = before and os.stat(before).st_mtime_ns
        error = rc.snap(root, iso, png, WAIT, (), card, until=rc.finished(font), home=home)
        if error:
            failures.append("%s: %s" % (name, error))
            break
        problems = rc.check_blocks(png, count)
        saved = saved_file(home)
        if saved and before == os.stat(saved).st_mtime_ns:
            problems.append("mednafen did not save the backup memory again")
        elif not saved:
            problems.append("mednafen saved no backup memory (%s)" % os.listdir(os.path.join(home, "sav")))
        else:
            memory = open(saved, "rb").read()
            entries, found = read_layout(memory)
            problems += ["the saved memory: " + p for p in found]
            if entries != EXPECTED[name]:
                problems.append("the saved memory holds %s" % [(n, d.hex()) for n, d in entries])
            # every track is its own game to mednafen; a file under the plain name is taken
            # by the next one
            os.replace(saved, os.path.join(home, "sav", "track.sav"))
        if problems:
            failures.append("%s: %s" % (name, "; ".join(problems)))
            break
        passed += 1
        if name == "bram_again":
            path = os.path.join(home, "sav", "track.sav")
            memory = bytearray(open(path, "rb").read())
            memory[DAMAGED] ^= 0x40
            with open(path + ".tmp", "wb") as f:
                f.write(memory)
            os.replace(path + ".tmp", path)
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
