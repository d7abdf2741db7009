#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those
# missing), then configures and builds into ./build. Run by run.sh and
# test.sh. VESSICK_WERROR=ON makes a new build treat warnings as errors.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

PACKAGES=(
  # The tools; Qt's CMake files call pkg-config.
  g++ cmake ninja-build pkg-config
  # The formatting check that CI runs.
  clang-format
  # The window: Qt with its OpenGL headers, and the font the clocks draw with.
  qt6-base-dev qt6-svg-dev libgl-dev fonts-dejavu-core
  # Libraries: text formatting, the course reader's JSON, the review cache's
  # hashes and the tablebase prober.
  libfmt-dev nlohmann-json3-dev libssl-dev libfathom-dev
  # Tests and benchmarks.
  libgtest-dev libgmock-dev libbenchmark-dev
  # Test data and peers: the ECO file the opening table is checked against,
  # the opponent engines of the game and match tests and benchmarks, the Qt 5
  # library the shared match tool runs on, and a PGN reader the review's
  # export is checked with.
  scid-data fairymax stockfish libqt5core5a pgn-extract
  # Window tests and pictures under a virtual display; the help opens in the
  # desktop's browser.
  xvfb xauth xdg-utils
  # The window start-up benchmark watches the display for the windows being
  # mapped and clicks the splash.
  x11-utils xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESSICK_WERROR="${VESSICK_WERROR:-OFF}"
fi
cmake --build build --parallel
