#!/usr/bin/env bash
# Perft speed of ours against the peer engine's on the same positions and
# depths, in one run: our leaf-making perft, our bulk-counting perft and the
# peer's perft (which counts the last ply in bulk too), in millions of nodes
# per second, and the ratio of our bulk count to the peer. Each figure is the
# best of ROUNDS runs (default 3), ours and the peer's taken in turn position
# by position so that both see the same load.
# Usage: bench/compare_perft.sh [path of vessick_bench]; PEER_ENGINE names the
# peer (default /usr/games/stockfish); without it only our figures are shown.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/bin/vessick_bench}
peer=${PEER_ENGINE:-/usr/games/stockfish}
rounds=${ROUNDS:-3}

if [[ ! -x $bench ]]; then
  echo "no benchmark binary at $bench: build the project first" >&2
  exit 1
fi

have_peer=0
if [[ -x $peer ]]; then
  coproc PEER { "$peer"; }
  printf 'uci\nisready\n' >&"${PEER[1]}"
  while IFS= read -r line <&"${PEER[0]}"; do [[ $line == readyok* ]] && break; done
  have_peer=1
else
  echo "peer engine $peer not found: showing our figures only"
fi

# The peer's node count and its speed in Mnps for a FEN and a depth.
peer_perft() {
  local start end nodes=0 line
  printf 'position fen %s\nisready\n' "$1" >&"${PEER[1]}"
  while IFS= read -r line <&"${PEER[0]}"; do [[ $line == readyok* ]] && break; done
  start=$(date +%s%N)
  printf 'go perft %s\n' "$2" >&"${PEER[1]}"
  while IFS= read -r line <&"${PEER[0]}"; do
    if [[ $line == "Nodes searched:"* ]]; then
      nodes=${line##* }
      break
    fi
  done
  end=$(date +%s%N)
  awk -v n="$nodes" -v ns=$((end - start)) 'BEGIN { printf "%d %.1f", n, n / ns * 1000 }'
}

# Our rows for one benchmark: the label (position|depth|nodes|fen) and the
# best speed in Mnps over the repetitions.
ours() {
  "$bench" --benchmark_filter="^$1\$" --benchmark_repetitions="$rounds" --benchmark_format=csv 2>/dev/null |
    awk -F'"' 'NR > 1 && $2 !~ /_(mean|median|stddev|cv)$/ {
      n = split($0, f, ","); v = f[n] / 1e6; if (v > best) best = v; label = $4
    } END { printf "%s\n%.1f\n", label, best }'
}

max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

printf '%-12s %5s %11s %10s %10s %10s %9s\n' position depth nodes leaf-Mnps bulk-Mnps peer-Mnps bulk/peer
index=0
while true; do
  { read -r label; read -r leaf; } < <(ours "BM_Perft/position:$index")
  [[ -z $label ]] && break
  { read -r _; read -r bulk; } < <(ours "BM_PerftBulk/position:$index")
  IFS='|' read -r position depth nodes fen <<<"$label"
  peer_nps="-"
  ratio="-"
  if ((have_peer)); then
    peer_nps=0
    for ((round = 0; round < rounds; ++round)); do
      read -r peer_nodes speed <<<"$(peer_perft "$fen" "$depth")"
      if [[ $peer_nodes != "$nodes" ]]; then
        echo "node counts differ on $position: ours $nodes, peer $peer_nodes" >&2
      fi
      peer_nps=$(max "$peer_nps" "$speed")
    done
    ratio=$(awk -v a="$bulk" -v b="$peer_nps" 'BEGIN { printf "%.2f", a / b }')
  fi
  printf '%-12s %5s %11s %10s %10s %10s %9s\n' "$position" "$depth" "$nodes" "$leaf" "$bulk" "$peer_nps" "$ratio"
  index=$((index + 1))
done

if ((have_peer)); then
  printf 'quit\n' >&"${PEER[1]}"
  wait "$PEER_PID" 2>/dev/null || true
fi
