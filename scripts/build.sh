#!/usr/bin/env bash
# Configures and builds the tree into build/ (or the folder given as first argument; further arguments
# go to cmake). A second run with nothing changed builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
