#!/usr/bin/env bash
# Installs what is missing, builds the optimised program with its game folder and runs
# the game there. The game folder holds the program (a hard link), its music libraries,
# config/, xml/ and data/; "build/run/game_packed" is the same game with "main.pak".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" run
game="$root/build/run/game"
cd "$game"
exec "$game/lexorb" "$@"
