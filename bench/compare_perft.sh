#!/usr/bin/env bash
# Perft speed of ours beside the peer engine's on the six reference positions,
# like with like: both count the last ply in bulk, both run in a process that
# is already up, and both are timed the same way, as the wall time from the
# request written to the answer read. The two runs of a position alternate,
# ROUNDS pairs of them (default 11), the first of a pair taken by each engine
# in turn, so that both see the same load. Printed per position: the median
# wall time and speed of each, and the median, lowest and highest of the
# pairs' speed ratios (ours / peer's, above 1 when ours is faster).
# Usage: bench/compare_perft.sh [path of perft_driver]; PEER_ENGINE names the
# peer (default /usr/games/stockfish).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
driver=${1:-$here/../build/bin/perft_driver}
peer=${PEER_ENGINE:-/usr/games/stockfish}
rounds=${ROUNDS:-11}

if [[ ! -x $driver ]]; then
  echo "no perft driver at $driver: build the project first" >&2
  exit 1
fi
if [[ ! -x $peer ]]; then
  echo "peer engine $peer not found" >&2
  exit 1
fi

# Ours on a pair of named pipes (the shell keeps one coprocess, the peer's).
pipes=$(mktemp -d)
trap 'rm -rf "$pipes"' EXIT
mkfifo "$pipes/in" "$pipes/out"
"$driver" <"$pipes/in" >"$pipes/out" &
exec {ours_in}>"$pipes/in" {ours_out}<"$pipes/out"
names=() depths=() fens=()
while IFS= read -r line <&"$ours_out"; do
  [[ $line == ready ]] && break
  read -r _ name depth fen <<<"$line"
  names+=("$name") depths+=("$depth") fens+=("$fen")
done

coproc PEER { "$peer"; }
printf 'uci\nisready\n' >&"${PEER[1]}"
while IFS= read -r line <&"${PEER[0]}"; do [[ $line == readyok* ]] && break; done

now() { date +%s%N; }

# Each prints "nodes nanoseconds" for a depth and a FEN.
ours_run() {
  local start line
  start=$(now)
  printf '%s %s\n' "$1" "$2" >&"$ours_in"
  IFS= read -r line <&"$ours_out"
  echo "${line#nodes } $(($(now) - start))"
}

peer_run() {
  local start line nodes=0
  printf 'position fen %s\nisready\n' "$2" >&"${PEER[1]}"
  while IFS= read -r line <&"${PEER[0]}"; do [[ $line == readyok* ]] && break; done
  start=$(now)
  printf 'go perft %s\n' "$1" >&"${PEER[1]}"
  while IFS= read -r line <&"${PEER[0]}"; do
    if [[ $line == "Nodes searched:"* ]]; then
      nodes=${line##* }
      break
    fi
  done
  echo "$nodes $(($(now) - start))"
}

printf '%-12s %5s %11s %8s %8s %9s %9s %7s %13s\n' position depth nodes ours-ms peer-ms ours-Mnps peer-Mnps ratio "ratio-spread"
for i in "${!names[@]}"; do
  ours_ns=() peer_ns=()
  for ((round = 0; round < rounds; ++round)); do
    if ((round % 2 == 0)); then
      read -r ours_nodes t <<<"$(ours_run "${depths[i]}" "${fens[i]}")"
      ours_ns+=("$t")
      read -r peer_nodes t <<<"$(peer_run "${depths[i]}" "${fens[i]}")"
      peer_ns+=("$t")
    else
      read -r peer_nodes t <<<"$(peer_run "${depths[i]}" "${fens[i]}")"
      peer_ns+=("$t")
      read -r ours_nodes t <<<"$(ours_run "${depths[i]}" "${fens[i]}")"
      ours_ns+=("$t")
    fi
    if [[ $ours_nodes != "$peer_nodes" ]]; then
      echo "node counts differ on ${names[i]}: ours $ours_nodes, peer $peer_nodes" >&2
      exit 1
    fi
  done
  printf '%s\n' "${ours_ns[*]}" "${peer_ns[*]}" | awk -v name="${names[i]}" -v depth="${depths[i]}" -v nodes="$ours_nodes" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    NR == 1 { n = split($0, ours, " ") }
    NR == 2 {
      split($0, peer, " ")
      lo = 1e9; hi = 0
      for (k = 1; k <= n; ++k) { r[k] = peer[k] / ours[k]; if (r[k] < lo) lo = r[k]; if (r[k] > hi) hi = r[k] }
      o = median(ours, n); p = median(peer, n)
      printf "%-12s %5d %11d %8.0f %8.0f %9.1f %9.1f %7.2f %6.2f-%-6.2f\n", name, depth, nodes, o / 1e6, p / 1e6,
             nodes / o * 1e3, nodes / p * 1e3, median(r, n), lo, hi
    }'
done

printf 'quit\n' >&"${PEER[1]}"
exec {ours_in}>&-
wait 2>/dev/null || true
