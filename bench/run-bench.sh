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
# Then 100,000 uses of a 4-line macro with a local label against the same 400,000 lines
# written out, each program listed and with -L, best of three.
# Then, against the floor (bench_floor: reads the source, splits its lines into words, writes a
# listing line with address and hex bytes and an Intel hex file, and does nothing else) and the
# same floor written the plain way with the C library (bench_naive_floor), on 1,000,000 lines:
# each program with the listing and with -L, interleaved round by round with both floors and,
# when a baseline build is named, with that build's programs; the medians of the times and of
# the per-round ratios, which slow phases of the machine that last seconds do not move as they
# move single times.
# Usage: bench/run-bench.sh [build-dir [baseline-build-dir]]   (default: build-bench, a Release
# build; ROUNDS=N sets the floor rounds, 12 by default; FLOOR_ONLY=1 runs only those,
# MACROS_ONLY=1 only the macro uses, LSP_ONLY=1 only the language server's time from a change
# to its diagnostics against a batch run with -L, and of the first hover with a time after a
# change, on the 20-file project and on 1,000,000 lines)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCROSS_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
build="$(cd "$build" && pwd)"
baseline=""
if [ -n "${2:-}" ]; then baseline="$(cd "$2" && pwd)"; fi
rounds="${ROUNDS:-12}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

if [ -n "${LSP_ONLY:-}" ]; then
  if [ ! -x "$build/bench/bench_lsp" ]; then
    echo "bench_lsp is not built (the language server needs nlohmann-json)"
    exit 0
  fi
  "$build/bench/bench_lsp" "$build/crossz80" project 40
  "$build/bench/bench_generate" z80 1000000 > BENCH.ASM 2> symbols.txt
  "$build/bench/bench_lsp" "$build/crossz80" BENCH.ASM 12
  exit 0
fi

# Sets best (seconds) and peak (KiB) for one source, best of three runs of program $1 with
# the switches after it.
measure() {
  measured="$1"
  shift
  best=""
  for run in 1 2 3; do
    read -r seconds kib <<EOT
$("$build/bench/bench_measure" console.txt "$build/$measured" BENCH "$@")
EOT
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
      peak="$kib"
    fi
  done
}

if [ -z "${FLOOR_ONLY:-}" ] && [ -z "${MACROS_ONLY:-}" ]; then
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
fi

if [ -z "${FLOOR_ONLY:-}" ]; then
echo
echo "100,000 macro uses against the same lines written out, best of three"
printf '%-8s %-8s %-8s %8s %8s %8s\n' program source switches seconds peakKiB "/written"
uses=100000
for pair in "crossz80 z80" "cross85 8085"; do
  program="${pair% *}"
  cpu="${pair#* }"
  for switches in "" "-L"; do
    for form in written uses; do
      "$build/bench/bench_generate" "$cpu" "$form" "$uses" > BENCH.ASM 2> symbols.txt
      measure "$program" $switches
      if [ "$form" = written ]; then written="$best"; fi
      printf '%-8s %-8s %-8s %8s %8s %8.2f\n' "$program" "$form" "${switches:-listed}" "$best" \
        "$peak" "$(awk -v a="$best" -v b="$written" 'BEGIN { print (b > 0 ? a / b : 0) }')"
    done
  done
done
fi
if [ -n "${MACROS_ONLY:-}" ]; then exit 0; fi

# The median of the numbers on standard input.
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One run; appends "round name seconds kib" to rounds.txt.
timed() {
  name="$1"
  shift
  read -r seconds kib <<EOT
$("$build/bench/bench_measure" console.txt "$@")
EOT
  echo "$round $name $seconds $kib" >> rounds.txt
}

# Median of field 3 for one name, and of the per-round ratio of two names.
medianOf() { awk -v n="$1" '$2 == n { print $3 }' rounds.txt | median; }
peakOf() { awk -v n="$1" '$2 == n && $4 > p { p = $4 } END { print p }' rounds.txt; }
ratioOf() {
  awk -v a="$1" -v b="$2" '$2 == a { x[$1] = $3 } $2 == b { y[$1] = $3 }
    END { for (r in x) if (y[r] > 0) print x[r] / y[r] }' rounds.txt | median
}

# The same program runs measurably faster or slower from one copy of its file than from
# another (where its code lands in memory), by up to 5% on the development machine; each
# program is therefore run from three copies in turn.
copies=3
for copy in $(seq 0 $((copies - 1))); do
  cp "$build/bench/bench_floor" "floor.$copy"
  cp "$build/bench/bench_naive_floor" "naive.$copy"
  for program in crossz80 cross85; do
    cp "$build/$program" "$program.$copy"
    if [ -n "$baseline" ]; then cp "$baseline/$program" "base-$program.$copy"; fi
  done
done

# Run number $1 of a round, from copy $2; the runs of a round start one further each round.
runOne() {
  case "$1" in
    0) timed floor "./floor.$2" BENCH.ASM FLOOR.LST FLOOR.HEX ;;
    1) timed naive "./naive.$2" BENCH.ASM NAIVE.LST NAIVE.HEX ;;
    2) timed listed "./$program.$2" BENCH ;;
    3) timed unlisted "./$program.$2" BENCH -L ;;
    4) timed baseListed "./base-$program.$2" BENCH ;;
    5) timed baseUnlisted "./base-$program.$2" BENCH -L ;;
  esac
}
runs=4
if [ -n "$baseline" ]; then runs=6; fi

echo
echo "against the floor, $rounds rounds interleaved; medians of times and of per-round ratios"
printf '%-8s %-16s %7s %7s %7s %7s %8s %8s %8s %8s %8s\n' \
  program source floor naive listed "-L" "/floor" "-L/floor" "/naive" "-L/naive" peakKiB
for case in "crossz80 z80 1000000" "crossz80 z80 1000000 100000" "cross85 8085 1000000"; do
  set -- $case
  program="$1"
  shift
  "$build/bench/bench_generate" "$@" > BENCH.ASM 2> symbols.txt
  label="${3:+$3 labels}"
  : > rounds.txt
  for round in $(seq "$rounds"); do
    for run in $(seq 0 $((runs - 1))); do
      runOne $(((run + round) % runs)) $((round % copies))
    done
  done
  printf '%-8s %-16s %7s %7s %7s %7s %8.3f %8.3f %8.3f %8.3f %8s\n' "$program" \
    "${label:-$2 lines}" "$(medianOf floor)" "$(medianOf naive)" "$(medianOf listed)" \
    "$(medianOf unlisted)" "$(ratioOf listed floor)" "$(ratioOf unlisted floor)" \
    "$(ratioOf listed naive)" "$(ratioOf unlisted naive)" "$(peakOf listed)"
  if [ -n "$baseline" ]; then
    printf '%-8s %-16s %7s %7s %7s %7s %8.3f %8.3f %8.3f %8.3f %8s\n' "baseline" "" "" "" \
      "$(medianOf baseListed)" "$(medianOf baseUnlisted)" \
      "$(ratioOf baseListed floor)" "$(ratioOf baseUnlisted floor)" \
      "$(ratioOf baseListed naive)" "$(ratioOf baseUnlisted naive)" "$(peakOf baseListed)"
    printf '         now / baseline: listed %.3f, -L %.3f (median of per-round ratios)\n' \
      "$(ratioOf listed baseListed)" "$(ratioOf unlisted baseUnlisted)"
  fi
done
