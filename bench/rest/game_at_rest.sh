#!/usr/bin/env bash
# What the game costs its player's machine while nobody touches it. Starts the built game
# folder in a real X window (a virtual X server when there is no display) with data
# folders of its own, plays it as a new player does (a name on the new player's screen,
# the main menu, Play, the level, Space for the pause) and prints for each situation the
# processor share over the measuring time (utime + stime from /proc, 100 % = one core), the
# main thread's share and how often it woke (its voluntary context switches) per second,
# the frames presented per second and the resident memory. Each situation is measured
# once the window shows it at rest (its picture is read from the window until a few points
# of it have the situation's colours and it no longer changes but in a few pixels), and its
# picture is taken before the measuring.
#
#   bench/rest/game_at_rest.sh [game folder]        (default build/run/game)
#
# Environment: SECONDS_EACH (20), WAIT_LIMIT (the longest wait for a situation, 90 s), CORE (the processor to pin the game to, default the
# last one; "none" leaves it free), DEPTH (the virtual screen's depth, 24), SHOTS (a
# folder for a picture of each situation), FULL_SCREEN (1: the new player's default,
# full screen; without it the game runs in a window, since a bare virtual X server has
# no window manager to make a window full screen), PROFILE (a folder: perf records the
# game over each measuring time into <situation>.perf there).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
game=$(cd "${1:-$root/build/run/game}" && pwd)
seconds=${SECONDS_EACH:-20}
wait_limit=${WAIT_LIMIT:-90}
core=${CORE:-$(($(nproc) - 1))}
depth=${DEPTH:-24}
shots=${SHOTS:-}
profile=${PROFILE:-}
for tool in xdotool Xvfb import convert compare; do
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
mkdir -p "$work/home"
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run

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
# The game's visible window, once it stays: a window that goes again at once (made while
# the program looks at the display) is not the one to measure.
window=
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | tail -n 1) || true
  if [ -n "$window" ] && xdotool getwindowgeometry "$window" >/dev/null 2>&1; then
    sleep 1
    xdotool getwindowgeometry "$window" >/dev/null 2>&1 && break
  fi
  window=
  sleep 0.5
done
[ -n "$window" ] || { echo "the game's window did not come up" >&2; cat "$work/game.log" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
# The main thread is the task whose id is the process's.
main_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/task/$game_pid/stat"; }
main_wakes() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$game_pid/task/$game_pid/status"; }
presents() { [ -s "$work/presents" ] && tr -d ' \n' <"$work/presents" || echo 0; }
resident_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$game_pid/status"; }
now() { date +%s.%N; }
# Points of the game's 800 x 600 picture as the window shows them: the game places its
# picture in the window the X server gives it, as large as fits, centred (full screen on
# a bare X server stays an 800 x 600 window: no window manager grants the screen).
read -r window_width window_height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/ { w = $2 } /HEIGHT/ { h = $2 } END { print w, h }')
window_point() {
  awk -v x="$1" -v y="$2" -v w="$window_width" -v h="$window_height" 'BEGIN {
    pw = w; ph = int(600 * w / 800); if (ph > h) { ph = h; pw = int(800 * h / 600) }
    printf "%d %d\n", (w - pw) / 2 + x * pw / 800, (h - ph) / 2 + y * ph / 600 }'
}
click() {
  window_point "$1" "$2" | {
    read -r wx wy
    xdotool mousemove --window "$window" "$wx" "$wy" click 1
  }
}
# The mouse rests outside the picture, where it gives the game nothing to do.
rest_mouse() { xdotool mousemove 1020 760; }

# Whether the window's picture in $work/shot.png has, at each point "x,y=rrggbb" of the
# game's picture, about that colour.
probes_match() {
  local probe x y colour wx wy have i d
  for probe in "$@"; do
    x=${probe%%,*}; y=${probe#*,}; y=${y%%=*}; colour=${probe#*=}
    read -r wx wy < <(window_point "$x" "$y")
    have=$(convert "$work/shot.png" -format "%[hex:u.p{$wx,$wy}]" info: 2>/dev/null) || return 1
    [[ $have =~ ^[0-9A-Fa-f]{6} ]] || return 1
    for i in 0 2 4; do
      d=$((16#${have:i:2} - 16#${colour:i:2}))
      [ "$d" -le 24 ] && [ "$d" -ge -24 ] || return 1
    done
  done
}
# Waits until the window shows a situation at rest: its probes match in two pictures in a
# row, half a second apart, that differ in few pixels (a caret or a clock, not a fade).
# With --moving first, for a situation that moves by itself, the probes alone decide.
wait_for() {
  local moving=0
  if [ "$1" = --moving ]; then
    moving=1
    shift
  fi
  local name=$1 matched=0 start=$SECONDS changed
  shift
  rm -f "$work/previous.png"
  while [ "$matched" -lt 2 ]; do
    if import -window "$window" "$work/shot.png" 2>/dev/null && probes_match "$@"; then
      changed=0
      if [ -s "$work/previous.png" ]; then
        changed=$(compare -metric AE -fuzz 3% "$work/previous.png" "$work/shot.png" null: 2>&1 | cut -d' ' -f1) || true
      fi
      if [ "$moving" = 1 ]; then
        matched=$((matched + 1))
      elif [ -s "$work/previous.png" ] && awk -v c="$changed" -v w="$window_width" -v h="$window_height" \
          'BEGIN { exit !(c + 0 < w * h / 100) }'; then
        matched=$((matched + 1))
      else
        matched=0
      fi
      cp "$work/shot.png" "$work/previous.png"
    else
      matched=0
      rm -f "$work/previous.png"
    fi
    if [ $((SECONDS - start)) -gt "$wait_limit" ]; then
      local keep=${shots:-$(mktemp -d)}
      mkdir -p "$keep"
      cp "$work/shot.png" "$keep/last_picture.png" 2>/dev/null || true
      echo "$name did not come up within $wait_limit s (the last picture: $keep/last_picture.png)" >&2
      exit 1
    fi
    sleep 0.5
  done
}

printf "%-34s %8s %9s %12s %12s %12s   %s\n" situation CPU "main CPU" "main wakes/s" presents/s resident goal
# Measures the situation the window shows now, after two seconds to settle; its picture
# is taken first.
measure() {
  local name=$1 cpu_goal=$2 presents_goal=$3 main_goal=${4:-}
  local file
  file=$(echo "$name" | tr -d "'()" | tr ' ,' '__')
  sleep 2
  if [ -n "$shots" ]; then
    mkdir -p "$shots"
    import -window "$window" "$shots/$file.png" 2>/dev/null || true
  fi
  local t0 m0 w0 p0 s0 t1 m1 w1 p1 s1
  t0=$(cpu_ticks); m0=$(main_ticks); w0=$(main_wakes); p0=$(presents); s0=$(now)
  if [ -n "$profile" ]; then
    mkdir -p "$profile"
    perf record -q -g -p "$game_pid" -o "$profile/$file.perf" -- sleep "$seconds" >/dev/null 2>&1 || sleep "$seconds"
  else
    sleep "$seconds"
  fi
  t1=$(cpu_ticks); m1=$(main_ticks); w1=$(main_wakes); p1=$(presents); s1=$(now)
  local rss
  rss=$(resident_mb)
  awk -v n="$name" -v t="$((t1 - t0))" -v mt="$((m1 - m0))" -v mw="$((w1 - w0))" -v hz="$ticks" \
      -v p="$((p1 - p0))" -v a="$s0" -v b="$s1" -v m="$rss" -v cg="$cpu_goal" -v pg="$presents_goal" \
      -v mg="$main_goal" 'BEGIN {
    s = b - a; cpu = 100 * t / hz / s; main = 100 * mt / hz / s; wakes = mw / s; fps = p / s;
    goal = "";
    if (cg != "") goal = goal sprintf("CPU < %s %% (%s)", cg, cpu < cg ? "met" : "NOT met");
    if (mg != "") goal = goal sprintf(", main < %s %% (%s)", mg, main < mg ? "met" : "NOT met");
    if (pg != "") goal = goal sprintf(", presents <= %s/s (%s)", pg, fps <= pg ? "met" : "NOT met");
    printf "%-34s %7.1f%% %8.2f%% %12.1f %12.1f %9s MB   %s\n", n, cpu, main, wakes, fps, m, goal }'
}

# Logos and loading, then the new player's screen: a name and Enter.
rest_mouse
# The name's box, the dialog around it, the sky above it.
wait_for "the new player's screen" 450,297=FAEDCA 220,300=48396B 230,100=3F335B
measure "new player's screen (caret only)" 5 3
xdotool windowfocus "$window" 2>/dev/null || true
xdotool type --delay 100 Ada
xdotool key Return
rest_mouse
# The title's L, its wooden sign, the floor.
wait_for "the main menu" 230,100=F7E4B3 400,130=8D5C2D 120,400=55456B
measure "main menu at rest" 5 3 1

# Play (the menu's first button) opens the level; a new player's level starts with the
# guide, whose first words Enter goes past.
click 400 185
# The cabinet's side and the board's plum.
wait_for --moving "the level" 20,300=A7783A 200,480=302548
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key Return
rest_mouse
measure "level, mouse still" 25 ""
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key space
rest_mouse
# The cabinet's side, the curtain, the notice.
wait_for "the pause curtain" 20,300=A7783A 200,480=4E3F72 500,300=F8E8BF
measure "paused" 5 3 1
echo "(game pinned to processor $core; load average $(cut -d' ' -f1-3 /proc/loadavg))"
