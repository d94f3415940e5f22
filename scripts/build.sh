#!/usr/bin/env bash
# Configures and builds the tree.
#
#   usage: scripts/build.sh [FOLDER] [--target NAME]... [-j JOBS] [CMAKE-ARGUMENT]...
#
# in any order. FOLDER is the build folder (build/ when none is given; an argument that does not begin
# with "-" and is no option's value names it). Each "--target NAME" (or "--target=NAME") builds only that
# target and what it needs; without one, everything is built. "-j JOBS" (also "-jJOBS", "--parallel JOBS"
# and "--parallel=JOBS") runs at most that many compile and link jobs at once; without it, one per core.
# Every other argument goes to cmake:
# -DNAME=VALUE, say, or cmake's options that take their value joined or as the next word (-D NAME=VALUE,
# -U, -C, -G, -T, -A), which go to it with that value. A second run with nothing changed builds nothing.
#
# Every caller of one folder configures it alike (the flags below come first, so a caller's own -D wins):
# scripts/run.sh building only the program and scripts/test.sh building the rest then share one build
# instead of recompiling it under other flags. The build uses Ninja unless the caller names a generator.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/build.sh [FOLDER] [--target NAME]... [-j JOBS] [CMAKE-ARGUMENT]... (in any order; FOLDER defaults to build; --target=NAME is --target NAME; -j JOBS, -jJOBS, --parallel JOBS and --parallel=JOBS limit the jobs run at once, one per core by default; -D, -U, -C, -G, -T and -A take their value joined or as the next word)"
refuse() {
  echo "build.sh: $1" >&2
  echo "$usage" >&2
  exit 2
}
dir=
targets=()
jobs=$(nproc)
cmake_args=()
generator=(-G Ninja)
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help)
      echo "$usage"
      exit 0 ;;
    --target)
      [ $# -ge 2 ] || refuse "--target needs a name"
      targets+=(--target "$2")
      shift 2 ;;
    --target=*)
      [ -n "${1#--target=}" ] || refuse "--target needs a name"
      targets+=(--target "${1#--target=}")
      shift ;;
    -j|--parallel)
      [ $# -ge 2 ] || refuse "$1 needs a number of jobs"
      jobs=$2
      [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || refuse "$1 needs a number of jobs, not: $jobs"
      shift 2 ;;
    -j*|--parallel=*)
      jobs=${1#--parallel=}
      jobs=${jobs#-j}
      [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || refuse "${1%%[0-9=]*} needs a number of jobs, not: $jobs"
      shift ;;
    -D|-U|-C|-G|-T|-A)
      [ $# -ge 2 ] || refuse "$1 needs a value"
      # One generator only: the caller's replaces Ninja rather than following it.
      [ "$1" != -G ] || generator=()
      cmake_args+=("$1" "$2")
      shift 2 ;;
    -G*)
      generator=()
      cmake_args+=("$1")
      shift ;;
    -*)
      cmake_args+=("$1")
      shift ;;
    *)
      [ -z "$dir" ] || refuse "two build folders given: $dir and $1"
      dir=$1
      shift ;;
  esac
done
dir=${dir:-build}
# Line tables are enough for a debugger's backtrace and the sanitizers' reports, and keep compiling and
# linking quick.
lean=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lean[@]}" "${cmake_args[@]}" >/dev/null
cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
