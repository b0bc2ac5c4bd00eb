#!/bin/sh
# Assembles every example: examples/pce/*.asm with pcewright, examples/nes/*.asm with neswright.
# Include files mark themselves with "; not a main file" near their top.
set -e
bin=$(cd "$1" && pwd)
for dir in pce nes; do
  [ -d "examples/$dir" ] || continue
  tool=$bin/${dir}wright
  for src in examples/$dir/*.asm; do
    [ -e "$src" ] || continue
    case "$(head -c 200 "$src")" in *"; not a main file"*) continue ;; esac
    echo "assembling $src"
    log=$(cd "examples/$dir" && "$tool" -S -l 2 "$(basename "$src")" 2>&1) || status=$?
    case "$log" in *"error(s)"*) status=1 ;; esac
    if [ "${status:-0}" != 0 ]; then
      printf '%s\n' "$log" >&2
      echo "example $src failed" >&2
      exit 1
    fi
  done
done
# C examples: keldra compiles each and starts pcewright on the result.
for src in examples/c/*.c; do
  [ -e "$src" ] || continue
  echo "compiling $src"
  log=$(cd examples/c && "$bin/keldra" "$(basename "$src")" 2>&1) || status=$?
  case "$log" in *"error(s)"*|*"Error(s)"*) status=1 ;; esac
  if [ "${status:-0}" != 0 ]; then
    printf '%s\n' "$log" >&2
    echo "example $src failed" >&2
    exit 1
  fi
done
