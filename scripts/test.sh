#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Tarv with its tests and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/print-queue.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARV_BUILD_TESTS=ON >/dev/null
cmake --build build
cd build
ctest --output-on-failure --timeout 300 -j2 | tee ctest.log
cd ..
bash scripts/sanitize.sh
bash scripts/fuzz.sh
# The test count closes the run, after the fuzzers' output.
summary=$(grep -E '^[0-9]+% tests passed' build/ctest.log | tail -1)
# (the same tests ran again under the sanitizers; they are counted once)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$summary")
echo "tests: $((total - failed)) passed, $failed failed"
