#!/usr/bin/env bash
# Plays a match of the console engine against fairymax through the xboard
# program in match mode, on a virtual X display, and prints the score.
# Usage: bench/xboard_match.sh [games] [minutes per game and side]
# VESSICK_ENGINE names another engine executable than build/bin/VessickEngine.
# Skips (exit 0) when xboard, fairymax, Xvfb or the engine is missing.
set -euo pipefail

games=${1:-4}
minutes=${2:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
engine=${VESSICK_ENGINE:-$root/build/bin/VessickEngine}
xboard=/usr/games/xboard
peer=/usr/games/fairymax

for tool in "$xboard" "$peer" "$(command -v xvfb-run || true)" "$engine"; do
  if [[ -z "$tool" || ! -x "$tool" ]]; then
    echo "skipped: ${tool:-xvfb-run} is not available"
    exit 0
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pgn=$work/match.pgn
# Each game lasts at most twice its clock; a minute more for start and end.
limit=$((games * minutes * 120 + 60))

# xboard keeps its settings in the home folder: give it an empty one.
HOME=$work timeout "$limit" xvfb-run -a "$xboard" \
  -fcp "$engine" -fd "$work" -scp "$peer" -sd "$work" \
  -matchGames "$games" -tc "$minutes" -inc 0 \
  -saveGameFile "$pgn" -autoCallFlag true -popupExitMessage false \
  >"$work/xboard.log" 2>&1 || true

if [[ ! -s "$pgn" ]]; then
  echo "no games were played; xboard said:"
  tail -n 20 "$work/xboard.log"
  exit 1
fi

# Points of the engine whose name begins "The Vessick", counted per game.
awk '
  /^\[White / { white = $0 }
  /^\[Black / { black = $0 }
  /^\[Result / {
    result = $2; gsub(/[]"]/, "", result)
    ours = (white ~ /The Vessick/) ? "white" : "black"
    if (result == "1/2-1/2") { draws++ }
    else if ((result == "1-0" && ours == "white") || (result == "0-1" && ours == "black")) { wins++ }
    else if (result == "1-0" || result == "0-1") { losses++ }
    else { unfinished++ }
    played++
  }
  END {
    printf "The Vessick vs fairymax: +%d =%d -%d", wins, draws, losses
    if (unfinished) printf " (%d unfinished)", unfinished
    printf ", score %.1f/%d\n", wins + draws / 2, played
  }' "$pgn"
