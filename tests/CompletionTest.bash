# The bash completion script, sourced and called as bash calls it, on the real programs and
# on a stand-in whose --help has options with file and directory values, in a scratch directory.
# Run as: bash CompletionTest.bash <completion script> <program> <scratch directory> <other program>
set -u
script=$(realpath "$1") program=$2 scratch=$3 other=$4
rm -rf "$scratch" && mkdir -p "$scratch/sub" "$scratch/src.d" && cd "$scratch" || exit 1
touch one.asm TWO.ASM three.txt sub/inner.asm
# Lines end in CR LF, as a Windows build's would under wine.
cat >stand-in <<'HELP'
#!/bin/sh
printf '%s\r\n' 'Usage: stand-in [long options] filename' '' \
  '  --output-dir=DIR               where the files go' \
  '  --source FILE                  the source' \
  '  --level=1                      the level' \
  '  --level=0                      the other level' \
  '                                 --not-an-option on a continuation line' \
  '  +-L       the listing' \
  '  --plain                        Takes nothing' \
  '  --map[=FILE]                   the map, its file only after =' \
  '  --table[=plain]                the table, its word only after =' \
  '  --table=fast                   the other table' \
  '  --format=plain'
HELP
chmod +x stand-in
source "$script" || exit 1

failures=0
# check PROGRAM EXPECTED WORD...: completes the last WORD of the command line PROGRAM WORD...
# and compares the sorted completions, joined by blanks, with EXPECTED. In the table below ''
# is an empty last word, the cursor after a blank.
check() {
    local name=$1 expected=$2
    shift 2
    COMP_WORDS=("$name" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _cross8 "$name" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$expected" ]]; then
        printf 'completing "%s": got "%s", expected "%s"\n' "$*" "$got" "$expected"
        failures=$((failures + 1))
    fi
}

options=$(check "$program" "" --; printf '%s\n' "${COMPREPLY[@]}")
for option in --help --version --quiet --fail-on-errors --diagnostic-format; do
    [[ $'\n'$options$'\n' == *$'\n'$option$'\n'* ]] || {
        echo "-- does not offer $option"; failures=$((failures + 1)); }
done
[[ $(printf '%s\n' "${COMPREPLY[@]}" | sort | uniq -d) == "" ]] ||
    { echo "-- offers an option twice"; failures=$((failures + 1)); }

while IFS='|' read -r name expected words; do
    [[ $name == program ]] && name=$program
    [[ $name == other ]] && name=$other
    [[ $name == ./stand-in ]] && name=$scratch/stand-in
    read -r -a line <<<"$words"
    [[ ${line[-1]} == "''" ]] && line[-1]=""
    check "$name" "$expected" "${line[@]}"
done <<'CASES'
program|--quiet|--q
program|--fail-on-errors|--fa
program||--nothing
program|console gnu vc|--diagnostic-format =
program|gnu|--diagnostic-format = g
program|--diagnostic-format=console --diagnostic-format=gnu --diagnostic-format=vc|--diagnostic-format=
program|--diagnostic-format=vc|--diagnostic-format=v
program|vc|--diagnostic-format v
program|TWO.ASM one.asm src.d sub|''
program|TWO.ASM one.asm src.d sub|--quiet ''
program|sub/inner.asm|sub/
program|TWO.ASM|T
program||--help = ''
program|m1 z80|--cycles = ''
program|m1|--cycles = m
program|--cycles=m1 --cycles=z80|--cycles=
program|TWO.ASM one.asm src.d sub|--cycles ''
other|8085|--cycles = ''
other|--cycles=8085|--cycles=
other|console gnu vc|--diagnostic-format =
./stand-in|--format --level --map --output-dir --plain --source --table|--
./stand-in|fast plain|--table = ''
./stand-in|--table=fast --table=plain|--table=
./stand-in|TWO.ASM one.asm src.d sub|--table ''
./stand-in|TWO.ASM one.asm src.d stand-in sub three.txt|--map = ''
./stand-in|--map=TWO.ASM --map=one.asm --map=src.d --map=stand-in --map=sub --map=three.txt|--map=
./stand-in|TWO.ASM one.asm src.d sub|--map ''
./stand-in|plain|--format = ''
./stand-in|src.d sub|--output-dir = ''
./stand-in|--output-dir=src.d --output-dir=sub|--output-dir=
./stand-in|TWO.ASM one.asm src.d stand-in sub three.txt|--source ''
./stand-in|0 1|--level = ''
./stand-in|TWO.ASM one.asm src.d sub|--plain ''
./missing||--
./missing|TWO.ASM one.asm src.d sub|''
CASES

[[ $failures -eq 0 ]] && echo "completion checked"
exit $((failures > 0))
