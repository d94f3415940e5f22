#!/usr/bin/env bash
# Configures and builds the tree into build/ (or the folder given as first argument; further arguments
# go to cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
# Qt's moc step keeps state that goes stale when units are added between builds of one folder; it is
# cheap to redo.
if [ -d "$dir" ]; then
  find "$dir" -type d -name '*_autogen' -prune -exec rm -rf {} +
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
