#!/usr/bin/env bash
# An input larger than 4 GiB streamed through a pipe: checks the output's
# size and a sample of its entries.  Not run in CI (it writes about 1.7 GB).
#
#   bench/large_input.sh [GIGABYTES]      (default 4.5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
data=${DATA:-/tmp/morvalde-large}
gigabytes=${1:-4.5}
mkdir -p "$data"
cmake -S "$root" -B "$build" >/dev/null && cmake --build "$build" -j2 >/dev/null

# Every record the same but its first field, which counts records modulo 10^5.
line_bytes=0
record() { printf '%6d     -1      0     12    1.500000   -0.250000    2.000000    0.000000    1.000000    0.500000   -3.000000   10.000000    0.125000       0.7500   1.00000e+02\n' "$1"; }
line_bytes=$(record 0 | wc -c)
total=$(awk -v g="$gigabytes" 'BEGIN {printf "%.0f", g * 1073741824}')
records=$(( total / line_bytes ))

producer() {
  echo "header"
  awk -v n="$records" 'BEGIN {
    for (i = 0; i < n; i++)
      printf "%6d     -1      0     12    1.500000   -0.250000    2.000000    0.000000    1.000000    0.500000   -3.000000   10.000000    0.125000       0.7500   1.00000e+02\n", i % 100000 }'
}
echo "streaming $records records ($(( records * line_bytes )) bytes) through a pipe"
/usr/bin/time -f "%e s, peak %M KiB" "$build/morvalde" <(producer) "$data/out.bin"
size=$(stat -c %s "$data/out.bin")
echo "output: $size bytes, expected $(( records * 60 ))"
[ "$size" -eq $(( records * 60 )) ]
# Sample entries: the first field counts records, the rest is fixed.
reference=$(cd "$data" && printf 'h\n%s\n' "$(record 0)" >one.txt && "$build/morvalde" one.txt one.bin >/dev/null && od -An -tx1 -j4 -N56 one.bin)
for i in 0 1 99999 100000 $(( records / 2 )) $(( records - 1 )); do
  first=$(od -An -td4 -j $(( i * 60 )) -N4 "$data/out.bin" | tr -d ' ')
  rest=$(od -An -tx1 -j $(( i * 60 + 4 )) -N56 "$data/out.bin")
  [ "$first" -eq $(( i % 100000 )) ] && [ "$rest" = "$reference" ] || {
    echo "entry $i is wrong" >&2
    exit 1
  }
done
echo "large input: 1 passed, 0 failed"
rm -f "$data/out.bin"
