#!/bin/sh
# Assembles every example: examples/pce/*.asm with pcewright, examples/nes/*.asm with neswright.
set -e
bin=$(cd "$1" && pwd)
top=$(pwd)
for dir in pce nes; do
  [ -d "examples/$dir" ] || continue
  tool=$bin/${dir}wright
  for src in examples/$dir/*.asm; do
    [ -e "$src" ] || continue
    case "$(head -c 200 "$src")" in *"; not a main file"*) continue ;; esac
    echo "== $src"
    (cd "examples/$dir" && PCE_INCLUDE="$top/examples/$dir" NES_INCLUDE="$top/examples/$dir" \
        "$tool" -S -l 2 "$(basename "$src")" >/dev/null) || { echo "example $src failed" >&2; exit 1; }
  done
done
