#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache file
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n qt6-l10n-tools
  postgresql
  pkg-config libsodium-dev libcsv-dev libsqlite3-dev openssl
  xvfb xauth
  dbus at-spi2-core python3-pyatspi
  poppler-utils
  clang libclang-rt-14-dev
  librsvg2-bin lintian desktop-file-utils appstream systemd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
