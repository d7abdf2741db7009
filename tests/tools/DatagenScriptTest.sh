#!/usr/bin/env bash
# Two processes of two shallow games each: one data file per process, every
# line "FEN | score | result | ply"; a rerun with the same seed gives the same
# files.
set -euo pipefail
script=$1 engine=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$script" "$engine" "$work/a" 2 2 2 5 >/dev/null
"$script" "$engine" "$work/b" 2 2 2 5 >/dev/null
for n in 0 1; do
  file=$work/a/part-$n.txt
  [[ -s $file ]] || { echo "no data in $file"; exit 1; }
  if grep -Ev '^[^|]+ \| -?[0-9]+ \| (1\.0|0\.5|0\.0) \| [0-9]+$' "$file"; then
    echo "lines of another form in $file"
    exit 1
  fi
  cmp "$file" "$work/b/part-$n.txt"
done
cmp -s "$work/a/part-0.txt" "$work/a/part-1.txt" && { echo "both processes played the same games"; exit 1; }
"$script" 2>/dev/null && { echo "no usage error without arguments"; exit 1; }
exit 0
