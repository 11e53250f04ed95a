#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times saving a modified large file as a user meets it: from the Ctrl+S key event until the file
# on disk is whole with the new text, for tarv and FeatherPad side by side, each on its own Xvfb
# screen, in interleaved rounds; prints medians, fastest and slowest, and tarv's peak memory.
#
#   bash bench/save_to_disk.sh [file]          (default: bench/files/text_16mb.txt)
#   ROUNDS=10 EDITORS="tarv featherpad" TARV=build/tarv bash bench/save_to_disk.sh
#
# Each round types one "x" at the start of the text (the change), waits until the editor is
# idle, then sends Ctrl+S (XTest, through xdotool) and polls the file until its size is the
# expected one and it starts with the x's typed so far. A first save, not timed, gives each
# editor's own size of the file (an editor may change its code page); each x adds one byte.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
ROUNDS=${ROUNDS:-10}
EDITORS=${EDITORS:-tarv featherpad}
TARV=${TARV:-$root/build/tarv}
TIMEOUT=${TIMEOUT:-120}

# shellcheck source=bench/processes.sh
source "$here/processes.sh"
needCommand Xvfb xvfb
needCommand xdotool xdotool
needCommand featherpad featherpad
installNeeded
buildTarv
if [ $# -gt 0 ]; then
    source=$1
else
    python3 "$here/make_files.py" >/dev/null
    source=$here/files/text_16mb.txt
fi

startWork


# Sends Ctrl+S to the window on DISPLAY and waits until the file has the size and the start
# given; prints the seconds from the key event to that.
SAVER=$(cat <<'PY'
import os, subprocess, sys, time
window, path, size, head, timeout = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].encode(), float(sys.argv[5])
subprocess.run(["xdotool", "windowfocus", window], check=True)
start = time.monotonic()
subprocess.run(["xdotool", "key", "ctrl+s"], check=True)
while time.monotonic() - start < timeout:
    try:
        if os.stat(path).st_size == size:
            with open(path, "rb") as f:
                if f.read(len(head)) == head:
                    print("%.4f" % (time.monotonic() - start))
                    sys.exit(0)
    except OSError:
        pass
    time.sleep(0.002)
print("timeout")
PY
)

declare -A windows=() editorPids=() displays=() files=() sizes=()
number=0
for editor in $EDITORS; do
    number=$((number + 1))
    # The server picks a free display itself and names it: no race with other servers.
    named=$work/display-$number
    : >"$named"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$named" >/dev/null 2>&1 &
    pids+=("$!")
    for _ in $(seq 300); do [ -s "$named" ] && break; sleep 0.1; done
    export DISPLAY=:$(head -1 "$named")
    for _ in $(seq 300); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
    home=$work/home-$editor
    mkdir -p "$home/.config" "$work/$editor"
    file=$work/$editor/$(basename "$source")
    cp "$source" "$file"
    case $editor in
    tarv)
        mkdir -p "$home/bin"
        cp "$TARV" "$home/bin/tarv"
        cmd=("$home/bin/tarv" "$file")
        ;;
    featherpad) cmd=(featherpad --standalone "$file") ;;
    esac
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/state \
        DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1 "${cmd[@]}" >"$work/$editor.log" 2>&1 &
    editorPids[$editor]=$!
    pids+=("$!")
    window=
    for _ in $(seq $((TIMEOUT * 10))); do
        window=$(xdotool search --onlyvisible --name "$(basename "$source")" 2>/dev/null | head -1) \
            && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "$editor: no window" >&2; tail -5 "$work/$editor.log" >&2; exit 1; }
    xdotool windowmove "$window" 0 0 windowsize "$window" 1000 700 windowfocus "$window"
    waitIdle "${editorPids[$editor]}" 1
    windows[$editor]=$window
    displays[$editor]=$DISPLAY
    files[$editor]=$file
    # The first save, not timed: the editor's own size of the file.
    DISPLAY=$DISPLAY xdotool windowfocus "$window" key ctrl+Home type x
    waitIdle "${editorPids[$editor]}" 1
    before=$(stat -c %Y.%s "$file")
    DISPLAY=$DISPLAY xdotool windowfocus "$window" key ctrl+s
    for _ in $(seq $((TIMEOUT * 10))); do
        [ "$(stat -c %Y.%s "$file")" != "$before" ] && break
        sleep 0.1
    done
    waitIdle "${editorPids[$editor]}" 1
    sizes[$editor]=$(stat -c %s "$file")
    : >"$work/$editor.times"
done

order=($EDITORS)
for round in $(seq "$ROUNDS"); do
    for editor in "${order[@]}"; do
        export DISPLAY=${displays[$editor]}
        xdotool windowfocus "${windows[$editor]}" type x
        waitIdle "${editorPids[$editor]}" 1
        head=$(printf 'x%.0s' $(seq $((round + 1))))
        python3 -c "$SAVER" "${windows[$editor]}" "${files[$editor]}" \
            $((sizes[$editor] + round)) "$head" "$TIMEOUT" >>"$work/$editor.times"
        waitIdle "${editorPids[$editor]}" 1
    done
    order=("${order[@]:1}" "${order[0]}")
done

printf '%-11s %8s %8s %8s %6s %10s\n' editor "med s" "min s" "max s" lost "peak MB"
for editor in $EDITORS; do
    peak=$(awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/${editorPids[$editor]}/status" 2>/dev/null || echo "?")
    python3 - "$editor" "$work/$editor.times" "$peak" <<'PY'
import statistics, sys
name, path, peak = sys.argv[1], sys.argv[2], sys.argv[3]
lines = [l.strip() for l in open(path) if l.strip()]
times = [float(l) for l in lines if l != "timeout"]
lost = len(lines) - len(times)
if times:
    print("%-11s %8.3f %8.3f %8.3f %6d %10s" % (name, statistics.median(times), min(times), max(times), lost, peak))
else:
    print("%-11s no save finished (%d lost)" % (name, lost))
PY
done
