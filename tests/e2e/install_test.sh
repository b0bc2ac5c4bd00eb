#!/bin/sh
# An installed toolchain works with nothing set: the programs find the run-time
# library and the CD boot area under their prefix.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! "$@"; then echo "FAILED: $*"; fail=1; fi; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null || { echo "install failed"; exit 1; }
bin=$work/prefix/bin
mkdir "$work/run" && cd "$work/run" || exit 1
cp "$src/examples/c/demo.c" .
run() { env -i PATH=/usr/bin:/bin "$@" >>"$work/log" 2>&1; }

check run "$bin/keldra" demo.c
check test -s demo.pce
check run "$bin/keldra" -cd demo.c
check test "$(stat -c %s demo.iso)" -eq 614400
check test "$(dd if=demo.iso bs=1 skip=2080 count=23 status=none)" = "PC Engine CD-ROM SYSTEM"
check run "$bin/trackweld" track.iso demo.pce
check cmp -n 4096 demo.iso track.iso
check test "$(readlink "$bin/neswright")" = pcewright
printf '\t.org $C000\n\tlda #1\n' > nes.asm
check run "$bin/neswright" nes.asm
check test -s nes.nes
[ $fail = 0 ] || cat "$work/log"
exit $fail
