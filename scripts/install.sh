#!/usr/bin/env bash
# Installs zentrave and zentrave-cli with their desktop entry, icon, MIME type,
# man pages and bash completion: scripts/install.sh [PREFIX] (default /usr/local).
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${1:-/usr/local}"
scripts/install-deps.sh
scripts/build.sh
sudo=""
if [ ! -w "$(dirname "$prefix")" ] && [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
$sudo cmake --install build --prefix "$prefix"
# Let menus and file managers see the new entry and MIME type when the tools exist.
if command -v update-desktop-database >/dev/null; then
  $sudo update-desktop-database -q "$prefix/share/applications" || true
fi
if command -v update-mime-database >/dev/null; then
  $sudo update-mime-database "$prefix/share/mime" || true
fi
echo "Installed into $prefix"
