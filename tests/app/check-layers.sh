#!/bin/sh
# The layers stay in order: no source includes a header of a layer above its own (nor does a
# test of a lower layer include the app layer), the database check runs without any GUI
# library, and the demo database writer needs QtCore and QtSql only.
#   usage: check-layers.sh SOURCE_DIR RESULTS_DISPLAY_CHECK RESULTS_DEMO_DB
set -u
top=$1
src=$1/src
check=$2
demo=$3
fail=0

# layer: the folders it must not include from
above() {
    case $1 in
    data) echo "results doctor chrome display dialogs app" ;;
    results) echo "doctor chrome display dialogs app" ;;
    doctor) echo "chrome display dialogs app" ;;
    chrome) echo "results doctor display dialogs app" ;;
    display | dialogs) echo "doctor app" ;;
    app) echo "" ;;
    esac
}

# folder, layer: fails on the includes of that layer's headers in the folder, and names them
includes() {
    hits=$(grep -rn "#include \"$2/" "$1" 2>/dev/null)
    if [ -n "$hits" ]; then
        echo "${1#"$top"/} includes $2:"
        echo "$hits"
        fail=1
    fi
}

for layer in data results doctor chrome display dialogs app; do
    for higher in $(above $layer); do
        includes "$src/$layer" "$higher"
    done
done

# The tests of a layer below app/ stand without it too; only the app layer's own tests and those
# that drive the whole program (robustness/, e2e/) use the application object.
for layer in data results doctor chrome display dialogs support; do
    includes "$top/tests/$layer" app
done

if command -v ldd >/dev/null; then
    gui=$(ldd "$check" | grep -E 'libQt6(Widgets|Gui)')
    if [ -n "$gui" ]; then
        echo "results-display-check links a GUI library:"
        echo "$gui"
        fail=1
    fi
    qt=$(ldd "$demo" | grep -o 'libQt6[A-Za-z]*' | sort -u | grep -v -x -e libQt6Core -e libQt6Sql)
    if [ -n "$qt" ]; then
        echo "results-demo-db links more of Qt than QtCore and QtSql:"
        echo "$qt"
        fail=1
    fi
    if ! ldd "$demo" | grep -q libQt6Sql; then
        echo "results-demo-db: ldd shows no QtSql, so the check above proves nothing"
        fail=1
    fi
fi
exit $fail
