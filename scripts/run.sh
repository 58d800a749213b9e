#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and runs the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" run
cd "$root/data"
exec "$root/build/run/lexorb" "$@"
