#!/bin/sh
# Times both programs on generated sources of 200,000 and 1,000,000 lines with the default
# listing and symbol table, and reports lines per second and peak resident memory.
# Usage: bench/run-bench.sh [build-dir]   (default: build-bench, a Release build)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCROSS_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '%-8s %9s %8s %12s %9s\n' program lines seconds lines/s peakKiB
for pair in "crossz80 z80" "cross85 8085"; do
  set -- $pair
  for lines in 200000 1000000; do
    "$build/bench/bench_generate" "$2" "$lines" > BENCH.ASM
    /usr/bin/time -f '%e %M' -o time.txt "$build/$1" BENCH > console.txt
    read -r seconds peak < time.txt
    rate=$(awk -v l="$lines" -v s="$seconds" 'BEGIN { if (s > 0) printf "%d", l / s; else print "inf" }')
    printf '%-8s %9d %8s %12s %9s\n' "$1" "$lines" "$seconds" "$rate" "$peak"
    tail -n 2 console.txt | sed 's/^/         /'
  done
done
