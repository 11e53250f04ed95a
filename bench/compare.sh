#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the whole editor process, from its start until a visible window titled with the file's
# name exists, for tarv and FeatherPad side by side under Xvfb: interleaved runs, medians, peak
# memory and the ratio tarv / FeatherPad.
#
#   bash bench/compare.sh [file...]      (default: the files of bench/make_files.py)
#   RUNS=5 TIMEOUT=60 SETTLE=1 TARV=build/tarv bash bench/compare.sh
#
# SETTLE is how long each editor keeps running after its window appears before it is ended, so
# that the peak memory includes what it does right after showing the window.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
RUNS=${RUNS:-5}
TIMEOUT=${TIMEOUT:-60}
SETTLE=${SETTLE:-1}
TARV=${TARV:-$root/build/tarv}

# shellcheck source=bench/processes.sh
source "$here/processes.sh"
needCommand Xvfb xvfb
needCommand xdotool xdotool
needFile /usr/bin/time time
needCommand featherpad featherpad # the peer, for the comparison only
installNeeded
buildTarv

if [ $# -gt 0 ]; then
    files=("$@")
else
    python3 "$here/make_files.py" >/dev/null
    files=("$here"/files/text_1mb.txt "$here"/files/text_16mb.txt "$here"/files/text_100mb.txt
        "$here"/files/line_1mb.txt "$here"/files/line_8mb.txt)
fi

work=$(mktemp -d)
# The server picks a free display itself and names it: no race with other servers.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# One run: prints "seconds peak_kb", or "timeout peak_kb" when no such window came up in time.
run_once() {
    local editor=$1 file=$2 name
    name=$(basename "$file")
    local home=$work/home-$editor
    rm -rf "$home" && mkdir -p "$home"
    local cmd
    case $editor in
    tarv) cmd=("$TARV" "$file") ;;
    featherpad) cmd=(featherpad --standalone "$file") ;;
    esac
    local start end status=ok
    start=$(date +%s.%N)
    HOME=$home XDG_CONFIG_HOME=$home/.config DBUS_SESSION_BUS_ADDRESS=disabled: \
        /usr/bin/time -v -o "$work/time.txt" "${cmd[@]}" >/dev/null 2>&1 &
    local timer=$!
    # xdotool's own --sync polls every half second: too coarse here, so poll every 10 ms.
    local deadline
    deadline=$(awk -v a="$start" -v t="$TIMEOUT" 'BEGIN {printf "%.3f", a + t}')
    while :; do
        if xdotool search --onlyvisible --name "$name" >/dev/null 2>&1; then
            end=$(date +%s.%N)
            break
        fi
        if awk -v d="$deadline" -v n="$(date +%s.%N)" 'BEGIN {exit !(n > d)}'; then
            status=timeout
            break
        fi
        sleep 0.01
    done
    sleep "$SETTLE"
    # End the editor (the child of time), then read its peak memory.
    local child
    for child in $(ps -o pid= --ppid "$timer"); do kill -TERM "$child" 2>/dev/null || true; done
    wait "$timer" 2>/dev/null || true
    local peak
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    if [ $status = ok ]; then
        echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') $peak"
    else
        echo "timeout $peak"
    fi
}

median() { sort -g | awk '{a[NR]=$1} END {if (NR==0) print "-"; else if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

printf '%-16s %12s %10s %14s %10s %8s\n' file "tarv s" "tarv MB" "FeatherPad s" "FP MB" ratio
for file in "${files[@]}"; do
    : >"$work/tarv.txt"
    : >"$work/featherpad.txt"
    for run in $(seq "$RUNS"); do
        # Interleaved, each editor going first in every other run.
        if [ $((run % 2)) = 1 ]; then order=(tarv featherpad); else order=(featherpad tarv); fi
        for editor in "${order[@]}"; do
            run_once "$editor" "$file" >>"$work/$editor.txt"
        done
    done
    summary() {
        local t m
        t=$(awk '$1 != "timeout" {print $1}' "$work/$1.txt" | median)
        m=$(awk '{print $2 / 1024}' "$work/$1.txt" | median)
        if [ "$t" = - ]; then t="timeout"; fi
        echo "$t $m"
    }
    read -r tt tm < <(summary tarv)
    read -r ft fm < <(summary featherpad)
    ratio=-
    if [ "$tt" != timeout ] && [ "$ft" != timeout ]; then
        ratio=$(awk -v a="$tt" -v b="$ft" 'BEGIN {printf "%.2f", a / b}')
    fi
    printf '%-16s %12.3f %10.0f %14s %10.0f %8s\n' "$(basename "$file")" \
        "$( [ "$tt" = timeout ] && echo 0 || echo "$tt")" "$tm" \
        "$( [ "$ft" = timeout ] && echo timeout || printf '%.3f' "$ft")" "$fm" \
        "$ratio"
done
