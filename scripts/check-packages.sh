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

echo "== the installed packages: the tills' folder, removing and purging in either order"
# Installs the packages on this machine, as root where neither is installed (CI's machine),
# and takes them away again: the tills' folder as the service leaves it, readable by every
# local user, the database by korvexd's user alone; and remove, then purge, of both
# packages in either order, leaving nothing behind.
if [ "$(id -u)" -ne 0 ] || dpkg -s korvexd >/dev/null 2>&1 || dpkg -s korvex-listora >/dev/null 2>&1; then
  echo "skipped: this needs root and a machine where neither package is installed"
  exit 0
fi
for deb in "${debs[@]}"; do debs_abs+=("$(realpath "$deb")"); done
purge_all() { apt-get purge -y -q korvexd korvex-listora >/dev/null 2>&1 || true; }
trap 'purge_all; rm -rf "$root"' EXIT
fail() { echo "check-packages: $*" >&2; exit 1; }
mode() { stat -c '%a %U' "$1"; }
install_both() { DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${debs_abs[@]}" >/dev/null; }

install_both
[ "$(mode /var/lib/korvexd)" = "751 korvexd" ] || fail "/var/lib/korvexd is $(mode /var/lib/korvexd), not 751 korvexd"
[ "$(mode /var/lib/korvexd/kassen)" = "755 korvexd" ] || fail "the tills' folder is $(mode /var/lib/korvexd/kassen)"
# korvexd as its unit runs it (umask 0077) makes the database, a company and an article
# filter, which it hands to the tills.
as_korvexd() { runuser -u korvexd -- sh -c "umask 0077 && cd / && $*"; }
printf 'Firma;Name\n1;Probe\n' | as_korvexd "korvexd --import companies -" >/dev/null
printf 'Typ;Nr;Bezeichnung\nA;7;KASSE\n' | as_korvexd "korvexd --import filters --company 1 -" >/dev/null 2>&1
[ "$(mode /var/lib/korvexd/korvex.sqlite)" = "600 korvexd" ] || fail "the database is $(mode /var/lib/korvexd/korvex.sqlite)"
[ "$(mode /var/lib/korvexd/kassen/1)" = "755 korvexd" ] || fail "the company's folder is $(mode /var/lib/korvexd/kassen/1)"
[ "$(mode /var/lib/korvexd/kassen/1/sortiment-7.csv)" = "644 korvexd" ] || fail "the tills' file is $(mode /var/lib/korvexd/kassen/1/sortiment-7.csv)"
runuser -u nobody -- head -n 1 /var/lib/korvexd/kassen/1/sortiment-7.csv | grep -q 'Nr;Bezeichnung;Stand;Zeit' \
  || fail "another user cannot read the tills' file"
if runuser -u nobody -- ls /var/lib/korvexd >/dev/null 2>&1; then fail "another user may list /var/lib/korvexd"; fi
if runuser -u nobody -- cat /var/lib/korvexd/korvex.sqlite >/dev/null 2>&1; then fail "another user may read the database"; fi
echo "the tills' folder: readable by all; the database: korvexd's alone"

for order in "korvexd korvex-listora" "korvex-listora korvexd"; do
  [ -d /var/lib/korvexd ] || install_both
  # shellcheck disable=SC2086
  apt-get remove -y -q $order >/dev/null || fail "apt-get remove $order failed"
  # shellcheck disable=SC2086
  apt-get purge -y -q $order >/dev/null || fail "apt-get purge $order after the remove failed"
  left=$(dpkg -l korvexd korvex-listora 2>/dev/null | grep -c '^[a-z][a-z] ' || true)
  [ "$left" = 0 ] || fail "after purging $order dpkg still lists $left packages"
  for gone in /var/lib/korvexd /etc/korvexd; do [ ! -e "$gone" ] || fail "$gone is left after purging $order"; done
  if getent passwd korvexd >/dev/null; then fail "the user korvexd is left after purging $order"; fi
  echo "remove, then purge of $order: nothing left"
done
