#!/usr/bin/env bash
# Installs what is missing, builds Tarv with its tests and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/print-queue.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARV_BUILD_TESTS=ON >/dev/null
cmake --build build
cd build
ctest --output-on-failure --timeout 300 -j2
cd ..
bash scripts/fuzz.sh
