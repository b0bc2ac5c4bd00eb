#!/bin/sh
# Installs the Debian packages the build needs ("build") or the tests need too ("test").
# Only acts as root; otherwise it names what is missing and lets the build try anyway.
set -e
need="g++ cmake make"
# time gives bench/compiler.py the peak memory of keldra alone
[ "$1" = test ] && need="$need libgtest-dev cc65 mednafen xvfb xdotool python3-pil python3-numpy time"
missing=""
for p in $need; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "missing packages:$missing (run as root to install them)" >&2
fi
