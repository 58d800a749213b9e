#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" test
cd "$root/build/test"
ctest --output-on-failure -j "$(nproc)" "$@"
