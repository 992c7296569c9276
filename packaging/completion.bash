# bash completion for crossz80 and cross85: long options, their values, and sources.
# The long options are read from the program's own --help, so that the list is always the
# program's: a line "  --name" names an option, "  --name=word" a value it takes as written,
# "  --name=FILE" or "  --name FILE" (also DIR, NAME, PATH) one that takes a file or directory,
# "  --name[=FILE]" one whose file may follow "=" but never comes as the next argument, and
# "  --name[=word]" such an option's word (its other words then on rows "  --name=word").

# Prints one line per row of the program's option list, "--name VALUE", VALUE blank for none
# and "=VALUE" for one that may only follow "=".
_cross8_options() {
    local cache=_cross8_help_${1//[^A-Za-z0-9_]/_}
    if [[ -z ${!cache+set} ]]; then
        local line options= row='^  (--[a-z][a-z0-9-]*)(=([^ ]+)| ([A-Z][A-Z_]*)( |$)|\[=([A-Za-z0-9][^] ]*)\])?'
        while IFS= read -r line; do
            line=${line%$'\r'}
            if [[ $line =~ $row ]]; then
                options+="${BASH_REMATCH[1]} ${BASH_REMATCH[3]}${BASH_REMATCH[4]}"
                options+="${BASH_REMATCH[6]:+=${BASH_REMATCH[6]}}"$'\n'
            fi
        done < <(command "$1" --help </dev/null 2>/dev/null)
        printf -v "$cache" '%s' "$options"
    fi
    printf '%s' "${!cache}"
}

# Adds the completions of the value of option $2 of program $1 that begin with $3.
_cross8_values() {
    local IFS=$'\n' name value words=
    while IFS=' ' read -r name value; do
        [[ $name == "$2" && -n $value ]] || continue
        case ${value#=} in
            *DIR*) COMPREPLY+=($(compgen -d -- "$3")) ;;
            *FILE* | *NAME* | *PATH*) COMPREPLY+=($(compgen -f -- "$3")) ;;
            [a-z0-9]*) words+=${value#=}$'\n' ;;
        esac
    done < <(_cross8_options "$1")
    COMPREPLY+=($(compgen -W "$words" -- "$3"))
}

# Succeeds when option $2 of program $1 takes the next argument as its value: one of its rows
# names a value, and none says the value only follows "=".
_cross8_takes_value() {
    local name value takes=1
    while IFS=' ' read -r name value; do
        [[ $name == "$2" && -n $value ]] || continue
        [[ $value == =* ]] && return 1
        takes=0
    done < <(_cross8_options "$1")
    return $takes
}

_cross8() {
    local IFS=$'\n' program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev= before=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()
    # With "=" in COMP_WORDBREAKS, as by default, "--name=value" comes as three words.
    if [[ $cur == = && $prev == --* ]]; then
        _cross8_values "$program" "$prev" ""
    elif [[ $prev == = && $before == --* ]]; then
        _cross8_values "$program" "$before" "$cur"
    elif [[ $cur == --*=* ]]; then
        _cross8_values "$program" "${cur%%=*}" "${cur#*=}"
        COMPREPLY=("${COMPREPLY[@]/#/${cur%%=*}=}")
    elif [[ $cur == --* ]]; then
        COMPREPLY=($(compgen -W "$(_cross8_options "$program" | cut -d' ' -f1 | sort -u)" -- "$cur"))
    elif [[ $prev == --* ]] && _cross8_takes_value "$program" "$prev"; then
        _cross8_values "$program" "$prev" "$cur"
    else
        COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.[aA][sS][mM]' -- "$cur"))
    fi
}

complete -o filenames -F _cross8 crossz80 cross85
