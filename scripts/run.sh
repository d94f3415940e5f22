#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the suite's program (arguments pass to it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh
scripts/build.sh build
for program in build/visualisation/tGRAFIK_V3 build/server/Probehost build/configuration/tSETUPS_V3; do
  if [ -x "$program" ]; then
    exec "$program" "$@"
  fi
done
echo "No program has been built yet: this tree holds the libraries and their tests only." >&2
exit 1
