#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the visualisation program tGRAFIK_V3 with a sample data
# file (a few days of a simulated radon monitor, written by the test support), so that there is a diagram
# to look at without an instrument. Further arguments pass to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
# Only what is started here: the program and the sample's writer. scripts/test.sh builds the rest into the
# same folder later.
scripts/build.sh build --target tGRAFIK_V3 --target zemt_sample_datafile
sample=build/sample/Sample.tgb
mkdir -p "$(dirname "$sample")"
build/tests/support/sample/zemt_sample_datafile "$sample"
exec build/visualisation/tGRAFIK_V3 --load "$sample" "$@"
