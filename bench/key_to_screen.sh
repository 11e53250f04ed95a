#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times typing from the X key event to the repaint of the caret's row, for tarv, FeatherPad and
# Mousepad side by side, each on its own Xvfb screen, in the middle of a large file, word wrap off
# and on: keys in interleaved rounds, medians, 95th percentiles, CPU per key and the ratio of
# tarv to the fastest peer.
#
#   bash bench/key_to_screen.sh [file...]     (default: bench/files/text_16mb.txt)
#   ROUNDS=10 KEYS=10 WRAP="off on" EDITORS="tarv featherpad mousepad" TARV=build/tarv \
#       bash bench/key_to_screen.sh
#   SHOTS=folder keeps a picture (PPM) of each window and its caret row's band, to check where
#   the keys went.
#
# Each key is an "x" typed after a marker word put in the middle line of a copy of the file (the
# peers are started on that line and column, tarv finds the word with its find dialog); a
# BackSpace, not timed, takes it away again. The caret's row is found by typing and looking at
# which rows changed; the caret's blink is told from a typed glyph by its width, GTK's fading
# overlay scroll bars are turned off.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
ROUNDS=${ROUNDS:-10}
KEYS=${KEYS:-10}
WRAP=${WRAP:-off on}
EDITORS=${EDITORS:-tarv featherpad mousepad}
TARV=${TARV:-$root/build/tarv}
TIMEOUT=${TIMEOUT:-120} # seconds for an editor to show and load its file
SIZE=${SIZE:-1000x700}

# shellcheck source=bench/processes.sh
source "$here/processes.sh"
# The tools, and the peers for the comparison only.
needCommand Xvfb xvfb
needCommand xdotool xdotool
needCommand gcc gcc
needFile /usr/include/X11/extensions/XTest.h libxtst-dev
needFile /usr/include/X11/extensions/XShm.h libxext-dev
needCommand featherpad featherpad
needCommand mousepad mousepad
installNeeded
buildTarv

startWork
gcc -O2 -o "$work/key_to_screen" "$here/key_to_screen.c" -lX11 -lXext -lXtst

if [ $# -gt 0 ]; then
    files=("$@")
else
    python3 "$here/make_files.py" >/dev/null
    files=("$here/files/text_16mb.txt")
fi

# A copy of the file with a marker word in the middle of its middle line; prints the line
# (from 1) and the column just after the marker (from 0).
MARKER=zqzqmark
markFile() {
    python3 - "$1" "$2" "$MARKER" <<'EOF'
import sys
src, dst, marker = sys.argv[1], sys.argv[2], sys.argv[3].encode()
data = open(src, "rb").read()
lines = data.split(b"\r\n")
middle = len(lines) // 2
line = lines[middle]
cut = line.find(b" ", len(line) // 2)
cut = len(line) if cut < 0 else cut
lines[middle] = line[:cut] + b" " + marker + line[cut:]
open(dst, "wb").write(b"\r\n".join(lines))
print(middle + 1, len(line[:cut].decode("cp1251")) + 1 + len(marker))
EOF
}


# Starts one editor on its own Xvfb screen with the caret after the marker; sets the globals
# window, editorPid, serverPid, band.
startEditor() {
    local editor=$1 wrap=$2 file=$3 line=$4 column=$5 number=$6
    # The server picks a free display itself and names it: no race with other servers.
    local named=$work/display-$editor-$wrap-$number
    : >"$named"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$named" >/dev/null 2>&1 &
    serverPid=$!
    pids+=("$serverPid")
    for _ in $(seq 300); do
        [ -s "$named" ] && break
        sleep 0.1
    done
    local display=:$(head -1 "$named")
    export DISPLAY=$display
    local ready=
    for _ in $(seq 300); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && ready=1 && break
        sleep 0.1
    done
    [ -n "$ready" ] || { echo "$editor: Xvfb $display did not start" >&2; return 1; }
    local home=$work/home-$editor-$wrap
    rm -rf "$home" && mkdir -p "$home/.config"
    # No caret blink where the editor takes it from the settings (the harness copes without).
    mkdir -p "$home/.config/gtk-3.0"
    printf '[Settings]\ngtk-cursor-blink=false\n' >"$home/.config/gtk-3.0/settings.ini"
    local cmd
    case $editor in
    tarv)
        # The settings file lives beside the program.
        mkdir -p "$home/bin"
        cp "$TARV" "$home/bin/tarv"
        printf '[Option]\r\nWordWrap=%s\r\n' "$([ "$wrap" = on ] && echo 1 || echo 0)" \
            >"$home/bin/Tarv.ini"
        cmd=("$home/bin/tarv" "$file")
        ;;
    featherpad)
        mkdir -p "$home/.config/featherpad"
        printf '[text]\nnoWrap=%s\n' "$([ "$wrap" = on ] && echo false || echo true)" \
            >"$home/.config/featherpad/fp.conf"
        cmd=(featherpad --standalone "+$line,$column" "$file")
        ;;
    mousepad)
        mkdir -p "$home/.config/glib-2.0/settings"
        printf '[org/xfce/mousepad/preferences/view]\nword-wrap=%s\n' \
            "$([ "$wrap" = on ] && echo true || echo false)" \
            >"$home/.config/glib-2.0/settings/keyfile"
        cmd=(mousepad --disable-server --encoding=WINDOWS-1251 --line="$line" \
            --column="$column" "$file")
        ;;
    esac
    # Now and then an editor started on a fresh server finds no display (cause unknown): it gets
    # one more try.
    local try
    for try in 1 2; do
        HOME=$home XDG_CONFIG_HOME=$home/.config DBUS_SESSION_BUS_ADDRESS=disabled: \
            GSETTINGS_BACKEND=keyfile GTK_OVERLAY_SCROLLING=0 NO_AT_BRIDGE=1 "${cmd[@]}" \
            >"$work/$editor-$wrap.log" 2>&1 &
        editorPid=$!
        sleep 1
        kill -0 "$editorPid" 2>/dev/null || ! grep -q "could not connect" "$work/$editor-$wrap.log" \
            || continue
        break
    done
    pids+=("$editorPid")
    local name
    name=$(basename "$file")
    window=
    for _ in $(seq $((TIMEOUT * 10))); do
        window=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "$editor: no window (see its output below)" >&2; tail -5 "$work/$editor-$wrap.log" >&2; return 1; }
    xdotool windowmove "$window" 0 0 windowsize "$window" ${SIZE/x/ } windowfocus "$window" || true
    waitIdle "$editorPid" || return 1
    if [ "$editor" = tarv ]; then
        # The find dialog puts the caret after the marker; Right leaves the selection there.
        # Without a window manager the dialog gets the focus only when given it.
        # (keys by XTest: xdotool's --window leaves the Ctrl key down for the next keys)
        xdotool windowfocus "$window" key ctrl+f
        local dialog=
        for _ in $(seq 50); do
            dialog=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx "$window" | tail -1) \
                && [ -n "$dialog" ] && break
            sleep 0.1
        done
        xdotool windowfocus "$dialog" type --delay 20 "$MARKER"
        xdotool windowfocus "$dialog" key Return
        waitIdle "$editorPid"
        xdotool windowfocus "$dialog" key Escape
        sleep 0.5
        xdotool windowfocus "$window" key Right
        sleep 0.5
    fi
    band=$("$work/key_to_screen" calibrate "$window")
    if [ -n "${SHOTS:-}" ]; then
        mkdir -p "$SHOTS"
        "$work/key_to_screen" shot "$window" "$SHOTS/$editor-$wrap.ppm"
        echo "$band" >"$SHOTS/$editor-$wrap.band"
    fi
}

stats() {
    python3 - "$@" <<'EOF'
import statistics, sys
def load(path):
    rows = [list(map(float, l.split())) for l in open(path) if l.strip()]
    keys = [r[0] for r in rows if r[0] >= 0]
    return keys, [r[1] for r in rows], [r[2] for r in rows], sum(1 for r in rows if r[0] < 0)
def p95(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(0.95 * (len(values) - 1))))] if values else float("nan")
label, paths = sys.argv[1], sys.argv[2:]
results = {}
for path in paths:
    keys, cpu, server, lost = load(path)
    name = path.rsplit("/", 1)[1].split("-")[0]
    results[name] = (keys, cpu, server, lost)
peers = [statistics.median(v[0]) for k, v in results.items() if k != "tarv" and v[0]]
for name, (keys, cpu, server, lost) in results.items():
    med = statistics.median(keys) if keys else float("nan")
    ratio = ""
    if name == "tarv" and peers and keys:
        ratio = "%.2f" % (med / min(peers))
    print("%-26s %-11s %8.2f %8.2f %8.2f %9.2f %9.2f %5d %6s" % (label, name, med, p95(keys),
          max(keys) if keys else float("nan"), statistics.median(cpu), statistics.median(server),
          lost, ratio))
EOF
}

printf '%-26s %-11s %8s %8s %8s %9s %9s %5s %6s\n' "file, wrap" editor "med ms" "p95 ms" \
    "max ms" "cpu ms" "X cpu ms" lost ratio
for file in "${files[@]}"; do
    marked=$work/$(basename "$file")
    read -r line column < <(markFile "$file" "$marked")
    for wrap in $WRAP; do
        declare -A windows=() editorPids=() bands=() servers=() displays=()
        number=0
        running=()
        for editor in $EDITORS; do
            number=$((number + 1))
            # An editor that cannot open the file is left out of the comparison.
            if ! startEditor "$editor" "$wrap" "$marked" "$line" "$column" "$number"; then
                echo "$editor left out of this comparison" >&2
                continue
            fi
            running+=("$editor")
            windows[$editor]=$window
            editorPids[$editor]=$editorPid
            servers[$editor]=$serverPid
            bands[$editor]=$band
            displays[$editor]=$DISPLAY
            : >"$work/$editor-$wrap.keys"
        done
        # Interleaved rounds, each editor going first in turn.
        order=("${running[@]}")
        for round in $(seq "$ROUNDS"); do
            for editor in "${order[@]}"; do
                DISPLAY=${displays[$editor]} "$work/key_to_screen" measure "${windows[$editor]}" \
                    ${bands[$editor]} "$KEYS" "${editorPids[$editor]}" "${servers[$editor]}" \
                    >>"$work/$editor-$wrap.keys"
            done
            order=("${order[@]:1}" "${order[0]}")
        done
        keyFiles=()
        for editor in "${running[@]}"; do keyFiles+=("$work/$editor-$wrap.keys"); done
        stats "$(basename "$file"), wrap $wrap" "${keyFiles[@]}"
        for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
        wait 2>/dev/null || true
        pids=()
    done
done
