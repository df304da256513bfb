#!/bin/sh
# Builds the Debian package from this build folder and checks what it installs and depends on,
# without installing it.
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build"
cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/results-display_*.deb)
contents=$(dpkg-deb -c "$deb")
fail=0
for path in ./usr/bin/results-display ./usr/bin/results-display-check ./usr/bin/results-demo-db \
    ./usr/bin/results-display-kiosk ./usr/share/applications/results-display.desktop \
    ./usr/share/icons/hicolor/64x64/apps/results-display.png \
    ./usr/share/results-display/results-display-kiosk.desktop ./etc/results-display/kiosk.conf; do
    if ! printf '%s\n' "$contents" | grep -q " $path\$"; then
        echo "missing from the package: $path"
        fail=1
    fi
done
# Switched off until the operator links it into an autostart folder.
if printf '%s\n' "$contents" | grep -q 'autostart'; then
    echo "the package must not enable the kiosk start-up by itself"
    fail=1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6sql6-sqlite fonts-thai-tlwg; do
    case "$depends" in
    *"$package"*) ;;
    *) echo "not a dependency: $package (Depends: $depends)"; fail=1 ;;
    esac
done
case "$(dpkg-deb -f "$deb" Recommends)" in
*tdsodbc*) ;;
*) echo "tdsodbc is not recommended"; fail=1 ;;
esac
[ "$(dpkg-deb -f "$deb" Package)" = results-display ] || { echo "wrong package name"; fail=1; }
exit $fail
