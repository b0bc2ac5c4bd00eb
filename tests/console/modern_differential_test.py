#!/usr/bin/python3
"""A few random programs of tests/differential/gen_modern.py (the newer forms: unsigned and
signed types, casts, compound assignments as values, initialised locals and arrays, static
locals, enum, typedef, macros, prototypes, goto, sizeof, element forms; fixed seeds) compiled
by keldra at each of the generator's levels run on the console: every function's checksum must
be the one the generator's 16-bit model computes. The model is first held against a table of
the values C gives."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import differential_test as dt  # noqa: E402

if __name__ == "__main__":
    sys.exit(dt.main(("modern",), check_model=True))
