#!/usr/bin/env bash
# Where a test build's minutes went: the 20 slowest test suites of its last ctest run and
# the build time by module from its last build (Ninja's log keeps each output's latest
# build). Usage: scripts/ci-times.sh [build folder], by default build/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build/test"}
log="$dir/Testing/Temporary/LastTest.log"
ninja_log="$dir/.ninja_log"

if [ -f "$log" ]; then
  echo "The 20 slowest test suites (seconds, last ctest run):"
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
       /^Test time = / { printf "%9.2f  %s\n", $4, name }' "$log" | sort -rn | head -20
  awk '/^Test time = / { sum += $4; n++ }
       END { printf "%9.2f  in all, %d suites (their sum, not the wall time)\n", sum, n }' "$log"
else
  echo "No test run in $dir yet."
fi
echo

if [ -f "$ninja_log" ]; then
  echo "Build time by module (seconds of compiling and linking, each output's latest build):"
  # Only outputs the build still has count; the log keeps those of removed targets too.
  ninja -C "$dir" -t targets all 2>/dev/null | sed 's/: [^:]*$//' > "$dir/.ci-times-targets"
  # One line per build step: a step with several outputs appears once per output with the
  # same start, end and command hash, some of them as absolute paths.
  awk -F'\t' -v prefix="$dir/" '
    FNR == NR { current[$0] = 1; next }
    /^#/ { next }
    {
      out = $4
      if (index(out, prefix) == 1) out = substr(out, length(prefix) + 1)
      if (!(out in current)) next
      key = $1 FS $2 FS $5
      if (key in seen) next
      seen[key] = 1
      sub(/_suites\.cmake$/, "", out)
      t = ($2 - $1) / 1000
      if (match(out, /CMakeFiles\/[^\/]+_objects\.dir\//)) {
        what = substr(out, RSTART + 11, RLENGTH - 24) " (compile)"
      } else if (match(out, /CMakeFiles\/[^\/]+\.dir\//)) {
        what = substr(out, RSTART + 11, RLENGTH - 16) " (compile)"
      } else if (out ~ /^(tests|bench|tools)\/[^\/]+$/ || out == "lexorb" || out ~ /\.so$/) {
        n = split(out, part, "/")
        what = part[n] " (link)"
      } else if (out ~ /^game(_packed)?\//) {
        what = "game folder data"
      } else {
        what = "other steps"
      }
      sum[what] += t
      total += t
    }
    END {
      sorter = "sort -rn"
      for (w in sum) printf "%9.1f  %s\n", sum[w], w | sorter
      close(sorter)
      printf "%9.1f  in all (CPU-bound steps on N cores take about this / N of wall time)\n", total
    }' "$dir/.ci-times-targets" "$ninja_log"
  rm -f "$dir/.ci-times-targets"
fi
