#!/usr/bin/env bash
# Throughput benchmark: builds in Release, generates a text results file per
# style, checks that morvalde writes the same bytes as the plain stdio
# converter, then times morvalde, the stdio converter, `wc -l` and the
# reading and writing alone (bench/io_only.cpp: the same blocks read, the
# same number of bytes written, nothing converted) on each file side by
# side and prints a table of medians.
#
#   bench/run.sh            100 MB per style, 5 runs each
#   MB=5000 STYLES=fixed bench/run.sh     one large file, to see memory stay flat
#
# Needs cmake, a C++ compiler, Google Benchmark (libbenchmark-dev) and GNU
# time (/usr/bin/time, package "time").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
data=${DATA:-/tmp/morvalde-bench}
mb=${MB:-100}
runs=${RUNS:-5}
styles=${STYLES:-fixed scientific shortest fixed-crlf}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVALDE_BUILD_TESTS=OFF \
  -DMORVALDE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 >/dev/null
mkdir -p "$data"

# Runs a command; appends "<wall seconds> <peak KiB>" to the file $1.
measure() {
  local log=$1
  shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$data/rss" "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( end - start ))e-9 $(cat "$data/rss")" | awk '{printf "%.4f %d\n", $1, $2}' >>"$log"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

printf '%-11s %8s %10s %12s %12s %12s %10s %12s %10s\n' style MB/s morvalde_s baseline_s vs_baseline \
  vs_wc_l io_only_s io_vs_base peak_KiB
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
    measure "$data/m.log" "$build/morvalde" "$input" "$data/morvalde.bin"
    measure "$data/b.log" "$build/bench/baseline_stdio" "$input" "$data/baseline.bin"
    measure "$data/w.log" wc -l "$input"
    measure "$data/i.log" "$build/bench/io_only" "$input" "$data/io_only.bin" "$output_bytes"
  done
  m=$(cut -d' ' -f1 "$data/m.log" | median)
  b=$(cut -d' ' -f1 "$data/b.log" | median)
  w=$(cut -d' ' -f1 "$data/w.log" | median)
  i=$(cut -d' ' -f1 "$data/i.log" | median)
  rss=$(cut -d' ' -f2 "$data/m.log" | sort -n | tail -1)
  bytes=$(stat -c %s "$input")
  awk -v s="$style" -v m="$m" -v b="$b" -v w="$w" -v i="$i" -v r="$rss" -v n="$bytes" 'BEGIN {
    printf "%-11s %8.0f %10.3f %12.3f %12.3f %12.2f %10.3f %12.3f %10d\n",
      s, n / m / 1e6, m, b, m / b, m / w, i, i / b, r }'
done
