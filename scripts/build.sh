#!/usr/bin/env bash
# Configures and builds the tree.
#
#   usage: scripts/build.sh [FOLDER] [--target NAME]... [CMAKE-ARGUMENT]...
#
# in any order. FOLDER is the build folder (build/ when none is given; an argument that does not begin
# with "-" names it). Each "--target NAME" builds only that target and what it needs; without one,
# everything is built. Every other argument (-DNAME=VALUE, say) goes to cmake. A second run with nothing
# changed builds nothing.
#
# Every caller of one folder configures it alike (the flags below come first, so a caller's own -D wins):
# scripts/run.sh building only the program and scripts/test.sh building the rest then share one build
# instead of recompiling it under other flags.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/build.sh [FOLDER] [--target NAME]... [CMAKE-ARGUMENT]... (in any order; FOLDER defaults to build)"
dir=
targets=()
cmake_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help)
      echo "$usage"
      exit 0 ;;
    --target)
      [ $# -ge 2 ] || { echo "build.sh: --target needs a name" >&2; echo "$usage" >&2; exit 2; }
      targets+=(--target "$2")
      shift 2 ;;
    -*)
      cmake_args+=("$1")
      shift ;;
    *)
      [ -z "$dir" ] || { echo "build.sh: two build folders given: $dir and $1" >&2; echo "$usage" >&2; exit 2; }
      dir=$1
      shift ;;
  esac
done
dir=${dir:-build}
# Line tables are enough for a debugger's backtrace and the sanitizers' reports, and keep compiling and
# linking quick.
lean=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lean[@]}" "${cmake_args[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
