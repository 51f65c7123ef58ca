#!/bin/sh
# Puts into the staged install's configured build folder, before it builds, every object
# the test build compiled from the same source with the same flags (its target's
# flags.make the same but for the build folder) that does not depend on the folders
# compiled in (build_settings.h, which holds the install prefix's folders). Make takes
# them as up to date, being newer than their sources and flags, and compiles the others.
# A rerun copies only the objects the test build has made since.
#   reuse_objects.sh TEST_BUILD STAGED_BUILD
# Paths are read by awk from its environment, which takes them as they are (a -v value
# or a sed pattern would read backslashes and other characters in them).
set -eu
export FROM="$1" TO="$2"
cd "$TO"
find . -path '*/CMakeFiles/*.dir/flags.make' | while IFS= read -r flags; do
  export DIR="${flags#./}"
  DIR=${DIR%/flags.make}
  [ -f "$FROM/$DIR/flags.make" ] || continue
  awk 'BEGIN { from = ENVIRON["FROM"]; to = ENVIRON["TO"] }
       { line = $0; out = ""
         while ((i = index(line, from)) > 0) { out = out substr(line, 1, i - 1) to; line = substr(line, i + length(from)) }
         print out line }' "$FROM/$DIR/flags.make" | cmp -s - "$flags" || continue
  # The depfiles of the objects to take, one a line, relative to the target's folder.
  depfiles=$TO/$DIR/reused_depfiles
  (cd "$FROM/$DIR" && find . -name '*.o.d' -exec grep -L 'build_settings\.h' {} + || true) > "$depfiles"
  [ -s "$depfiles" ] || continue
  (cd "$FROM/$DIR" && sed 's|\.d$||' "$depfiles" | xargs -d '\n' cp -u --parents -t "$TO/$DIR")
  # A depfile names the sources relative to the folder the compiler ran in, the other
  # build's: made absolute, so that make here finds them and takes the objects as up to
  # date on the next run.
  case $DIR in
    CMakeFiles/*) export RAN_IN="$FROM" ;;
    *) export RAN_IN="$FROM/${DIR%%/CMakeFiles/*}" ;;
  esac
  (cd "$FROM/$DIR" && xargs -d '\n' awk '
    FNR == 1 { if (out) close(out); out = ENVIRON["TO"] "/" ENVIRON["DIR"] "/" FILENAME }
    { for (i = 1; i <= NF; i++)
        if (!(FNR == 1 && i == 1) && $i != "\\" && substr($i, 1, 1) != "/") $i = ENVIRON["RAN_IN"] "/" $i
      print > out }' < "$depfiles")
done
