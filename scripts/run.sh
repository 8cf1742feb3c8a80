#!/usr/bin/env bash
# One command on a fresh Debian 12 machine: install, build, start the analyzer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/app/zentrave "$@"
