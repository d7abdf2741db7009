#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
# ./run.sh -xboard starts the console engine.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
exec build/bin/vessick "$@"
