#!/usr/bin/env bash
# Plays the console engine against another engine with cutechess-cli and
# prints wins, draws and losses, the score, the Elo difference with its 95 %
# interval and how many games our engine lost by time, illegal move or crash.
#
#   bench/strength_match.sh OPPONENT GAMES [TC] [CONCURRENCY]
#
# OPPONENT: toga2, phalanx, ethereal, stockfish:ELO (strength-limited), or
# vessick:ENGINE[:NETWORK] (another build or network of this engine; NETWORK
# an absolute path). GAMES is even: each opening is played with both colours.
# TC defaults to 10+0.1, CONCURRENCY to 3. One thread and 64 MB of hash for
# every engine, no pondering, no books; openings are lines of 8 to 12 plies
# from the opening table, spread over the whole table. VESSICK_ENGINE names
# our engine (build/bin/VessickEngine), VESSICK_NNUE a network for it,
# CUTECHESS the match runner (../shared/tools/cutechess-cli), PGN_OUT a file
# that keeps the games.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  sed -n '2,16p' "$0" >&2
  exit 2
fi
opponent=$1 games=$2 tc=${3:-10+0.1} concurrency=${4:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
engine=${VESSICK_ENGINE:-$root/build/bin/VessickEngine}
cutechess=${CUTECHESS:-$root/../shared/tools/cutechess-cli}
openings_per_colour=100

if ((games < 2 || games % 2 != 0)); then
  echo "GAMES must be even and at least 2" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pgn=${PGN_OUT:-$work/games.pgn}

# The opening table's lines of 8 to 12 plies, every n-th, as games of
# coordinate moves.
awk -F '\t' -v want="$openings_per_colour" '
  { n = split($2, moves, " ") }
  n >= 8 && n <= 12 { lines[++count] = $2 }
  END {
    step = count / want
    for (i = 0; i < want; i++) {
      printf "[Event \"opening %d\"]\n[Result \"*\"]\n\n%s *\n\n", i + 1, lines[int(i * step) + 1]
    }
  }' "$root/resources/eco/ECOOPENINGS.txt" >"$work/openings.pgn"

ours=(-engine "name=Vessick" "cmd=$engine" proto=xboard "dir=$work" arg=--threads=1 arg=--hash=64 arg=--no-book)
[[ -n ${VESSICK_NNUE:-} ]] && ours+=("arg=--nnue=$VESSICK_NNUE")
uci=(proto=uci option.Threads=1 option.Hash=64 "dir=$work")
case $opponent in
  toga2) theirs=(-engine name=Toga2 cmd=/usr/games/toga2 "${uci[@]}") ;;
  ethereal) theirs=(-engine name=Ethereal cmd=/usr/games/ethereal-chess "${uci[@]}") ;;
  phalanx)
    theirs=(-engine name=Phalanx cmd=/usr/games/phalanx proto=xboard "dir=$work" arg=-t65536 arg=-b- arg=-l-) ;;
  stockfish:*)
    theirs=(-engine "name=Stockfish${opponent#stockfish:}" cmd=/usr/games/stockfish "${uci[@]}"
      option.UCI_LimitStrength=true "option.UCI_Elo=${opponent#stockfish:}") ;;
  vessick:*)
    spec=${opponent#vessick:}
    other=${spec%%:*} network=
    [[ $spec == *:* ]] && network=${spec#*:}
    theirs=(-engine name=Other "cmd=$other" proto=xboard "dir=$work" arg=--threads=1 arg=--hash=64 arg=--no-book)
    [[ -n $network ]] && theirs+=("arg=--nnue=$network") ;;
  *)
    echo "unknown opponent $opponent" >&2
    exit 2 ;;
esac

"$cutechess" "${ours[@]}" "${theirs[@]}" -each "tc=$tc" -games 2 -rounds $((games / 2)) -repeat \
  -openings "file=$work/openings.pgn" format=pgn order=sequential -concurrency "$concurrency" \
  -draw movenumber=40 movecount=8 score=10 -resign movecount=4 score=1000 twosided=true \
  -recover -pgnout "$pgn" >"$work/cutechess.log" 2>&1 || true

if ! grep -q '^\[Result ' "$pgn" 2>/dev/null; then
  echo "no games were played; cutechess-cli said:"
  tail -n 20 "$work/cutechess.log"
  exit 1
fi

# Our engine's points per game; failures are the games it lost by time, an
# illegal move or a lost connection.
awk -v opponent="$opponent" -v tc="$tc" '
  function finish() {
    if (result == "") return
    ours = (white == "Vessick") ? 1 : -1
    if (result == "1/2-1/2") draws++
    else if ((result == "1-0") == (ours == 1) && result != "*") wins++
    else if (result != "*") {
      losses++
      if (termination ~ /time forfeit|illegal|abandoned|stalled|disconnect/) failures++
    }
    result = ""; termination = ""
  }
  /^\[White "/ { finish(); white = $0; sub(/^\[White "/, "", white); sub(/"\]$/, "", white) }
  /^\[Result "/ { result = $2; gsub(/[]"]/, "", result) }
  /^\[Termination "/ { termination = $0 }
  END {
    finish()
    n = wins + draws + losses
    s = (wins + draws / 2) / n
    var = (wins * (1 - s) ^ 2 + draws * (0.5 - s) ^ 2 + losses * s ^ 2) / n
    margin = 1.96 * sqrt(var / n)
    printf "Vessick vs %s at %s: +%d =%d -%d of %d, score %.1f %%", opponent, tc, wins, draws, losses, n, 100 * s
    printf ", Elo %s [%s, %s], time forfeits, illegal moves and crashes %d\n", elo(s), elo(s - margin), elo(s + margin), failures + 0
  }
  function elo(p) {
    if (p <= 0) return "-inf"
    if (p >= 1) return "+inf"
    v = -400 * log(1 / p - 1) / log(10)
    return sprintf("%+.0f", v == 0 ? 0 : v)
  }' "$pgn"
