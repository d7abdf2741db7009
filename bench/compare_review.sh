#!/bin/sh
# The review's speed beside an earlier checkout's, the two timed side by side
# in one run: the review benchmark's fixed short game and a real game of 80
# plies or more from bench/referee_games.pgn, each reviewed by both builds'
# review_speed (bench/ReviewSpeed.cpp) ROUNDS times in alternating order
# (default 3), forwards as the review window's first pass goes. Prints each
# build's plies, nodes, searches, median wall time and median processor time
# of the analysing thread, and this build's ratio to the earlier one's. The
# earlier checkout's review_speed is built in its folder build-review-speed.
# Usage: bench/compare_review.sh EARLIER_CHECKOUT [build folder] [preset...]
#   (presets: quick standard deep; default standard; GAME picks the real
#   game by its index in the file, default 16, 82 plies; GAMES="fixed" or
#   GAMES="real" times one of the two)
set -eu
earlier=${1:?usage: bench/compare_review.sh EARLIER_CHECKOUT [build folder] [preset...]}
build=${2:-build}
[ $# -ge 2 ] && shift 2 || shift $#
presets=${*:-standard}
rounds=${ROUNDS:-3}
game=${GAME:-16}
games=${GAMES:-fixed real}
here=$(cd "$(dirname "$0")" && pwd)
ours="$build/bin/review_speed"
if [ ! -x "$ours" ]; then
  echo "no $ours: build the project first" >&2
  exit 1
fi
theirs="$earlier/build-review-speed/bin/review_speed"
earlierName=$(git -C "$earlier" log -1 --format=%h 2>/dev/null || echo earlier)
thisName=$(git -C "$here" log -1 --format=%h 2>/dev/null || echo this)
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S "$here/review_speed" -B "$earlier/build-review-speed" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVESSICK_CHECKOUT="$(cd "$earlier" && pwd)" $launcher >/dev/null
cmake --build "$earlier/build-review-speed" --target review_speed >/dev/null

fixed="e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5 e4d5 f6d5 g5f7 e8f7 d1f3 f7e6"
real=$(/usr/games/pgn-extract -Wuci --noresults -s "$here/referee_games.pgn" 2>/dev/null |
  grep -v '^\[' | grep -v '^$' | sed -n "$((game + 1))p" | tr 'QRBN' 'qrbn')
if [ -z "$real" ]; then
  echo "no game $game in $here/referee_games.pgn (pgn-extract reads it)" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# run NAME BINARY PRESET MOVES: one review, its figures appended to $scratch/NAME.
run() {
  # shellcheck disable=SC2086
  "$2" "$3" $4 >>"$scratch/$1" || {
    echo "$2 failed" >&2
    exit 1
  }
}

printf '%-10s %-9s %-8s %6s %12s %9s %9s %9s   %s\n' game preset build plies nodes searches wall/s cpu/s \
  "ratio nodes searches wall cpu"
for preset in $presets; do
  for name in $games; do
    if [ "$name" = fixed ]; then moves=$fixed; else moves=$real; fi
    : >"$scratch/earlier"
    : >"$scratch/this"
    round=0
    while [ "$round" -lt "$rounds" ]; do
      if [ $((round % 2)) -eq 0 ]; then
        run earlier "$theirs" "$preset" "$moves"
        run this "$ours" "$preset" "$moves"
      else
        run this "$ours" "$preset" "$moves"
        run earlier "$theirs" "$preset" "$moves"
      fi
      round=$((round + 1))
    done
    label=$name
    [ "$name" = real ] && label="game $game"
    awk -v game="$label" -v preset="$preset" -v earlier="$earlierName" -v this="$thisName" '
      function median(a, k,   i, j, t) {
        for (i = 2; i <= k; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
      }
      FNR == 1 { file++; k = 0 }
      { k++; plies[file] = $2; nodes[file] = $4; searches[file] = $6; wall[file, k] = $8; cpu[file, k] = $10; n[file] = k }
      END {
        for (f = 1; f <= 2; f++) {
          for (i = 1; i <= n[f]; i++) { w[i] = wall[f, i]; c[i] = cpu[f, i] }
          mw[f] = median(w, n[f]); mc[f] = median(c, n[f])
        }
        printf "%-10s %-9s %-8s %6d %12d %9d %9.2f %9.2f\n", game, preset, earlier, plies[1], nodes[1], searches[1], mw[1], mc[1]
        printf "%-10s %-9s %-8s %6d %12d %9d %9.2f %9.2f   %.2f %.2f %.2f %.2f\n", game, preset, this, plies[2], nodes[2],
          searches[2], mw[2], mc[2], nodes[2] / nodes[1], searches[2] / searches[1], mw[2] / mw[1], mc[2] / mc[1]
      }' "$scratch/earlier" "$scratch/this"
  done
done
