#!/bin/sh
# Checks the kiosk launcher: how it reads kiosk.conf (a table of lines and what they must give),
# its options, the KIOSK_USER refusal (also shown on the desktop), that the restart loop runs the
# display in WORKDIR and --stop ends the loop and the display, from the loop's own session and
# from another login, and that the LightDM drop-in the guides give makes LightDM log the kiosk
# user in. A stand-in "results-display" script takes the place of the real display, so nothing
# here needs a screen.
# Usage: check-kiosk-launcher.sh [BUILD_DIR]
# Conf lines are printf formats and are meant literally, with their $ and backquotes.
# shellcheck disable=SC2016,SC2059,SC2317,SC2209,SC2002
set -u
here=$(cd "$(dirname "$0")" && pwd)
launcher=$here/../../packaging/results-display-kiosk
if [ -n "${1:-}" ] && [ -f "$1/packaging/results-display-kiosk" ]; then
    launcher=$1/packaging/results-display-kiosk
fi
work=$(mktemp -d)
loop_pid=
extra_pids=
cleanup() {
    [ -n "$loop_pid" ] && kill "$loop_pid" 2>/dev/null
    for pid in $extra_pids; do kill "$pid" 2>/dev/null; done
    [ -f "$work/display.log" ] && while IFS="|" read -r pid _; do kill "$pid" 2>/dev/null; done <"$work/display.log"
    rm -rf "$work"
}
trap cleanup EXIT
fail=0
failed() {
    echo "FAIL: $*"
    fail=1
}

unset DISPLAY WAYLAND_DISPLAY RESULTS_DISPLAY_UNIT
export HOME=/home/tester
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" "$work/bin"
export RESULTS_DISPLAY_KIOSK_CONF="$work/kiosk.conf"

shells=sh
for candidate in bash dash "busybox sh"; do
    if command -v "${candidate%% *}" >/dev/null 2>&1; then shells="$shells|$candidate"; fi
done

# --- kiosk.conf lines and what they mean ----------------------------------------------------
# parses CONF WORKDIR RESTART_DELAY KIOSK_USER STDERR
#   CONF is a printf format (so \r, \t and \357 can be written); STDERR is "-" when nothing may be
#   reported, else text the report must contain (the file name and line number, e.g. ":1:").
default=/home/tester/results-display
parses() {
    printf "$1" >"$RESULTS_DISPLAY_KIOSK_CONF"
    expected=$(printf 'WORKDIR=%s\nRESTART_DELAY=%s\nKIOSK_USER=%s' "$2" "$3" "$4")
    old_ifs=$IFS
    IFS='|'
    for shell in $shells; do
        IFS=$old_ifs
        # shellcheck disable=SC2086
        actual=$($shell "$launcher" --print-config 2>"$work/stderr")
        status=$?
        report=$(cat "$work/stderr")
        [ $status -eq 0 ] || failed "[$shell] exit $status for: $1"
        [ "$actual" = "$expected" ] || failed "[$shell] for: $1
    expected: $(echo "$expected" | tr '\n' ' ')
    got:      $(echo "$actual" | tr '\n' ' ')"
        if [ "$5" = - ]; then
            [ -z "$report" ] || failed "[$shell] unexpected report for: $1: $report"
        else
            case $report in
            *"kiosk.conf$5"*) ;;
            *) failed "[$shell] no report containing kiosk.conf$5 for: $1 (got: $report)" ;;
            esac
        fi
        IFS='|'
    done
    IFS=$old_ifs
}

#      conf lines                                  WORKDIR                RESTART_DELAY KIOSK_USER  report
parses ''                                          "$default"             3             ''          -
parses '# only a comment\n\n'                      "$default"             3             ''          -
parses 'WORKDIR=/srv/results\n'                    /srv/results           3             ''          -
parses "WORKDIR='/srv/my school'\n"                '/srv/my school'       3             ''          -
parses 'WORKDIR="/srv/my school"\n'                '/srv/my school'       3             ''          -
parses 'WORKDIR=/srv/my school\n'                  '/srv/my school'       3             ''          -
parses 'WORKDIR=/srv/results\r\nRESTART_DELAY=5\r\n' /srv/results         5             ''          -
parses 'WORKDIR = /srv/results   # the folder\n'   /srv/results           3             ''          -
parses '\tWORKDIR\t=\t/srv/tabs\t\n'               /srv/tabs              3             ''          -
parses 'WORKDIR="/srv/a # b" # comment\n'          '/srv/a # b'           3             ''          -
parses "WORKDIR='/srv/x'# comment\n"               /srv/x                 3             ''          -
parses 'WORKDIR=/srv/a#b\n'                        '/srv/a#b'             3             ''          -
parses 'WORKDIR=/srv/x/\n'                         /srv/x                 3             ''          -
parses 'WORKDIR=~\n'                               /home/tester           3             ''          -
parses 'WORKDIR=~/kiosk\n'                         /home/tester/kiosk     3             ''          -
parses 'WORKDIR="~/kiosk"\n'                       /home/tester/kiosk     3             ''          -
parses 'WORKDIR=$HOME/kiosk\n'                     /home/tester/kiosk     3             ''          -
parses 'WORKDIR=${HOME}/kiosk\n'                   /home/tester/kiosk     3             ''          -
parses 'WORKDIR="$HOME/kiosk"\n'                   /home/tester/kiosk     3             ''          -
parses 'WORKDIR=$HOME\n'                           /home/tester           3             ''          -
parses 'WORKDIR=~root/kiosk\n'                     /root/kiosk            3             ''          -
parses 'WORKDIR=kiosk\n'                           /home/tester/kiosk     3             ''          -
parses 'export WORKDIR=/srv/e\n'                   /srv/e                 3             ''          -
parses '\357\273\277WORKDIR=/srv/bom\n'            /srv/bom               3             ''          -
parses 'WORKDIR=/srv/last'                         /srv/last              3             ''          -
parses 'WORKDIR=\n'                                "$default"             3             ''          -
parses 'WORKDIR=/a\nWORKDIR=/b\n'                  /b                     3             ''          -
parses 'WORKDIR=$(touch /tmp/x)\n'                 "$default"             3             ''          :1:
parses 'WORKDIR=`id`\n'                            "$default"             3             ''          :1:
parses 'WORKDIR=$USER/kiosk\n'                     "$default"             3             ''          :1:
parses 'WORKDIR=$HOMEDIR\n'                        "$default"             3             ''          :1:
parses 'WORKDIR=~nosuchuser_xq/k\n'                "$default"             3             ''          :1:
parses 'WORKDIR="/srv/x\n'                         "$default"             3             ''          :1:
parses "WORKDIR='/srv/x' trailing\n"               "$default"             3             ''          :1:
parses 'WORKDIR=/srv/it"s\n'                       "$default"             3             ''          :1:
parses 'WORKDIR=C:\\\\kiosk\n'                     "$default"             3             ''          :1:
parses 'WORKDIR=/good\nWORKDIR="/bad\n'            /good                  3             ''          :2:
parses 'RESTART_DELAY=10\n'                        "$default"             10            ''          -
parses 'RESTART_DELAY = "5" # seconds\n'           "$default"             5             ''          -
parses 'RESTART_DELAY=08\n'                        "$default"             8             ''          -
parses 'RESTART_DELAY=0\n'                         "$default"             0             ''          -
parses 'RESTART_DELAY=99999999999999999999\n'      "$default"             3600          ''          -
parses 'RESTART_DELAY=5s\n'                        "$default"             3             ''          :1:
parses 'RESTART_DELAY=-1\n'                        "$default"             3             ''          :1:
parses 'RESTART_DELAY=1.5\n'                       "$default"             3             ''          :1:
parses 'KIOSK_USER=kiosk\n'                        "$default"             3             kiosk       -
parses "KIOSK_USER='kiosk' # only this user\n"     "$default"             3             kiosk       -
parses 'KIOSK_USER=kiosk\nKIOSK_USER=\n'           "$default"             3             ''          -
parses 'KIOSK_USER=two words\n'                    "$default"             3             ''          :1:
parses 'KIOSK_USER=-rf\n'                          "$default"             3             ''          :1:
parses 'workdir=/srv/lower\n'                      "$default"             3             ''          :1:
parses 'PATH=/tmp\n'                               "$default"             3             ''          :1:
parses '# c\n\nWORKDIR=/a\nnot a setting\nWORKDIR=/b\n' /b                3             ''          :4:
parses '=5\n'                                      "$default"             3             ''          :1:

# The file the package ships reads without a report and gives the defaults.
cp "$here/../../packaging/kiosk.conf" "$RESULTS_DISPLAY_KIOSK_CONF"
[ "$(sh "$launcher" --print-config 2>&1)" = "$(printf 'WORKDIR=%s\nRESTART_DELAY=3\nKIOSK_USER=' "$default")" ] ||
    failed "the shipped kiosk.conf does not read cleanly: $(sh "$launcher" --print-config 2>&1)"
# No file at all: the defaults.
rm -f "$RESULTS_DISPLAY_KIOSK_CONF"
[ "$(sh "$launcher" --print-config 2>&1)" = "$(printf 'WORKDIR=%s\nRESTART_DELAY=3\nKIOSK_USER=' "$default")" ] ||
    failed "no kiosk.conf does not give the defaults"

# --- Options ---------------------------------------------------------------------------------
help=$(sh "$launcher" --help 2>&1) || failed "--help exits with $?"
case $help in *--stop*WORKDIR*) ;; *) failed "--help does not explain --stop and WORKDIR: $help" ;; esac
case $help in *วิธีใช้*ตัวเลือก*สถานะการจบ*) ;; *) failed "--help is not in Thai: $help" ;; esac
# Every message: Thai first, then " | " and the English for logs.
sh "$launcher" --no-such-option 2>&1 | grep -q '^results-display-kiosk: ไม่รู้จักตัวเลือก .* | unknown option' ||
    failed "an unknown option is not reported in Thai and English: $(sh "$launcher" --no-such-option 2>&1)"
printf 'WORKDIR="/x\n' >"$RESULTS_DISPLAY_KIOSK_CONF"
sh "$launcher" --print-config 2>&1 >/dev/null | grep -q 'kiosk.conf:1: ไม่มีเครื่องหมายคำพูดปิด.*ข้ามบรรทัดนี้ | .*kiosk.conf:1: no closing quote' ||
    failed "a bad line is not reported in Thai and English: $(sh "$launcher" --print-config 2>&1 >/dev/null)"
version=$(sh "$launcher" --version) || failed "--version exits with $?"
# The source copy has no version filled in; the one built from it has the project's.
case $launcher in "$here"/*) pattern='results-display-kiosk *' ;; *) pattern='results-display-kiosk [0-9]*' ;; esac
# shellcheck disable=SC2254
case $version in $pattern) ;; *) failed "--version prints: $version" ;; esac
sh "$launcher" --no-such-option >/dev/null 2>&1
[ $? -eq 2 ] || failed "an unknown option does not exit with 2"

# --- Running, with a stand-in display --------------------------------------------------------
# The stand-in records "pid|folder|arguments"; its first two runs end at once, later ones stay.
cat >"$work/bin/results-display" <<EOF
#!/bin/sh
echo "\$\$|\$(pwd)|\$*" >>"$work/display.log"
[ "\$(wc -l <"$work/display.log")" -le 2 ] && exit 1
sleep 300 &
trap 'kill \$! 2>/dev/null; exit 0' TERM
wait
EOF
chmod +x "$work/bin/results-display"
PATH=$work/bin:$PATH
export PATH
me=$(id -un)

# KIOSK_USER names someone else: refused, nothing started.
printf 'WORKDIR=%s\nKIOSK_USER=someone_else_xq\n' "$work/kiosk" >"$RESULTS_DISPLAY_KIOSK_CONF"
sh "$launcher" >"$work/out" 2>&1 && failed "started although KIOSK_USER is someone else"
grep -q someone_else_xq "$work/out" || failed "the refusal does not name the kiosk user: $(cat "$work/out")"
grep -q 'ตั้งไว้สำหรับผู้ใช้.* | this kiosk is set up for' "$work/out" || failed "the refusal is not Thai then English: $(cat "$work/out")"
[ ! -e "$work/display.log" ] || failed "the display was started for the wrong user"
sh "$launcher" --once >/dev/null 2>&1 && failed "--once started although KIOSK_USER is someone else"

# --once as the kiosk user: one run, in WORKDIR (created), without --kiosk.
printf 'WORKDIR="%s"  # here\nKIOSK_USER=%s\n' "$work/kiosk dir" "$me" >"$RESULTS_DISPLAY_KIOSK_CONF"
sh "$launcher" --once 2>"$work/out"
[ "$(cut -d'|' -f2- "$work/display.log")" = "$work/kiosk dir|" ] ||
    failed "--once did not run the display once in WORKDIR without --kiosk: $(cat "$work/display.log" "$work/out")"
rm -f "$work/display.log"

# Nothing to stop yet.
sh "$launcher" --stop >/dev/null 2>&1 || failed "--stop without a running loop fails"

# The loop: restarts the display after each exit (waiting at least a second), in WORKDIR, with --kiosk.
printf 'WORKDIR=%s\nRESTART_DELAY=0\n' "$work/kiosk" >"$RESULTS_DISPLAY_KIOSK_CONF"
sh "$launcher" >"$work/loop.out" 2>&1 &
loop_pid=$!
tries=0
while [ "$(cat "$work/display.log" 2>/dev/null | wc -l)" -lt 3 ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
runs=$(wc -l <"$work/display.log" 2>/dev/null || echo 0)
[ "$runs" -eq 3 ] || failed "the loop started the display $runs times, not 3, in 10 s"
if grep -qv "|$work/kiosk|--kiosk\$" "$work/display.log"; then
    failed "the loop did not run 'results-display --kiosk' in WORKDIR: $(cat "$work/display.log")"
fi
[ -f "$XDG_RUNTIME_DIR/results-display-kiosk.pid" ] || failed "the loop wrote no pid file"
display_pid=$(tail -n 1 "$work/display.log" | cut -d'|' -f1)

# A second loop for the same user is refused.
sh "$launcher" >"$work/out" 2>&1 && failed "a second loop started"
grep -q 'already running' "$work/out" || failed "a second loop is not told why: $(cat "$work/out")"

# --stop ends the loop and the display.
sh "$launcher" --stop >"$work/out" 2>&1 || failed "--stop failed: $(cat "$work/out")"
tries=0
while { kill -0 "$loop_pid" 2>/dev/null || kill -0 "$display_pid" 2>/dev/null; } && [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
kill -0 "$display_pid" 2>/dev/null && failed "--stop left the display running"
if kill -0 "$loop_pid" 2>/dev/null; then
    failed "--stop left the loop running"
else
    wait "$loop_pid"
    status=$?
    [ $status -eq 0 ] || failed "the stopped loop exited with $status: $(cat "$work/loop.out")"
    loop_pid=
fi
[ ! -e "$XDG_RUNTIME_DIR/results-display-kiosk.pid" ] || failed "the pid file stayed after --stop"
[ "$(wc -l <"$work/display.log")" -eq 3 ] || failed "the display was started again after --stop"
grep -q "หยุดตู้บริการของ $me แล้ว.*$loop_pid.*$display_pid.* | stopped the kiosk of $me" "$work/out" 2>/dev/null ||
    grep -q "$display_pid" "$work/out" || failed "--stop does not say what it stopped: $(cat "$work/out")"

# --- The refusal under KIOSK_USER, seen on the desktop ----------------------------------------
# shown_with NOTIFY_STATUS ZENITY DISPLAY EXPECTED: a stand-in notify-send that exits with
# NOTIFY_STATUS (1: no notification service), a stand-in zenity when ZENITY is "yes", DISPLAY
# set or "-"; EXPECTED is the tool that must have shown the Thai refusal, or "-" for none.
shown_with() {
    rm -rf "$work/tools" "$work/shown"
    mkdir -p "$work/tools"
    for tool in notify-send zenity; do
        [ "$tool" = zenity ] && [ "$2" != yes ] && continue
        status=0
        [ "$tool" = notify-send ] && status=$1
        # One line per message shown, its line ends as blanks.
        printf '#!/bin/sh\necho %s "$*" | tr "\\n" " " >>"%s"\necho >>"%s"\nexit %s\n' \
            "$tool" "$work/shown" "$work/shown" "$status" >"$work/tools/$tool"
        chmod +x "$work/tools/$tool"
    done
    if [ "$3" = - ]; then
        PATH="$work/tools:$PATH" sh "$launcher" --once >/dev/null 2>&1
    else
        PATH="$work/tools:$PATH" DISPLAY=$3 sh "$launcher" --once >/dev/null 2>&1
    fi
    [ $? -eq 3 ] || failed "the refused menu entry does not exit with 3"
    shown=$(tail -n 1 "$work/shown" 2>/dev/null)
    if [ "$4" = - ]; then
        [ -z "$shown" ] || failed "a refusal was shown without a desktop: $shown"
    else
        case $shown in
        "$4 "*someone_else_xq*) ;;
        *) failed "the refusal was not shown with $4 (notify-send exit $1, zenity $2): $shown" ;;
        esac
        case $shown in *เปิดได้เฉพาะผู้ใช้*) ;; *) failed "the shown refusal is not Thai: $shown" ;; esac
    fi
}
printf 'WORKDIR=%s\nKIOSK_USER=someone_else_xq\n' "$work/kiosk" >"$RESULTS_DISPLAY_KIOSK_CONF"
#          notify-send exit  zenity  DISPLAY  shown with
shown_with 0                 yes     :99      notify-send
shown_with 1                 yes     :99      zenity
shown_with 1                 no      :99      notify-send
shown_with 0                 yes     -        -

# --- --stop from another login ----------------------------------------------------------------
# start_loop RUNTIME_DIR [CONF]: starts a loop whose session has that XDG_RUNTIME_DIR and waits
# for its display; sets started_pid and started_display.
start_loop() {
    mkdir -p "$1"
    before=$(wc -l <"$work/display.log")
    XDG_RUNTIME_DIR=$1 RESULTS_DISPLAY_KIOSK_CONF=${2:-$RESULTS_DISPLAY_KIOSK_CONF} sh "$launcher" >>"$work/loops.out" 2>&1 &
    started_pid=$!
    extra_pids="$extra_pids $started_pid"
    tries=0
    while [ "$(wc -l <"$work/display.log")" -le "$before" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    started_display=$(tail -n 1 "$work/display.log" | cut -d'|' -f1)
    extra_pids="$extra_pids $started_display"
}
# gone PID...: true once every PID has ended (within 5 s).
gone() {
    tries=0
    while [ $tries -lt 50 ]; do
        alive=
        for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ -z "$alive" ] && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}
printf 'WORKDIR=%s\nRESTART_DELAY=0\n' "$work/kiosk" >"$RESULTS_DISPLAY_KIOSK_CONF"
uid=$(id -u)
export RESULTS_DISPLAY_KIOSK_RUN_BASE="$work/run-user"

# The session's runtime folder is logind's folder of the user; the other login has no
# XDG_RUNTIME_DIR (su, sudo, a plain SSH login): the pid file is found from the user id.
start_loop "$work/run-user/$uid"
out=$(env -u XDG_RUNTIME_DIR sh "$launcher" --stop 2>&1) || failed "--stop from another login failed: $out"
gone "$started_pid" "$started_display" || failed "--stop without XDG_RUNTIME_DIR left the kiosk running: $out"
case $out in
*"$started_pid"*"$started_display"*) ;;
*) failed "--stop from another login does not say what it stopped: $out" ;;
esac

# The pid file is nowhere to be found: the loop is found by its owner and name, and a loop of
# another kiosk.conf (another kiosk on the same machine, or another test) is left alone.
start_loop "$work/session-a"
first=$started_pid
first_display=$started_display
printf 'WORKDIR=%s\nRESTART_DELAY=0\n' "$work/kiosk" >"$work/other.conf"
start_loop "$work/session-b" "$work/other.conf"
other=$started_pid
other_display=$started_display
out=$(env -u XDG_RUNTIME_DIR RESULTS_DISPLAY_KIOSK_RUN_BASE="$work/nowhere" sh "$launcher" --stop 2>&1) ||
    failed "--stop by process owner and name failed: $out"
gone "$first" "$first_display" || failed "--stop did not find the loop by owner and name: $out"
case $out in
*"$first"*"$first_display"*) ;;
*) failed "--stop by owner and name does not say what it stopped: $out" ;;
esac
if ! kill -0 "$other" 2>/dev/null || ! kill -0 "$other_display" 2>/dev/null; then
    failed "--stop ended the loop of another kiosk.conf"
fi
out=$(RESULTS_DISPLAY_KIOSK_CONF="$work/other.conf" env -u XDG_RUNTIME_DIR sh "$launcher" --stop 2>&1)
gone "$other" "$other_display" || failed "the other kiosk.conf's loop did not stop: $out"

# --- LightDM's automatic login, as the guides set it up -----------------------------------------
# LightDM reads /etc/lightdm/lightdm.conf.d/*.conf in name order, then /etc/lightdm/lightdm.conf;
# a later value wins, and only keys inside [Seat:*] apply to the seats. Debian 12's main file ends
# with [VNCServer], so a line appended to it lands there.
lightdm=$work/etc/lightdm
seat_value() {
    for file in "$lightdm"/lightdm.conf.d/*.conf "$lightdm/lightdm.conf"; do
        [ -f "$file" ] && cat "$file" && echo
    done | awk -v key="$1" '
        /^\[/ { seat = ($0 == "[Seat:*]" || $0 == "[SeatDefaults]") }
        seat && index($0, key "=") == 1 { value = substr($0, length(key) + 2) }
        END { print value }'
}
# lightdm_gives SETUP USER SESSION: after SETUP ("guide:FILE" runs the drop-in block of that guide
# with /etc moved into the test folder; "append" appends the line to the main file), LightDM logs
# USER in automatically into SESSION ('' for none).
lightdm_gives() {
    rm -rf "${work:?}/etc"
    mkdir -p "$lightdm"
    printf '%s\n' '[LightDM]' '#start-default-seat=true' '' '[Seat:*]' '#autologin-user=' \
        '#autologin-session=' '' '[XDMCPServer]' '#enabled=false' '' '[VNCServer]' '#enabled=false' \
        >"$lightdm/lightdm.conf"
    case $1 in
    guide:*)
        guide=$here/../../${1#guide:}
        awk '/^ *mkdir -p \/etc\/lightdm\/lightdm.conf.d/ { on = 1 } on { print } on && /^ *EOF$/ { exit }' "$guide" |
            sed -e 's/^   //' -e "s#/etc/lightdm#$lightdm#g" >"$work/dropin.sh"
        [ -s "$work/dropin.sh" ] || failed "no LightDM drop-in block in ${1#guide:}"
        sh "$work/dropin.sh" || failed "the LightDM block of ${1#guide:} fails"
        [ "$(find "$lightdm" -newer "$lightdm/lightdm.conf" -name '*.conf' -path '*lightdm.conf.d*' | wc -l)" -eq 1 ] ||
            failed "the LightDM block of ${1#guide:} does not write one drop-in file"
        ;;
    append) echo 'autologin-user=kiosk' >>"$lightdm/lightdm.conf" ;;
    esac
    [ "$(seat_value autologin-user)" = "$2" ] ||
        failed "LightDM after '$1' logs in '$(seat_value autologin-user)', not '$2'"
    [ "$(seat_value autologin-session)" = "$3" ] ||
        failed "LightDM after '$1' starts the session '$(seat_value autologin-session)', not '$3'"
}
#             set up with                  autologin-user  autologin-session
lightdm_gives guide:README.md              kiosk           xfce
lightdm_gives guide:docs/README.th.md      kiosk           xfce
lightdm_gives append                       ''              ''

[ $fail -eq 0 ] && echo "kiosk launcher: all checks passed"
exit $fail
