#!/usr/bin/env bash
# What the game costs its player's machine while nobody touches it. Starts the built game
# folder in a real X window (a virtual X server when there is no display) with data
# folders of its own, plays it as a new player does (a name on the new player's screen,
# the main menu, Play, the level, Space for the pause) and prints for each situation the
# processor share over the measuring time (utime + stime from /proc, 100 % = one core),
# the frames presented per second and the resident memory.
#
#   bench/rest/game_at_rest.sh [game folder]        (default build/run/game)
#
# Environment: SECONDS_EACH (20), CORE (the processor to pin the game to, default the
# last one; "none" leaves it free), DEPTH (the virtual screen's depth, 24), SHOTS (a
# folder for a picture of each situation), FULL_SCREEN (1: the new player's default,
# full screen; without it the game runs in a window, since a bare virtual X server has
# no window manager to make a window full screen), PROFILE (a folder: perf records the
# game over each measuring time into <situation>.perf there).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
game=$(cd "${1:-$root/build/run/game}" && pwd)
seconds=${SECONDS_EACH:-20}
core=${CORE:-$(($(nproc) - 1))}
depth=${DEPTH:-24}
shots=${SHOTS:-}
profile=${PROFILE:-}
for tool in xdotool Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The program writes its configuration beside itself: it runs from a copy.
cp -a "$game" "$work/game"
if [ "${FULL_SCREEN:-0}" != 1 ]; then
  printf '<?xml version="1.0" encoding="windows-1251"?>\n<root>\n  <options full_screen="false"/>\n</root>\n' \
    >"$work/game/config/config_user.cfg.xml"
fi
mkdir -p "$work/data" "$work/config" "$work/run"
chmod 700 "$work/run"
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run

g++ -std=c++20 -O2 -shared -fPIC -o "$work/present_counter.so" "$root/bench/rest/present_counter.cpp" \
  $(pkg-config --cflags sdl2) -ldl

if [ -z "${DISPLAY:-}" ]; then
  number=90
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 "1024x768x$depth" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$number"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
fi

pin=()
[ "$core" != none ] && pin=(taskset -c "$core")
cd "$work/game"
PRESENT_COUNT_FILE=$work/presents LD_PRELOAD=$work/present_counter.so SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
  "${pin[@]}" ./lexorb >"$work/game.log" 2>&1 &
game_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$game_pid" | head -n 1)
[ -n "$window" ] || { echo "the game's window did not come up" >&2; cat "$work/game.log" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
presents() { [ -s "$work/presents" ] && tr -d ' \n' <"$work/presents" || echo 0; }
resident_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$game_pid/status"; }
now() { date +%s.%N; }
# Clicks at a point of the game's 800 x 600 picture, placed in its window as the game
# places it (as large as fits, centred).
read -r window_width window_height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/ { w = $2 } /HEIGHT/ { h = $2 } END { print w, h }')
if [ "${FULL_SCREEN:-0}" = 1 ]; then
  read -r window_width window_height < <(xdotool getdisplaygeometry)
fi
click() {
  awk -v x="$1" -v y="$2" -v w="$window_width" -v h="$window_height" 'BEGIN {
    pw = w; ph = int(600 * w / 800); if (ph > h) { ph = h; pw = int(800 * h / 600) }
    printf "%d %d\n", (w - pw) / 2 + x * pw / 800, (h - ph) / 2 + y * ph / 600 }' | {
    read -r wx wy
    xdotool mousemove --window "$window" "$wx" "$wy" click 1
  }
}
# The mouse rests outside the picture, where it gives the game nothing to do.
rest_mouse() { xdotool mousemove 1020 760; }

printf "%-34s %8s %12s %12s   %s\n" situation CPU presents/s resident goal
measure() {
  local name=$1 cpu_goal=$2 presents_goal=$3
  sleep 2
  local t0 p0 s0 t1 p1 s1
  local file
  file=$(echo "$name" | tr -d "'()" | tr ' ,' '__')
  t0=$(cpu_ticks); p0=$(presents); s0=$(now)
  if [ -n "$profile" ]; then
    mkdir -p "$profile"
    perf record -q -g -p "$game_pid" -o "$profile/$file.perf" -- sleep "$seconds" >/dev/null 2>&1 || sleep "$seconds"
  else
    sleep "$seconds"
  fi
  t1=$(cpu_ticks); p1=$(presents); s1=$(now)
  local rss
  rss=$(resident_mb)
  awk -v n="$name" -v t="$((t1 - t0))" -v hz="$ticks" -v p="$((p1 - p0))" -v a="$s0" -v b="$s1" -v m="$rss" \
      -v cg="$cpu_goal" -v pg="$presents_goal" 'BEGIN {
    s = b - a; cpu = 100 * t / hz / s; fps = p / s;
    goal = "";
    if (cg != "") goal = goal sprintf("CPU < %s %% (%s)", cg, cpu < cg ? "met" : "NOT met");
    if (pg != "") goal = goal sprintf(", presents <= %s/s (%s)", pg, fps <= pg ? "met" : "NOT met");
    printf "%-34s %7.1f%% %12.1f %9s MB   %s\n", n, cpu, fps, m, goal }'
  if [ -n "$shots" ]; then
    mkdir -p "$shots"
    import -window "$window" "$shots/$file.png" 2>/dev/null || true
  fi
}

# Logos and loading, then the new player's screen: a name and Enter.
sleep 12
rest_mouse
measure "new player's screen (caret only)" 5 3
xdotool windowfocus "$window" 2>/dev/null || true
xdotool type --delay 100 Ada
xdotool key Return
sleep 3
rest_mouse
measure "main menu at rest" 5 3

# Play (the menu's first button), Enter on the how-to page, then the level.
click 400 185
sleep 3
xdotool key Return
sleep 4
rest_mouse
measure "level, mouse still" 25 ""
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key space
rest_mouse
measure "paused" 5 3
echo "(game pinned to processor $core; load average $(cut -d' ' -f1-3 /proc/loadavg))"
