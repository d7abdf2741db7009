#!/bin/sh
# The engine's bench speed (sixteen positions at a fixed depth, one thread, on
# the network beside the program) with a 16 MB table and with the default
# 256 MB one, ROUNDS alternating pairs (default 5), and the median of the
# pairs' ratios 256 MB / 16 MB; then, for scale, the bench figures of the peer
# engines installed on this machine (each its own bench, a different search).
# A peer that is not installed is skipped.
# Usage: bench/compare_bench.sh [build folder] [depth]
set -eu
build=${1:-build}
depth=${2:-9}
rounds=${ROUNDS:-5}
runner="$build/bin/bench_search"
if [ ! -x "$runner" ]; then
  echo "no $runner: build the project first" >&2
  exit 1
fi

# "nodes nps" of one bench run with a table of $1 megabytes.
ours() {
  "$runner" --benchmark_filter="^BenchNodesPerSecond/depth:$depth/network:1/megabytes:$1\$" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
b = json.load(sys.stdin)["benchmarks"]
if not b or "error_message" in b[0]: sys.exit("bench_search: " + (b[0]["error_message"] if b else "no benchmark ran"))
print(int(b[0]["nodes"]), int(b[0]["nps"]))'
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
round=0
while [ "$round" -lt "$rounds" ]; do
  if [ $((round % 2)) -eq 0 ]; then
    small=$(ours 16)
    large=$(ours 256)
  else
    large=$(ours 256)
    small=$(ours 16)
  fi
  echo "$small $large" >>"$scratch/pairs"
  round=$((round + 1))
done
printf '%-22s %12s %12s %12s\n' engine nodes nodes/s "256/16 MB"
awk '{ n[NR] = $1; s[NR] = $2; l[NR] = $4; r[NR] = $4 / $2; if ($1 != $3) bad = 1 }
  function median(a, k,   i, j, t) {
    for (i = 2; i <= k; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END {
    if (bad) print "node counts differ between the table sizes" > "/dev/stderr"
    lo = 1e9; hi = 0
    for (i = 1; i <= NR; ++i) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
    printf "%-22s %12d %12d\n", "vessick 16 MB", n[1], median(s, NR)
    printf "%-22s %12d %12d %6.2f (%.2f-%.2f)\n", "vessick 256 MB", n[1], median(l, NR), median(r, NR), lo, hi
  }' "$scratch/pairs"

# Each peer runs its own default bench in a scratch folder; its last lines
# give the node count and the speed.
peer() {
  name=$1
  binary=$2
  nodes_label=$3
  speed_label=$4
  if [ ! -x "$binary" ]; then
    printf '%-22s %12s\n' "$name" "(absent)"
    return
  fi
  output=$(cd "$scratch" && "$binary" bench 2>&1 </dev/null)
  nodes=$(printf '%s\n' "$output" | sed -n "s/^$nodes_label *: *\\([0-9]*\\).*/\\1/p" | tail -1)
  speed=$(printf '%s\n' "$output" | sed -n "s/^$speed_label *: *\\([0-9]*\\).*/\\1/p" | tail -1)
  printf '%-22s %12s %12s\n' "$name" "$nodes" "$speed"
}
peer stockfish /usr/games/stockfish "Nodes searched" "Nodes\\/second"
peer ethereal-chess /usr/games/ethereal-chess "Nodes" "NPS"
