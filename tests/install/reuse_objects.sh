#!/bin/sh
# The staged install's compiler launcher: takes an object from the test build where that
# build compiled the same source with the same flags (its flags.make the same but for the
# build folder) and the object does not depend on the folders compiled in
# (build_settings.h, which holds the install prefix's folders); compiles it otherwise.
#   reuse_objects.sh TEST_BUILD STAGED_BUILD COMPILER ARGS...
set -eu
from=$1
to=$2
shift 2
object=""
previous=""
for arg; do
  [ "$previous" != -o ] || object=$arg
  previous=$arg
done
here=$(pwd -P)
case $here/ in
  "$to"/*) relative=${here#"$to"} ;;
  *) exec "$@" ;;
esac
source_object=$from$relative/$object
# The target's flags lie in its folder NAME.dir, above any sub-folder of its sources.
flags=${object%%.dir/*}.dir/flags.make
source_flags=$from$relative/$flags
if [ -n "$object" ] && [ -f "$source_object" ] && [ -f "$source_object.d" ] && [ -f "$source_flags" ] &&
  ! grep -q 'build_settings\.h' "$source_object.d" &&
  sed "s|$from|$to|g" "$source_flags" | cmp -s - "$flags"; then
  cp "$source_object" "$object"
  # The depfile names the sources relative to the other build's folder: made absolute, so
  # that make here finds them and takes the object as up to date on the next run.
  awk -v dir="$from$relative/" '{
    for (i = 1; i <= NF; i++)
      if (!(NR == 1 && i == 1) && $i != "\\" && substr($i, 1, 1) != "/") $i = dir $i
    print
  }' "$source_object.d" > "$object.d"
  exit 0
fi
exec "$@"
