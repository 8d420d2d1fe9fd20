#!/usr/bin/env bash
# Installs the program with `cmake --install` into a staging folder, then
# builds the Debian package with CPack, installs it, runs it on the bundled
# example, and removes it again.  Needs root (dpkg); run by .ci/run.
#
#   tests/package_test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/morvalde" "$root/examples/results.txt" "$work/expected.bin" >/dev/null

# cmake --install: the program, the manual page, the MATLAB reader and the
# licence land under the prefix.
cmake --install "$build" --prefix "$work/stage" >/dev/null
test -x "$work/stage/bin/morvalde"
test -f "$work/stage/share/man/man1/morvalde.1"
test -f "$work/stage/share/morvalde/morvalde_read.m"
grep -q "MIT License" "$work/stage/share/doc/morvalde/copyright"
"$work/stage/bin/morvalde" "$root/examples/results.txt" "$work/staged.bin" >/dev/null
cmp "$work/expected.bin" "$work/staged.bin"

# The Debian package: install, run, read the manual page, remove.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/morvalde_*.deb)
dpkg -i "$deb" >/dev/null
trap 'dpkg -r morvalde >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
test "$(command -v morvalde)" = /usr/bin/morvalde
out=$(cd "$work" && morvalde "$root/examples/results.txt" packaged.bin)
test "$out" = "converting the results from quintor.exe into a binary format."
cmp "$work/expected.bin" "$work/packaged.bin"
man -w morvalde >/dev/null
test -f /usr/share/morvalde/morvalde_read.m
grep -q "MIT License" /usr/share/doc/morvalde/copyright
dpkg -r morvalde >/dev/null
if command -v morvalde >/dev/null; then
  echo "morvalde is still installed after dpkg -r" >&2
  exit 1
fi
echo "package test: 1 passed, 0 failed"
