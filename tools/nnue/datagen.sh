#!/usr/bin/env bash
# Self-play training data on several cores: one console engine per core runs
# "datagen" into a file of its own, each from its own seed, so the same
# arguments give the same files. An interrupted run keeps every finished
# game; the same command again goes on where each file stopped.
#
#   tools/nnue/datagen.sh ENGINE OUTDIR PROCESSES GAMES [NODES] [SEED] [BOOK]
#
# ENGINE is the console engine (build/bin/VessickEngine); OUTDIR receives
# part-N.bin (one per process); GAMES is per process; NODES per move defaults
# to 5000; process N uses SEED + N (SEED defaults to 1); BOOK, when given, is
# a file of FEN lines the openings are drawn from instead of the opening table.
set -euo pipefail

if [[ $# -lt 4 ]]; then
  sed -n '2,12p' "$0" >&2
  exit 2
fi
engine=$1 outdir=$2 processes=$3 games=$4 nodes=${5:-5000} seed=${6:-1} book=${7:-}

# The engine starts in its own folder, so it is given absolute paths.
mkdir -p "$outdir"
outdir=$(realpath "$outdir")
[[ -n $book ]] && book=$(realpath "$book")
pids=()
for ((n = 0; n < processes; n++)); do
  {
    # A table of 16 MB holds all that a search of a few thousand nodes
    # stores, and its clears (at each game and every 255 searches) then cost
    # little beside the default table's.
    printf 'memory 16\n'
    [[ -n $book ]] && printf 'datagenbook "%s"\n' "$book"
    printf 'datagen "%s/part-%d.bin" %d %d %d\nquit\n' "$outdir" "$n" "$games" "$nodes" $((seed + n))
  } | "$engine" >>"$outdir/part-$n.log" 2>&1 &
  pids+=($!)
done

status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
tail -q -n 2 "$outdir"/part-*.log | grep 'datagen done' || true
exit $status
