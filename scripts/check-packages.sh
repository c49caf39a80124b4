#!/usr/bin/env bash
# Checks the Debian packages that `cmake --build --preset default --target package` wrote
# into the build folder (default build/): lintian, the desktop entry, the AppStream
# metainfo, the systemd unit and its exposure (at most 1.0).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
debs=("$build/korvex-listora_${version}_"*.deb "$build/korvexd_${version}_"*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "check-packages: no $deb; build the packages first" >&2; exit 1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done

echo "== lintian"
# Neither errors nor warnings. Of the informational tags these stay: hardening-no-fortify-
# functions (the build sets no _FORTIFY_SOURCE; it would change every object file and the
# sanitizer builds), binary-has-unneeded-section (CPack strips symbols, not .comment), and
# package-supports-alternative-init-but-no-init.d-script (the service's sandbox is
# systemd's; without systemd korvexd is started by hand).
lintian --fail-on error,warning --display-level '>=warning' "${debs[@]}"

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/de.korvex.listora.desktop"

echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/de.korvex.listora.metainfo.xml"

echo "== systemd-analyze verify"
unit="$root/lib/systemd/system/korvexd.service"
# The unit as installed beside this machine's units: its ExecStart and its man page are
# looked for in the unpacked tree. systemd only warns of an unknown key: any message fails.
cp -rn /lib/systemd/system/. "$root/lib/systemd/system/"
messages=$(MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" "$unit" 2>&1) || { echo "$messages"; exit 1; }
[ -z "$messages" ] || { echo "$messages"; exit 1; }

echo "== systemd-analyze security --offline=true"
# --threshold is on the scale of 0 to 100: 10 is an exposure of 1.0.
systemd-analyze security --offline=true --threshold=10 "$unit" | tail -n 1
