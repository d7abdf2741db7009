#!/usr/bin/env bash
# How soon the window program shows itself: from launch to the splash window
# mapped, and from a click on the splash to the main window mapped, each the
# median of RUNS launches (default 5), every launch on its own virtual display
# and with a fresh home folder (a first start). The click comes CLICK_DELAY_MS
# (default 1000) after the splash is mapped, as a person's would. The
# processor time the program used until the splash was mapped, all its threads
# together and its main thread alone, is printed beside it: it depends less on
# how busy the machine is.
# Needs xvfb-run, xev and xdotool (setup.sh installs them).
# Run: bench/window_startup.sh [build/bin/vessick]
set -euo pipefail

if [ "${1:-}" = "--one-launch" ]; then
  exe=$2
  delay_ms=$3
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  exec 3< <(exec stdbuf -oL xev -root -event substructure)
  watcher=$!
  sleep 0.5
  start=$EPOCHREALTIME
  HOME=$home "$exe" > /dev/null 2>&1 &
  program=$!
  ms() { echo $(((${EPOCHREALTIME/./} - ${1/./}) / 1000)); }
  declare -A geometry
  splash="" splash_ms="" splash_cpu_ms="" splash_main_ms="" clicked="" after_click_ms=""
  pattern='window (0x[0-9a-f]+), \((-?[0-9]+),(-?[0-9]+)\), width ([0-9]+), height ([0-9]+)'
  map_next=0
  while IFS= read -r -t 30 line <&3; do
    if [[ $line =~ $pattern ]]; then
      geometry[${BASH_REMATCH[1]}]="${BASH_REMATCH[2]} ${BASH_REMATCH[3]} ${BASH_REMATCH[4]} ${BASH_REMATCH[5]}"
    elif [[ $line == MapNotify* ]]; then
      map_next=1
    elif ((map_next)) && [[ $line =~ window\ (0x[0-9a-f]+), ]]; then
      map_next=0
      read -r x y w h <<< "${geometry[${BASH_REMATCH[1]}]:-0 0 0 0}"
      if [ -z "$splash" ] && ((w == 450 && h == 600)); then
        splash_ms=$(ms "$start")
        splash=${BASH_REMATCH[1]}
        read -r -a stat < "/proc/$program/stat"
        splash_cpu_ms=$(((stat[13] + stat[14]) * 1000 / $(getconf CLK_TCK)))
        read -r -a stat < "/proc/$program/task/$program/stat"
        splash_main_ms=$(((stat[13] + stat[14]) * 1000 / $(getconf CLK_TCK)))
        sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
        clicked=$EPOCHREALTIME
        xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
      elif [ -n "$clicked" ] && ((w >= 740 && h >= 460)); then
        after_click_ms=$(ms "$clicked")
        break
      fi
    fi
  done
  kill "$program" "$watcher" 2> /dev/null || true
  wait "$program" 2> /dev/null || true
  echo "${splash_ms:-none} ${after_click_ms:-none} ${splash_cpu_ms:-none} ${splash_main_ms:-none}"
  exit 0
fi

exe=$(realpath "${1:-build/bin/vessick}")
runs=${RUNS:-5}
delay_ms=${CLICK_DELAY_MS:-1000}
for tool in xvfb-run xev xdotool stdbuf; do
  command -v "$tool" > /dev/null || { echo "window_startup: $tool is not installed" >&2; exit 1; }
done
splashes=() mains=() cpus=() threads=()
for ((i = 1; i <= runs; i++)); do
  read -r s m c t < <(xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --one-launch "$exe" "$delay_ms")
  echo "launch $i: splash mapped after $s ms ($c ms of processor time, $t ms of it the main thread's)," \
    "main window mapped $m ms after the click"
  splashes+=("$s") mains+=("$m") cpus+=("$c") threads+=("$t")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
echo "median of $runs: launch to splash $(median "${splashes[@]}") ms ($(median "${cpus[@]}") ms of processor time," \
  "$(median "${threads[@]}") ms of it the main thread's);" \
  "click to main window $(median "${mains[@]}") ms"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
