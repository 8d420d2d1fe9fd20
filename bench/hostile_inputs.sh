#!/usr/bin/env bash
# Cost that grows with the input, never faster: times morvalde on 100 MB
# inputs built to be hard (one token of digits, signs and points, white space
# only, records of one-character tokens, records whose every field is
# unreadable, one header line without a line feed, 0x1A at the very start;
# and for the line rule: lines of ten junk words, one 20 MB line of junk
# before records, long junk lines between records, and the fixed-style
# records with an odd line after each) beside the 100 MB fixed-style file,
# and prints each time, its ratio to the fixed-style file's, and peak
# memory.
#
#   bench/hostile_inputs.sh        (MB=100 RUNS=3 by default)
#   KERNEL=avx2 bench/hostile_inputs.sh   the kernels up to avx2 only, as
#                                  for bench/run.sh
set -eu  # no pipefail: `yes | head` ends yes with SIGPIPE

root=$(cd "$(dirname "$0")/.." && pwd)
kernel=${KERNEL:-avx512}
build=${BUILD:-$root/build-bench-$kernel}
data=${DATA:-/tmp/morvalde-bench}
mb=${MB:-100}
runs=${RUNS:-3}
bytes=$(( mb * 1000000 ))

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVALDE_BUILD_TESTS=OFF \
  -DMORVALDE_BUILD_BENCHMARKS=ON -DMORVALDE_MAX_KERNEL="$kernel" >/dev/null
cmake --build "$build" -j2 >/dev/null
mkdir -p "$data"

# repeat TEXT FILE: a header line, then TEXT repeated to the size.
repeat() {
  { printf 'header\n'; yes -- "$1" | tr -d '\n' | head -c "$bytes"; printf '\n'; } >"$2"
}
[ -f "$data/fixed.txt" ] || "$build/bench/generate_results" fixed "$mb" 1 "$data/fixed.txt"
repeat 1 "$data/digits.txt"
repeat '+-.' "$data/signs-and-points.txt"
{ printf 'header\n'; head -c "$bytes" /dev/zero | tr '\0' ' '; } >"$data/white-space.txt"
# Whole records of ones and zeros, 30 bytes each: an edge at every byte.
{ printf 'header\n'; yes -- '1 1 1 1 0 0 0 0 0 0 0 0 0 0 0' | head -n $(( bytes / 30 )); } \
  >"$data/one-character-tokens.txt"
{ printf 'header\n'; yes -- 'x , nan inf ***** + - . e 1,5 # @ ! ? y' | head -c "$bytes"; } >"$data/unreadable.txt"
{ yes -- hhhhhhhh | tr -d '\n' | head -c "$bytes"; } >"$data/header-only.txt"
{ printf '\x1a'; head -c "$bytes" "$data/fixed.txt"; } >"$data/end-of-text-first.txt"
# Every pass spoils, and the look ahead of the line rule finds no line of
# fifteen words near: it must not scan the same text again and again.
{ printf 'header\n'; yes -- 'a b c d e f g h i j' | head -c "$bytes"; } >"$data/ten-junk-words.txt"
{ printf 'header\n'; yes -- 'junk' | tr '\n' ' ' | head -c 20000000; printf '\n';
  tail -n +2 "$data/fixed.txt" | head -c $(( bytes - 20000000 )); } >"$data/20-mb-junk-line.txt"
# A line of 10,000 characters of junk words after each record; and the
# fixed-style records with an odd line after each (units, a note, a
# repeated header, a separator).
junk=$(yes -- '#junk' | head -n 1667 | tr '\n' ' ')
awk -v junk="$junk" -v limit="$bytes" 'NR == 1 { print; next }
  { print; print junk; n += length($0) + length(junk) + 2; if (n > limit) exit }' \
  "$data/fixed.txt" >"$data/junk-lines-between.txt"
awk 'BEGIN { odd[0] = "[-] [-] [-] [-] [MPa] [MPa] [MPa] [MPa] [MPa] [MPa] [MPa] [MPa] [MPa] [J] [-]"
               odd[1] = "# note: the solver took a smaller step here"
               odd[2] = "step elem node case sxx syy szz sxy syz szx energy error"
               odd[3] = "----------" }
  NR == 1 { print; next }
  { print; print odd[NR % 4] }' \
  "$data/fixed.txt" >"$data/odd-line-after-each.txt"

# Median wall seconds of RUNS runs, and the peak resident KiB (each run
# timed by bench/time_run.cpp).
time_it() {
  rm -f "$data/hostile.log"
  for _ in $(seq "$runs"); do
    "$build/bench/time_run" "$data/hostile.log" "$build/morvalde" "$1" "$data/out.bin"
  done
  sort -n "$data/hostile.log" | awk '{a[NR]=$1; if ($2 > r) r = $2} END {printf "%.3f %d\n", a[int((NR+1)/2)], r}'
}

read -r fixed fixed_rss < <(time_it "$data/fixed.txt")
printf '%-22s %9s %9s %10s\n' input seconds vs_fixed peak_KiB
printf '%-22s %9.3f %9.2f %10d\n' fixed "$fixed" 1 "$fixed_rss"
for name in digits signs-and-points white-space one-character-tokens unreadable header-only \
    end-of-text-first ten-junk-words 20-mb-junk-line junk-lines-between odd-line-after-each; do
  read -r t rss < <(time_it "$data/$name.txt")
  printf '%-22s %9.3f %9.2f %10d\n' "$name" "$t" "$(awk -v a="$t" -v b="$fixed" 'BEGIN {print a / b}')" "$rss"
done
