#!/usr/bin/env bash
# Builds the Windows ZIP with CPack from a MinGW-w64 build, unpacks it and
# checks that it holds the program, the README and the manual page as text,
# and that the packed program, run under wine, converts the bundled example
# (CR LF line ends and a 0x1A added, as Windows programs write) to the same
# bytes as the program of a native build.  Run by .ci/run.
#
#   tests/windows_package_test.sh WINDOWS_BUILD_DIR NATIVE_BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
zip=$(ls "$work"/package/morvalde-*-windows-x86_64.zip)
unzip -q "$zip" -d "$work/unpacked"
folder=$(ls -d "$work"/unpacked/morvalde-*)
for file in morvalde.exe README.md morvalde.txt; do
  test -s "$folder/$file" || { echo "the ZIP lacks $file" >&2; exit 1; }
done
grep -q "^NAME" "$folder/morvalde.txt"

"$native/morvalde" "$root/examples/results.txt" "$work/expected.bin" >/dev/null
{ sed 's/$/\r/' "$root/examples/results.txt"; printf '\x1a1 2 3\r\n'; } >"$work/results.txt"
out=$(cd "$work" && wine "$folder/morvalde.exe" results.txt packaged.bin)
test "$out" = $'converting the results from quintor.exe into a binary format.\r'
cmp "$work/expected.bin" "$work/packaged.bin"
echo "windows package test: 1 passed, 0 failed"
