#!/usr/bin/env bash
# Builds the Windows ZIP with CPack from a MinGW-w64 build, unpacks it and
# checks that it holds the program, README.txt, the manual page as plain
# ASCII text, the licence (each text with CR LF line ends) and the MATLAB
# reader, and that the packed program, run under wine, converts the bundled
# example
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
for file in morvalde.exe README.txt morvalde.txt LICENSE.txt morvalde_read.m; do
  test -s "$folder/$file" || { echo "the ZIP lacks $file" >&2; exit 1; }
done
grep -q "^NAME" "$folder/morvalde.txt"
for text in README.txt morvalde.txt LICENSE.txt; do
  # Every line ends in CR LF, and every byte is printable ASCII.
  if grep -q -e $'[^\r]$' -e '^$' "$folder/$text" || LC_ALL=C grep -q $'[^\t\r -~]' "$folder/$text"; then
    echo "$text is not plain ASCII with CR LF line ends" >&2
    exit 1
  fi
done
test "$(wc -l <"$folder/README.txt")" -le 150

"$native/morvalde" "$root/examples/results.txt" "$work/expected.bin" >/dev/null
{ sed 's/$/\r/' "$root/examples/results.txt"; printf '\x1a1 2 3\r\n'; } >"$work/results.txt"
out=$(cd "$work" && wine "$folder/morvalde.exe" results.txt packaged.bin)
test "$out" = $'converting the results from quintor.exe into a binary format.\r'
cmp "$work/expected.bin" "$work/packaged.bin"
echo "windows package test: 1 passed, 0 failed"
