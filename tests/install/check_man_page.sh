#!/usr/bin/env bash
# Checks the manual page with MAN, the man program the configure found.
#   check_man_page.sh MAN render PAGE
#       man renders it without a warning from groff or man.
#   check_man_page.sh MAN options PAGE LIBRARY_DIR... MODEL_FILE
#       Every option that the backend of the build tree offers for the emulated scanner
#       ("scanimage -A", run as $SCANIMAGE of the test's environment), and every value of
#       its string lists, appears in the page.
set -euo pipefail
man=$1
mode=$2
page=$3
shift 3

# Without the front end's test environment (preloaded sanitizer runtime, stand-in libusb).
render() { env -u LD_PRELOAD -u LD_LIBRARY_PATH LC_ALL=C MANWIDTH=80 "$man" --warnings -l "$page"; }

if [ "$mode" = render ]; then
  warnings=$(render 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$warnings" >&2
    exit 1
  fi
  render | head -3
  exit 0
fi

source "$(dirname "$0")/../e2e/scanimage_setup.sh" "${*: -1}" "${@:1:$#-1}"
"$SCANIMAGE" -A > "$work/options" 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }

# The rendered page as one line, every run of blanks one blank.
text=$(render 2>/dev/null | tr -s ' \n\t' '   ')
missing=0
count=0
# Option lines: "    --name VALUES [default]" or "    -l RANGE [default]".
while read -r option values; do
  count=$((count + 1))
  case $option in
    -l) name=tl-x ;; -t) name=tl-y ;; -x) name=br-x ;; -y) name=br-y ;;
    *) name=${option%%[=[]*} ;;
  esac
  words=("$name")
  # A string list: the values before the first " [".
  list=${values%% \[*}
  if [[ $list == *"|"* && $list != *"=("* ]]; then
    IFS='|' read -r -a choices <<<"$list"
    words+=("${choices[@]}")
  fi
  for word in "${words[@]}"; do
    if ! [[ $text =~ (^|[^A-Za-z-])"$word"($|[^A-Za-z-]) ]]; then
      echo "option $name: \"$word\" is not in the page" >&2
      missing=1
    fi
  done
done < <(grep -E '^ {4}-' "$work/options")

[ "$count" -gt 0 ] || { echo "scanimage -A listed no option" >&2; cat "$work/options" >&2; exit 1; }
[ "$missing" -eq 0 ] || exit 1
echo "the page names all $count options and their values"
