#!/bin/sh
# Times both programs on generated sources of 200,000 and 1,000,000 lines with the default
# listing and symbol table, and reports lines per second and peak resident memory (best of
# three runs each), and how the time grows from the short source to the long one.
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
  program="${pair% *}"
  cpu="${pair#* }"
  short=""
  for lines in 200000 1000000; do
    "$build/bench/bench_generate" "$cpu" "$lines" > BENCH.ASM
    best=""
    for run in 1 2 3; do
      read -r seconds kib <<EOT
$("$build/bench/bench_measure" console.txt "$build/$program" BENCH)
EOT
      if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best="$seconds"
        peak="$kib"
      fi
    done
    rate=$(awk -v l="$lines" -v s="$best" 'BEGIN { if (s > 0) printf "%d", l / s; else print "inf" }')
    printf '%-8s %9d %8s %12s %9s\n' "$program" "$lines" "$best" "$rate" "$peak"
    tail -n 2 console.txt | sed 's/^/         /'
    if [ -z "$short" ]; then
      short="$best"
    else
      awk -v a="$short" -v b="$best" 'BEGIN { printf "         time 1M / 200k: %.2f (5.00 is linear)\n", b / a }'
    fi
  done
done
