#!/bin/sh
# Builds the Debian package from this build folder and checks what it installs, its control
# files (conffiles, maintainer scripts, description, dependencies), its documents and manual
# pages, and that lintian finds no error; without installing it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build"
cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/results-display_*.deb)
contents=$(dpkg-deb -c "$deb")
mkdir "$out/control" "$out/root"
dpkg-deb -e "$deb" "$out/control"
dpkg-deb -x "$deb" "$out/root"
fail=0
failed() {
    echo "$*"
    fail=1
}

doc=./usr/share/doc/results-display
for path in ./usr/bin/results-display ./usr/bin/results-display-check ./usr/bin/results-demo-db \
    ./usr/bin/results-display-kiosk ./usr/share/applications/results-display.desktop \
    ./usr/share/icons/hicolor/64x64/apps/results-display.png \
    ./etc/results-display/kiosk.conf ./etc/xdg/autostart/results-display-kiosk.desktop \
    ./usr/lib/systemd/system/results-display-cage@.service ./usr/lib/systemd/user/results-display.service \
    $doc/copyright $doc/changelog.Debian.gz $doc/README.md $doc/README.th.md \
    $doc/main-screen.png $doc/settings-dialog.png $doc/maximised.png \
    ./usr/share/lintian/overrides/results-display \
    ./usr/share/man/man1/results-display.1.gz ./usr/share/man/man1/results-display-check.1.gz \
    ./usr/share/man/man1/results-display-kiosk.1.gz ./usr/share/man/man1/results-demo-db.1.gz; do
    printf '%s\n' "$contents" | grep -q " $path\$" || failed "missing from the package: $path"
done

# Nothing is switched on by the package: the autostart entry is hidden, no unit is enabled.
grep -qx 'Hidden=true' "$out/root/etc/xdg/autostart/results-display-kiosk.desktop" ||
    failed "the autostart entry is not shipped switched off (Hidden=true)"
printf '%s\n' "$contents" | grep -q '\./etc/systemd/' && failed "the package enables a systemd unit"
grep -q '^Restart=always' "$out/root/usr/lib/systemd/system/results-display-cage@.service" ||
    failed "the cage unit does not restart the display"
grep -q '^ExecStart=/usr/bin/cage ' "$out/root/usr/lib/systemd/system/results-display-cage@.service" ||
    failed "the cage unit does not run cage"
grep -q '^Restart=always' "$out/root/usr/lib/systemd/user/results-display.service" ||
    failed "the user unit does not restart the launcher"

# Conffiles: exactly the files under /etc, so edits survive upgrades and purge removes them.
expected_conffiles=$(printf '%s\n' "$contents" | awk '$1 !~ /^d/ {print $6}' | grep '^\./etc/' | sed 's/^\.//' | sort)
actual_conffiles=$(sort "$out/control/conffiles" 2>/dev/null || true)
[ "$actual_conffiles" = "$expected_conffiles" ] ||
    failed "conffiles ($actual_conffiles) are not the files under /etc ($expected_conffiles)"
grep -q 'purge' "$out/control/postrm" && grep -q '/etc/results-display' "$out/control/postrm" ||
    failed "postrm does not clear /etc/results-display on purge"
for script in postinst prerm postrm; do
    [ -x "$out/control/$script" ] || failed "$script is not executable"
    sh -n "$out/control/$script" || failed "$script is not valid sh"
done

# The launcher carries the project's version, not the placeholder.
grep -q '@PROJECT_VERSION@' "$out/root/usr/bin/results-display-kiosk" && failed "the launcher has no version"

# Manual pages: valid gzip, a manual page each, and results-display(1) names every Config.ini key.
for page in results-display results-display-check results-display-kiosk results-demo-db; do
    file=$out/root/usr/share/man/man1/$page.1.gz
    [ -f "$file" ] || continue
    gzip -t "$file" || failed "$page.1.gz is not valid gzip"
    zcat "$file" | grep -q "^\\.TH $(echo "$page" | tr '[:lower:]' '[:upper:]') 1 " || failed "$page.1 has no .TH line"
    zcat "$file" | grep -q '@PROJECT_VERSION@' && failed "$page.1 has no version"
done
keys='Provider|Database File|Database Password|Database Server|Database Name|User ID|Password|ODBC Driver|Statement Timeout|Enabled|Retry Seconds|Admin PIN'
old_ifs=$IFS
IFS='|'
for key in $keys; do
    zcat "$out/root/usr/share/man/man1/results-display.1.gz" | grep -q "^\\.B \\[[A-Za-z]*\\] $key\$" ||
        failed "results-display(1) does not describe the Config.ini key $key"
done
IFS=$old_ifs
for option in --code --set-admin-pin --help --version; do
    zcat "$out/root/usr/share/man/man1/results-display-check.1.gz" | grep -q -- "\\\\-\\\\-${option#--}" ||
        failed "results-display-check(1) does not describe $option"
done
for option in --stop --once --help; do
    zcat "$out/root/usr/share/man/man1/results-display-kiosk.1.gz" | grep -q -- "\\\\-\\\\-${option#--}" ||
        failed "results-display-kiosk(1) does not describe $option"
done

# The guides for users: no part for developers, every link and picture found beside them.
python3 "$here/../docs/check-guides.py" --installed "$out/root/$doc/README.md" "$out/root/$doc/README.th.md" ||
    failed "the installed guides have dead links or parts for developers"
grep -q '^## For school IT' "$out/root/$doc/README.md" || failed "the installed README lacks the part for school IT"
grep -q '^## Performance\|^## Layout\|^## Building' "$out/root/$doc/README.md" &&
    failed "the installed README has sections for developers"

# Copyright: machine-readable, with the license text; changelog: gzip, newest entry = version.
head -n 1 "$out/root/$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    failed "the copyright file is not in the machine-readable format"
grep -q '^License: MIT$' "$out/root/$doc/copyright" || failed "the copyright file names no MIT license"
version=$(dpkg-deb -f "$deb" Version)
zcat "$out/root/$doc/changelog.Debian.gz" | head -n 1 | grep -q "^results-display ($version) " ||
    failed "the changelog's newest entry is not $version"

# Description: a synopsis and continuation lines that each start with one blank (no list ";").
description=$(dpkg-deb -f "$deb" Description)
printf '%s\n' "$description" | tail -n +2 | grep -qv '^ [^ ]' && failed "description lines must start with one blank: $description"
printf '%s\n' "$description" | grep -q ';$\|^ *;' && failed "the description has list separators: $description"
printf '%s\n' "$description" | awk 'length > 80 { bad = 1 } END { exit !bad }' && failed "description lines over 80 characters"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6sql6-sqlite fonts-thai-tlwg; do
    case "$depends" in
    *"$package"*) ;;
    *) failed "not a dependency: $package (Depends: $depends)" ;;
    esac
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in tdsodbc cage xwayland qt6-wayland; do
    case "$recommends" in
    *"$package"*) ;;
    *) failed "not recommended: $package (Recommends: $recommends)" ;;
    esac
done
[ "$(dpkg-deb -f "$deb" Package)" = results-display ] || failed "wrong package name"

# lintian: no error and no warning (an override, with its reason, is the one way to keep one).
if command -v lintian >/dev/null 2>&1; then
    lintian --allow-root "$deb" >"$out/lintian.log" 2>&1 || true
    grep -v '^N:' "$out/lintian.log" | grep . && true
    grep -q '^[EW]:' "$out/lintian.log" && failed "lintian reports errors or warnings"
else
    failed "lintian is not installed (scripts/install-deps installs it)"
fi
exit $fail
