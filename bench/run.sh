#!/usr/bin/env bash
# Throughput benchmark: builds in Release, generates a text results file per
# style, checks that morvalde writes the same bytes as the plain stdio
# converter, then times morvalde, the stdio converter, `wc -l` and the
# reading and writing alone (bench/io_only.cpp: the same blocks read, the
# same number of bytes written, nothing converted) on each file side by
# side and prints a table of medians.
#
# morvalde, the stdio converter and io_only are timed writing a new output
# file, the one of the run before deleted first and outside the timing, as
# a conversion usually writes.  morvalde and the stdio converter are also
# timed overwriting the output of their run before (column overwrite_vs_base):
# the kernel then first frees the old file's pages and blocks, and each
# program pays that.
#
#   bench/run.sh            100 MB per style, 5 runs each
#   MB=5000 STYLES=fixed bench/run.sh     one large file, to see memory stay flat
#   KERNEL=avx2 bench/run.sh   the program built with the kernels up to avx2
#                              only (portable, sse42, avx2 or avx512, the
#                              default): the best of those the processor runs
#
# Needs cmake, a C++ compiler and Google Benchmark (libbenchmark-dev).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
kernel=${KERNEL:-avx512}
build=${BUILD:-$root/build-bench-$kernel}
data=${DATA:-/tmp/morvalde-bench}
mb=${MB:-100}
runs=${RUNS:-5}
styles=${STYLES:-fixed scientific shortest fixed-crlf}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVALDE_BUILD_TESTS=OFF \
  -DMORVALDE_BUILD_BENCHMARKS=ON -DMORVALDE_MAX_KERNEL="$kernel" >/dev/null
cmake --build "$build" -j2 >/dev/null
mkdir -p "$data"

# Runs a command; appends "<wall seconds> <peak KiB>" to the file $1
# (bench/time_run.cpp).
measure() { "$build/bench/time_run" "$@"; }

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

echo "kernels up to: $kernel"
printf '%-11s %8s %10s %12s %12s %18s %12s %10s %12s %10s\n' style MB/s morvalde_s baseline_s vs_baseline \
  overwrite_vs_base vs_wc_l io_only_s io_vs_base peak_KiB
for style in $styles; do
  input="$data/$style.txt"
  [ -f "$input" ] && [ "$(stat -c %s "$input")" -ge $(( mb * 1000000 )) ] ||
    "$build/bench/generate_results" "$style" "$mb" 1 "$input"
  "$build/morvalde" "$input" "$data/morvalde.bin" >/dev/null
  "$build/bench/baseline_stdio" "$input" "$data/baseline.bin"
  cmp -s "$data/morvalde.bin" "$data/baseline.bin" || {
    echo "$style: morvalde's output differs from the stdio converter's" >&2
    exit 1
  }
  output_bytes=$(stat -c %s "$data/morvalde.bin")
  rm -f "$data"/*.log
  for _ in $(seq "$runs"); do
    rm -f "$data/morvalde.bin"
    measure "$data/m.log" "$build/morvalde" "$input" "$data/morvalde.bin"
    rm -f "$data/baseline.bin"
    measure "$data/b.log" "$build/bench/baseline_stdio" "$input" "$data/baseline.bin"
    measure "$data/mo.log" "$build/morvalde" "$input" "$data/morvalde.bin"
    measure "$data/bo.log" "$build/bench/baseline_stdio" "$input" "$data/baseline.bin"
    measure "$data/w.log" wc -l "$input"
    rm -f "$data/io_only.bin"
    measure "$data/i.log" "$build/bench/io_only" "$input" "$data/io_only.bin" "$output_bytes"
  done
  m=$(cut -d' ' -f1 "$data/m.log" | median)
  b=$(cut -d' ' -f1 "$data/b.log" | median)
  mo=$(cut -d' ' -f1 "$data/mo.log" | median)
  bo=$(cut -d' ' -f1 "$data/bo.log" | median)
  w=$(cut -d' ' -f1 "$data/w.log" | median)
  i=$(cut -d' ' -f1 "$data/i.log" | median)
  rss=$(cut -d' ' -f2 "$data/m.log" "$data/mo.log" | sort -n | tail -1)
  bytes=$(stat -c %s "$input")
  awk -v s="$style" -v m="$m" -v b="$b" -v mo="$mo" -v bo="$bo" -v w="$w" -v i="$i" -v r="$rss" \
    -v n="$bytes" 'BEGIN {
    printf "%-11s %8.0f %10.3f %12.3f %12.3f %18.3f %12.2f %10.3f %12.3f %10d\n",
      s, n / m / 1e6, m, b, m / b, mo / bo, m / w, i, i / b, r }'
done
