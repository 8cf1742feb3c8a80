#!/usr/bin/env bash
# One command on a fresh Debian 12 machine: install, build, start the analyzer.
# Without a file it opens streams/ra_main.bin (a small stream with B pictures).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ $# -eq 0 ]; then
  set -- streams/ra_main.bin
fi
exec build/app/zentrave "$@"
