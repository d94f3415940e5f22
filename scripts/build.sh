#!/usr/bin/env bash
# Configures and builds the tree into build/ (or the folder given as first argument). Each "--target NAME"
# builds only that target and what it needs; without one, everything is built. Further arguments go to
# cmake. A second run with nothing changed builds nothing.
#
# Every caller of one folder configures it alike (the flags below come first, so a caller's own -D wins):
# scripts/run.sh building only the program and scripts/test.sh building the rest then share one build
# instead of recompiling it under other flags.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
targets=()
cmake_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --target)
      [ $# -ge 2 ] || { echo "build.sh: --target needs a name" >&2; exit 2; }
      targets+=(--target "$2")
      shift 2 ;;
    *)
      cmake_args+=("$1")
      shift ;;
  esac
done
# Line tables are enough for a debugger's backtrace and the sanitizers' reports, and keep compiling and
# linking quick.
lean=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lean[@]}" "${cmake_args[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
