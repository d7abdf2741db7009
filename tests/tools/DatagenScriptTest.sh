#!/usr/bin/env bash
# Two processes of two short games each: one data file of whole 32-byte
# records per process; a run with the same seed gives the same files, and the
# same command again adds nothing to finished files. The engine starts in its
# own folder, so a folder named from here still receives the files.
set -euo pipefail
script=$1 engine=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$script" "$engine" "$work/a" 2 2 300 5 >/dev/null
(cd "$work" && "$script" "$engine" b 2 2 300 5 >/dev/null)
cp -r "$work/b" "$work/c"
"$script" "$engine" "$work/b" 2 2 300 5 >/dev/null
for n in 0 1; do
  file=$work/a/part-$n.bin
  [[ -s $file ]] || { echo "no data in $file"; exit 1; }
  (($(stat -c %s "$file") % 32 == 0)) || { echo "$file holds a partial record"; exit 1; }
  cmp "$file" "$work/b/part-$n.bin"
  cmp "$file" "$work/c/part-$n.bin"
done
cmp -s "$work/a/part-0.bin" "$work/a/part-1.bin" && { echo "both processes played the same games"; exit 1; }
"$script" 2>/dev/null && { echo "no usage error without arguments"; exit 1; }
exit 0
