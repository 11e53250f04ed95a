# SPDX-License-Identifier: GPL-3.0-or-later
# Shell functions the benchmark harnesses share (sourced, not run): the tools and peers they
# need, tarv built, a folder for the run and the processes to end with it, a process's CPU time
# and waiting until it is idle. TIMEOUT (seconds) bounds the wait.

# The Debian packages a harness needs, for the comparison only: each `needCommand COMMAND
# PACKAGE` or `needFile PATH PACKAGE` names one whose command or file is missing, and
# `installNeeded` installs them (as root, or through sudo).
need=()
needCommand() { command -v "$1" >/dev/null || need+=("$2"); }
needFile() { [ -e "$1" ] || need+=("$2"); }
installNeeded() {
    [ ${#need[@]} -gt 0 ] || return 0
    local sudo=
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends "${need[@]}"
}

# Builds tarv when $TARV is not there yet.
buildTarv() {
    [ -x "$TARV" ] && return 0
    cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
    cmake --build "$root/build" --target tarv
}

# Makes the run's folder `work` and the list `pids` of processes to end: both go when the script
# ends, however it ends.
startWork() {
    work=$(mktemp -d)
    pids=()
    trap cleanup EXIT
}
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}

# Seconds of CPU the process has used, from /proc (clock ticks).
cpuTicks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

# Waits until the process has used at most `ticks` (default 2) clock ticks of CPU in a second:
# its file is in, or its save is done.
waitIdle() {
    local pid=$1 ticks=${2:-2} deadline=$((SECONDS + TIMEOUT)) before after
    before=$(cpuTicks "$pid")
    while [ $SECONDS -lt $deadline ]; do
        sleep 1
        after=$(cpuTicks "$pid")
        [ $((after - before)) -le "$ticks" ] && return 0
        before=$after
    done
    echo "timed out waiting for $pid to settle" >&2
    return 1
}
