#!/usr/bin/env bash
# Builds the Debian package and checks it without installing anything: lintian
# reports no error and no warning, the desktop entry and the metainfo pass
# their validators, the dependencies resolve on this system (Qt Charts and Qt
# Print Support among them, needed by the program's module only), the desktop
# entry runs the packaged command, which has its manual page, the module is
# where the program looks for it, and the program unpacked into a temporary
# folder answers --version and keeps running offscreen for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORAVEL_BUILD_TESTS=OFF -DKORAVEL_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$PWD/$build"/koravel_*.deb)
echo "Package: $deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
depends=$(dpkg-deb --field "$deb" Depends)
echo "$depends"
for package in libqt6charts6 libqt6printsupport6 libqt6sql6-psql libqt6sql6-sqlite; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || { echo "the package does not depend on $package"; exit 1; }
done

echo "== lintian =="
# CI runs as root, which lintian refuses without --allow-root. Its
# informational notes (I:) are shown but do not fail the check.
lintian --allow-root --display-info --fail-on error,warning "$deb"

echo "== validators =="
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$scratch"/root/usr/share/metainfo/*.metainfo.xml

echo "== dependencies resolve =="
apt-get install --simulate --no-install-recommends "$deb" >"$scratch/simulate.log" \
    || { cat "$scratch/simulate.log"; exit 1; }
tail -n 3 "$scratch/simulate.log"

echo "== the desktop entry starts the packaged command =="
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$scratch"/root/usr/share/applications/*.desktop)
[ -n "$command" ] && [ -f "$scratch/root/usr/bin/$command" ] && [ -x "$scratch/root/usr/bin/$command" ] || { echo "the desktop entry runs '$command', which is not in /usr/bin"; exit 1; }
[ -f "$scratch/root/usr/share/man/man1/$command.1.gz" ] || { echo "no manual page for '$command'"; exit 1; }
echo "$command"

echo "== the module beside the program =="
program="$scratch/root/usr/bin/koravel"
tools/check-desk-module.sh "$program" "$scratch/root/usr/lib/koravel/koravel-desk.so"

echo "== the unpacked program starts =="
version=$("$program" --version)
[ "$version" = "Koravel 1.2" ] || { echo "unexpected version: $version"; exit 1; }
# The data folder exists: a missing one is made only after a question.
mkdir -p "$scratch/home" "$scratch/data"
status=0
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" QT_QPA_PLATFORM=offscreen \
    timeout 4 "$program" --data-dir "$scratch/data" || status=$?
# 124: still running when the time was up, which is what a program with an
# open window does.
if [ "$status" -ne 124 ]; then
    echo "the program ended early with status $status"
    exit 1
fi
[ -d "$scratch/data/History" ] || { echo "no History folder in the data folder"; exit 1; }
echo "package checks passed"
