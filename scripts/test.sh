#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test: once in the normal build, then again in a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer, in which the fuzz targets also run a
# short, fixed number of mutations of their seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== normal build"
scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300

echo "== sanitizer and fuzzing build"
CC=clang CXX=clang++ scripts/build.sh build-sanitize -DZEMT_SANITIZE=ON -DZEMT_FUZZ=ON -DZEMT_BENCHMARKS=OFF
ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" --timeout 300
