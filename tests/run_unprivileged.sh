#!/usr/bin/env bash
# Runs rows of a test executable as an unprivileged account (nobody), where permission bits stop
# the program as they stop a user; root (as in CI) skips those rows. Root only (exit 77, skipped,
# for anyone else, who runs them in the ordinary tests). Fails when a row fails or is skipped.
# Usage: run_unprivileged.sh EXECUTABLE FUNCTION[:ROW]...
set -euo pipefail
if [ "$(id -u)" != 0 ]; then
    echo "not root: these rows ran with the ordinary tests"
    exit 77
fi
executable=$1
shift
# A home and temporary folder of nobody's own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
# A copy of the executable, which the rows run without their build folder: a clone under a
# folder that nobody may enter (root's home, say) still runs them.
cp "$executable" "$home/"
executable="$home/$(basename "$executable")"
chown -R nobody:nogroup "$home"
status=0
output=$(setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    env -i PATH=/usr/bin:/bin HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    "$executable" -o -,txt "$@" 2>&1) || status=$?
echo "$output"
if [ "$status" != 0 ]; then
    exit "$status"
fi
# Every row named must have run: a skip here is a permission path not tested.
if grep -q '^SKIP' <<<"$output" || ! grep -qE '^Totals: [0-9]+ passed, 0 failed, 0 skipped' <<<"$output"; then
    echo "a row was skipped or did not run as nobody"
    exit 1
fi
