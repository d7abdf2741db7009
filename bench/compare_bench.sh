#!/bin/sh
# Prints the engine's bench speed (sixteen positions at a fixed depth, one
# thread) beside the bench figures of the peer engines installed on this
# machine, all measured in the same run. A peer that is not installed is
# skipped. Usage: bench/compare_bench.sh [build folder] [depth]
set -eu
build=${1:-build}
depth=${2:-9}
runner="$build/bin/bench_search"
if [ ! -x "$runner" ]; then
  echo "no $runner: build the project first" >&2
  exit 1
fi

ours=$("$runner" --benchmark_filter="BenchNodesPerSecond/$depth\$" --benchmark_format=json 2>/dev/null |
  python3 -c 'import json, sys; b = json.load(sys.stdin)["benchmarks"][0]; print(int(b["nodes"]), int(b["nps"]))')
printf '%-16s %12s %12s\n' engine nodes nodes/s
printf '%-16s %12s %12s\n' vessick $ours

# Each peer runs its own default bench in a scratch folder; its last lines
# give the node count and the speed.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
peer() {
  name=$1
  binary=$2
  nodes_label=$3
  speed_label=$4
  if [ ! -x "$binary" ]; then
    printf '%-16s %12s\n' "$name" "(absent)"
    return
  fi
  output=$(cd "$scratch" && "$binary" bench 2>&1 </dev/null)
  nodes=$(printf '%s\n' "$output" | sed -n "s/^$nodes_label *: *\\([0-9]*\\).*/\\1/p" | tail -1)
  speed=$(printf '%s\n' "$output" | sed -n "s/^$speed_label *: *\\([0-9]*\\).*/\\1/p" | tail -1)
  printf '%-16s %12s %12s\n' "$name" "$nodes" "$speed"
}
peer stockfish /usr/games/stockfish "Nodes searched" "Nodes\\/second"
peer ethereal-chess /usr/games/ethereal-chess "Nodes" "NPS"
