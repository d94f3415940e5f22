#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test: once in the normal build, then again in a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer, in which the fuzz targets also run a
# short, fixed number of mutations of their seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
export QT_QPA_PLATFORM=offscreen
# Xvfb was installed above: the tests that look at a real X server must run, and fail without it.
export ZEMT_REQUIRE_XVFB=1
jobs=$(nproc)

phase() { echo "== $1 ($SECONDS s)"; }

phase "normal build"
scripts/build.sh build
# A build with nothing changed does nothing: a step redone here has a dependency that never settles.
if ! cmake --build build | grep -q 'no work to do'; then
  echo "a second build of the unchanged tree did work" >&2
  exit 1
fi
# scripts/run.sh builds its program into this same tree, configured alike: after the whole tree, it has
# nothing left to do. (Configured otherwise, it would compile everything again under its own flags.)
if ! scripts/build.sh build --target tGRAFIK_V3 --target zemt_sample_datafile | grep -q 'no work to do'; then
  echo "building the program as scripts/run.sh does redid work in the built tree" >&2
  exit 1
fi
phase "normal tests"
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300

phase "sanitizer and fuzzing build"
CC=clang CXX=clang++ scripts/build.sh build-sanitize -DZEMT_SANITIZE=ON -DZEMT_FUZZ=ON -DZEMT_BENCHMARKS=OFF
phase "sanitizer and fuzzing tests"
ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" --timeout 300
phase "done"
