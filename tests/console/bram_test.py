#!/usr/bin/python3
"""Saved games: C check programs use the backup memory, built as cartridges (the library does
the system card's work itself) and as CD programs (through the stand-in card cdcard/card.asm,
bram.asm, which drives the emulator's memory behind its lock and, like a real card, trusts
any header that starts "HUBM"). Runs of a chain share one mednafen folder, so the memory the
emulator saves as it closes is the next run's: bram_save.c formats and writes, bram_again.c
finds what is left and fills the memory up, bram_damaged.c meets an entry the test damaged in
the saved file. One chain starts on the card and goes on as a cartridge, the other the other
way round: each reads what the other kind wrote, and both leave the same bytes at every step.
After each run the saved file is read here, by this script's own reading of the stored
layout. Besides, each on a memory of its own: a cartridge program on the memory the emulator
gives a cartridge game; two entries of one name and a header or chain of entries changed by
hand, in both kinds; and a card that loses the last byte of each write, which the library's
read-back must catch."""
import glob
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runtime_common as rc  # noqa: E402
from cd_program_test import run  # noqa: E402

# (program, checks it draws); run in this order on the same memory
RUNS = [("bram_save", 26), ("bram_again", 11), ("bram_damaged", 10)]
# the kind each run of a chain is built as: "cd" through the card, "cart" a cartridge
CHAINS = [("cd", "cart", "cart"), ("cart", "cd", "cd")]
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
CART = ("bram_cart", 4)  # a cartridge program on the emulator's fresh memory
CART_SAVED = [(b"KDCART      ", pattern(8, 9))]
LOST = ("bram_lost", 4)  # on a card whose writes lose their last byte
BOTH = [("bram_twins", 11), ("bram_header", 11)]  # each kind on a fresh memory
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


def sav_name(rom):
    """The file mednafen takes the memory from for rom, when it exists: a CD track runs as
    track.cue (tools/snap-rom.py), a cartridge under its own name."""
    return "track.sav" if rom.endswith(".iso") else os.path.basename(rom)[:-4] + ".sav"


def run_saved(root, rom, count, card, home, font, expected):
    """Runs rom on the memory in home; (problems, the memory it saved)."""
    png = rom[:-4] + ".png"
    before = saved_file(home)
    before = before and os.stat(before).st_mtime_ns
    error = rc.snap(root, rom, png, WAIT, (), card, until=rc.finished(font), home=home)
    if error:
        return [error], None
    problems = rc.check_blocks(png, count)
    saved = saved_file(home)
    if saved and before == os.stat(saved).st_mtime_ns:
        return problems + ["mednafen did not save the backup memory again"], None
    if not saved:
        return problems + ["mednafen saved no backup memory (%s)" % os.listdir(os.path.join(home, "sav"))], None
    memory = open(saved, "rb").read()
    os.remove(saved)
    entries, found = read_layout(memory)
    problems += ["the saved memory: " + p for p in found]
    if entries != expected:
        problems.append("the saved memory holds %s" % [(n, d.hex()) for n, d in entries])
    return problems, memory


def run_chain(root, work, index, chain, builds, card, font):
    """The runs of RUNS, each built as chain says, on one memory; (failures, passed, the memory
    saved after each run)."""
    home = os.path.join(work, "mednafen%d" % index)
    os.makedirs(os.path.join(home, "sav"))
    failures, passed, memories = [], 0, []
    for (name, count), kind in zip(RUNS, chain):
        rom = builds[name, kind]
        what = "%s (%s) in the chain %s" % (name, kind, " > ".join(chain))
        problems, memory = run_saved(root, rom, count, card if kind == "cd" else None, home, font,
                                     EXPECTED[name])
        if problems:
            failures.append("%s: %s" % (what, "; ".join(problems)))
            break
        passed += 1
        memories.append(memory)
        if name == "bram_again":
            memory = bytearray(memory)
            memory[DAMAGED] ^= 0x40
        at = RUNS.index((name, count)) + 1
        if at < len(RUNS):
            with open(os.path.join(home, "sav", sav_name(builds[RUNS[at][0], chain[at]])), "wb") as f:
                f.write(memory)
    return failures, passed, memories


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
    builds = {}
    for name, _ in RUNS + BOTH + [CART, LOST]:
        for kind, options in (("cd", ("-cd",)), ("cart", ())):
            if (name, kind) in (("bram_cart", "cd"), ("bram_lost", "cart")):
                continue
            rom, error = rc.compile_c(bin_dir, work, os.path.join(programs, name + ".c"), 2, options)
            if error:
                return rc.finish(failures + [error], passed, work)
            builds[name, kind] = rom

    # each on a memory of its own
    jobs = [(builds[LOST[0], "cd"], LOST[1], os.path.join(work, "losing.pce"))]
    jobs += [(builds[name, kind], count, kind == "cd" and card) for name, count in BOTH for kind in ("cart", "cd")]
    for rom, count, on in jobs:
        job = (rom, rom[:-4] + ".png", WAIT, (), on or None)
        error = rc.snap(root, *job, until=rc.finished(font)) or rc.check_program(root, job, count, font)
        if error:
            failures.append("%s: %s" % (os.path.relpath(rom, work), error))
        else:
            passed += 1
    home = os.path.join(work, "mednafen-cart")
    os.makedirs(os.path.join(home, "sav"))
    problems, _ = run_saved(root, builds[CART[0], "cart"], CART[1], None, home, font, CART_SAVED)
    if problems:
        failures.append("%s: %s" % (CART[0], "; ".join(problems)))
    else:
        passed += 1

    saved = []
    for index, chain in enumerate(CHAINS):
        found, count, memories = run_chain(root, work, index, chain, builds, card, font)
        failures += found
        passed += count
        saved.append(memories)
    # the card and the library store alike, byte for byte
    for step, memories in enumerate(zip(*saved)):
        if memories[0] != memories[1]:
            at = next(i for i in range(SIZE) if memories[0][i] != memories[1][i])
            failures.append("after %s the two chains' memories differ, first at $%04X" % (RUNS[step][0], BASE + at))
    return rc.finish(failures, passed, work)


if __name__ == "__main__":
    sys.exit(main())
