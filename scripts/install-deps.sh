#!/usr/bin/env bash
# Installs the Debian packages Zentrave needs to build, test and run,
# skipping those already present.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  qtbase5-dev qtbase5-dev-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libcli11-dev          # zentrave-cli's argument parser (header-only, BSD-3-Clause)
  libavformat-dev       # demuxer for MP4/MOV, Matroska, MPEG-TS (Debian's build: GPL-2+)
  ffmpeg                # tests mux corpus streams into containers (stream copy)
  pandoc                # man pages from Markdown (packaging/man)
  desktop-file-utils    # the install test validates the desktop entry
  libqwt-qt5-dev        # stream charts (Qwt License: LGPL 2.1 with exceptions)
  fonts-dejavu-core fonts-noto-cjk
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
