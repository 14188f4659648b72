#!/usr/bin/env bash
# The bash completion against the program itself: it offers every option --help lists and, for
# an option whose values --help names, exactly those values, each of which the program takes;
# a table of command lines for the rest (a prefix, "--opt=value", --drive's letter and folder).
#   completion_test.sh ENVTUNE COMPLETION_FILE
set -uo pipefail
envtune=${1:?usage: completion_test.sh ENVTUNE COMPLETION_FILE}
# shellcheck disable=SC1090
source "${2:?usage: completion_test.sh ENVTUNE COMPLETION_FILE}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# What the completion offers for a command line whose last word is the one being completed,
# the words split as bash splits them (COMP_WORDBREAKS holds "=").
offers() {
  COMP_WORDS=(envtune "$@")
  COMP_CWORD=$#
  _envtune
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

help=$("$envtune" --help) || fail "--help failed"
want_options=$(grep -oE '(^|[ ,])--?[a-zA-Z][a-z-]*' <<<"$help" | tr -d ' ,' | sort -u | paste -sd' ')
[ "$(offers -)" = "$want_options" ] || fail "options: '$(offers -)', --help lists '$want_options'"

# Every option line of --help that names its values ("NAME  a, b or c (VARIABLE)").
while read -r option values; do
  want=$(sed 's/ or /, /; s/, / /g' <<<"$values" | tr ' ' '\n' | sort | paste -sd' ')
  if [[ $values =~ ^([0-9]+)-([0-9]+)$ ]]; then
    want=$(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" | sort | paste -sd' ')
  fi
  got=$(offers "$option" "")
  [ "$got" = "$want" ] || fail "$option: '$got', --help names '$want'"
  for value in $got; do
    mkdir -p "$tmp/c/_DAT"
    # A front end named may still not start here (no display, no terminal): refused is
    # a value the program does not know.
    env -u DISPLAY -u WAYLAND_DISPLAY "$envtune" --frontend headless --drive "C=$tmp/c" --keys Esc \
      "$option" "$value" </dev/null >/dev/null 2>"$tmp/err" || ! grep -qE "unknown|must be" "$tmp/err" ||
      fail "$option $value is offered but refused: $(cat "$tmp/err")"
  done
done < <(sed -nE 's/^ +(--[a-z-]+) [A-Z=]+ +(.*, )?([^ ]+ or [^ ]+|[0-9]+-[0-9]+) \(ENVTUNE_[A-Z_]+\)$/\1 \2\3/p' <<<"$help" |
         sed -E 's/ [a-z ]+, ([0-9]+-[0-9]+)$/ \1/')
for option in --machine --frontend --scale --pixels --palette --tty-graphics; do
  grep -qE "^ +$option " <<<"$help" && [ -n "$(offers "$option" "")" ] || fail "$option's values not checked against --help"
done

mkdir -p "$tmp/cards/alpha" "$tmp/cards/beta" "$tmp/cards/file-not-folder"
rmdir "$tmp/cards/file-not-folder" && touch "$tmp/cards/file-not-folder"
cases=(
  # want | words, the last one being completed
  "--frontend|--fr"
  "--palette --pixels|--p"
  "headless|--frontend h"
  "200lx|--machine = 2"
  "--machine=200lx|--machine=2"
  "sixel|-q --tty-graphics s"
  "A= B= C= D= E= F= G=|--drive"
  "C=|--drive C"
  "$tmp/cards/alpha $tmp/cards/beta|--drive C = $tmp/cards/"
  "C=$tmp/cards/alpha|--drive C=$tmp/cards/a"
  "|--keys"
  "|--keys -"
  "|--quiet notanoption"
)
for c in "${cases[@]}"; do
  want=${c%%|*}
  read -ra words <<<"${c#*|}"
  case ${c#*|} in *" ") words+=("") ;; esac
  [[ ${c#*|} == "--drive" || ${c#*|} == "--keys" ]] && words+=("")
  got=$(offers "${words[@]}")
  [ "$got" = "$want" ] || fail "'${c#*|}': '$got', want '$want'"
done

# A folder with a space in its name is one answer, not two.
mkdir -p "$tmp/cards/with space"
got=$(offers --drive C = "$tmp/cards/w")
[ "$got" = "$tmp/cards/with space" ] || fail "a folder with a space: '$got'"

[ "$failed" = 0 ] && echo "completion: every option and value of --help offered, and taken"
exit "$failed"
