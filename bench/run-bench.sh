#!/bin/sh
# Times both programs with the default listing and symbol table, best of three runs each, and
# reports lines per second, peak resident memory and what each distinct symbol adds to it:
#   the generated source of 200,000 and of 1,000,000 lines (one label a block), and how the
#   time grows from the short source to the long one;
#   1,000,000 lines with 100,000 and with 300,000 distinct labels;
#   1,000,000 lines with 300,000 labels of other shapes: L000001, L000002, ...; random
#   8-letter names; names that differ only in their first characters; and how the random
#   names' time compares with the sequential ones'.
# Bytes per symbol is the peak beyond that of the 1,000,000-line source with one label a block,
# divided by the symbols beyond its own.
# Usage: bench/run-bench.sh [build-dir]   (default: build-bench, a Release build)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCROSS_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
build="$(cd "$build" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Sets best (seconds) and peak (KiB) for one source, best of three runs.
measure() {
  best=""
  for run in 1 2 3; do
    read -r seconds kib <<EOT
$("$build/bench/bench_measure" console.txt "$build/$1" BENCH)
EOT
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
      peak="$kib"
    fi
  done
}

printf '%-8s %-10s %8s %7s %7s %11s %8s %8s\n' \
  program names lines symbols seconds lines/s peakKiB B/symbol
for pair in "crossz80 z80" "cross85 8085"; do
  program="${pair% *}"
  cpu="${pair#* }"
  short=""
  sequential=""
  for source in "200000" "1000000" "1000000 100000" "1000000 300000" \
                "1000000 300000 sequential" "1000000 300000 random" "1000000 300000 leading"; do
    set -- $source
    lines="$1"
    labels="${2:-}"
    shape="${3:-buckets}"
    "$build/bench/bench_generate" "$cpu" $source > BENCH.ASM 2> symbols.txt
    symbols=$(awk '{ print $2 }' symbols.txt)
    measure "$program"
    rate=$(awk -v l="$lines" -v s="$best" 'BEGIN { if (s > 0) printf "%d", l / s; else print "inf" }')
    perSymbol="-"
    if [ "$lines" = 1000000 ] && [ -z "$labels" ]; then
      basePeak="$peak"
      baseSymbols="$symbols"
    elif [ "$lines" = 1000000 ]; then
      perSymbol=$(awk -v p="$peak" -v b="$basePeak" -v s="$symbols" -v t="$baseSymbols" \
        'BEGIN { printf "%.1f", (p - b) * 1024 / (s - t) }')
    fi
    printf '%-8s %-10s %8d %7d %7s %11s %8s %8s\n' \
      "$program" "$shape" "$lines" "$symbols" "$best" "$rate" "$peak" "$perSymbol"
    tail -n 2 console.txt | sed 's/^/         /'
    if [ -z "$labels" ] && [ -z "$short" ]; then
      short="$best"
    elif [ -z "$labels" ]; then
      awk -v a="$short" -v b="$best" 'BEGIN { printf "         time 1M / 200k: %.2f (5.00 is linear)\n", b / a }'
    fi
    if [ "$shape" = sequential ]; then
      sequential="$best"
    elif [ "$shape" = random ]; then
      awk -v a="$sequential" -v b="$best" 'BEGIN { printf "         time random / sequential: %.2f\n", b / a }'
    fi
  done
done
