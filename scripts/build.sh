#!/usr/bin/env bash
# Configures and builds one of the two builds: "run" (optimised) or "test" (sanitizers).
set -euo pipefail
kind=${1:?usage: build.sh run|test}
root=$(cd "$(dirname "$0")/.." && pwd)

case "$kind" in
  run)  dir="$root/build/run";  flags=(-DCMAKE_BUILD_TYPE=Release -DLEXORB_TESTS=OFF -DLEXORB_BENCH=ON) ;;
  test) dir="$root/build/test"; flags=(-DCMAKE_BUILD_TYPE=Debug -DLEXORB_SANITIZE=ON -DLEXORB_WERROR=ON -DLEXORB_TESTS=ON -DLEXORB_BENCH=OFF) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -- -k 0
