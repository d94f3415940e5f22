#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test: once in the normal build, then again in a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer, in which the fuzz targets also run a
# short, fixed number of mutations of their seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# Line tables are enough for the sanitizers' reports and keep compiling and linking quick.
lean=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

echo "== normal build"
scripts/build.sh build "${lean[@]}"
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300

echo "== sanitizer and fuzzing build"
CC=clang CXX=clang++ scripts/build.sh build-sanitize -DZEMT_SANITIZE=ON -DZEMT_FUZZ=ON -DZEMT_BENCHMARKS=OFF "${lean[@]}"
ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" --timeout 300
