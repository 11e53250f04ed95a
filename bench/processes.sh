# Shell functions the benchmark harnesses share (sourced, not run): a folder for the run and the
# processes to end with it, a process's CPU time and waiting until it is idle. TIMEOUT (seconds)
# bounds the wait.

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
