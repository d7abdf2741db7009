#!/usr/bin/env bash
# Makes the games the review referee judges: four matches of eight games of
# the console engine against Debian's engines (fairymax, phalanx, toga2 and
# stockfish held to 1500 Elo), colours alternating, written to
# bench/referee_games.pgn. The shipped file was made with this script.
# Usage: bench/make_referee_games.sh [cutechess-cli] [games per match]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runner=${1:-/work/shared/tools/cutechess-cli}
games=${2:-8}
engine=$root/build/bin/VessickEngine
out=$root/bench/referee_games.pgn
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

match() {
  local name=$1
  shift
  "$runner" -engine name=Vessick cmd="$engine" proto=xboard -engine name="$name" "$@" \
    -each tc=40/10 -games 2 -rounds $((games / 2)) -maxmoves 150 \
    -pgnout "$work/$name.pgn" min >"$work/$name.log" 2>&1
}

match fairymax cmd=/usr/games/fairymax proto=xboard &
match phalanx cmd=/usr/games/phalanx proto=xboard &
match toga2 cmd=/usr/games/toga2 proto=uci &
match stockfish1500 cmd=/usr/games/stockfish proto=uci option.UCI_LimitStrength=true option.UCI_Elo=1500 &
wait
cat "$work"/fairymax.pgn "$work"/phalanx.pgn "$work"/toga2.pgn "$work"/stockfish1500.pgn >"$out"
grep -c '^\[Result' "$out"
