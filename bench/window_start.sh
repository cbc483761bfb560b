#!/usr/bin/env bash
# The desktop program beside a bare web view, under Xvfb (run by hand):
#
#   bash bench/window_start.sh [RUNS] [VAULT]
#
# Lumeno on a vault of 10,000 ideas and bare-window (bench/bare_window.c: a GTK window with a
# WebKitGTK 4.1 web view set up as the program's, showing one tiny page) are started in turn, RUNS
# times each (default 5) after one warm-up start of each that is not counted. For every start it
# measures:
# - the time to a settled screen: from the program's start to the last change of the screen before
#   it stays unchanged for 2 s (window-settle-watch: changes of fewer than 1000 pixels, such as the
#   web view's overlay scroll indicators fading, do not count; an empty window and the boot splash
#   are never settled). For Lumeno that is the map drawn with its cards, for the bare window its
#   page painted;
# - 20 s after that last change, over the program and every process it started (the web and
#   network processes and their sandbox launchers, if any): Pss_Anon summed (the memory that is
#   the process tree's own: anonymous pages, shared ones split between the sharers), and RSS and
#   PSS summed beside it.
# It prints every start, the medians with their spread, and the difference. The settled screens
# of the first counted run, the times of every change of the screen (*.watch) and the memory per
# process of every start (*.memory) stay in build-bench/
# window_start/. VAULT: an existing vault folder to copy instead of making one (about a minute).
# LUMENO_PROGRAM: another build of the program to measure in its place (such as an earlier one,
# to compare before and after under the same load). On a machine busy with other work the times
# spread widely; `nice -n -10 bash bench/window_start.sh` lessens that for both programs alike.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
given_vault=${2:-}
quiet_ms=2000
memory_after_s=20

bash scripts/build-page >/dev/null
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMENO_BUILD_TESTS=OFF -DLUMENO_BUILD_BENCH=ON -DLUMENO_WERROR=ON >/dev/null
cmake --build "$build" --target lumeno lumeno-cmdhost window-settle-watch >/dev/null
# shellcheck disable=SC2046
cc -O2 -Wall -Wextra -Werror bench/bare_window.c -o "$build/bin/bare-window" $(pkg-config --cflags --libs webkit2gtk-4.1)

out=$PWD/$build/window_start
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_DATA_HOME="$work/data" HOME="$work/home" NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY
vault="$XDG_DATA_HOME/app.lumeno.local/LumenoVault"
mkdir -p "$HOME" "$(dirname "$vault")"
if [[ -n $given_vault ]]; then
  cp -r "$given_vault" "$vault"
else
  LUMENO_CMDHOST="$PWD/$build/bin/lumeno-cmdhost" node bench/make_vault.js "$vault" 10000 >/dev/null
fi
# A vault that was welcomed before: the first start's welcome dialog would cover the map.
touch "$vault/.welcome_seeded"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

descendants() {
  echo "$1"
  local child
  for child in $(pgrep -P "$1"); do descendants "$child"; done
}
# tree_memory PID FILE: "PSS_ANON RSS PSS" in kB summed over PID and its descendants; each
# process's own line goes to FILE.
tree_memory() {
  local pid line anon=0 rss=0 pss=0
  : >"$2"
  for pid in $(descendants "$1"); do
    line=$(awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} /^Pss_Anon:/ {a=$2} END {print a+0, r+0, p+0}' \
      "/proc/$pid/smaps_rollup" 2>/dev/null) || continue
    [[ -n $line ]] || continue
    read -r a r p <<<"$line"
    printf '%-22s pid %-7s Pss_Anon %7d kB  RSS %7d kB  PSS %7d kB\n' \
      "$(cat "/proc/$pid/comm" 2>/dev/null)" "$pid" "$a" "$r" "$p" >>"$2"
    anon=$((anon + a)) rss=$((rss + r)) pss=$((pss + p))
  done
  echo "$anon $rss $pss"
}

# measure NAME RUN [--not X,Y,RRGGBB] PROGRAM: one start; appends "SETTLED_MS PSS_ANON RSS PSS"
# to $work/NAME.
measure() {
  local name=$1 run=$2 watch="$out/$1-$2.watch" settled previous now memory
  shift 2
  "$build/bin/window-settle-watch" "$quiet_ms" 40000 "$work/$name-$run.ppm" "$@" >"$watch" \
    2>"$work/$name-$run.log" &
  local watch_pid=$!
  until grep -q '^pid' "$watch" 2>/dev/null; do sleep 0.05; done
  program_pid=$(awk '/^pid/ {print $2}' "$watch")
  settled=$(awk '/^settled_ms/ {print $2}' "$watch")
  # The watcher answers 2 s after the last change; the memory is read 20 s after it, once what
  # the start left behind has been let go (the web view's two script engines, in the program and
  # in the page, free a large answer's copies when they next collect, 5 to 15 s after it came).
  sleep $((memory_after_s - quiet_ms / 1000))
  memory=$(tree_memory "$program_pid" "$out/$name-$run.memory")
  kill -TERM "$program_pid"
  wait "$watch_pid" || true
  program_pid=
  read -r anon rss pss <<<"$memory"
  printf '%-7s run %d: settled screen %6s ms   Pss_Anon %6.1f MB   RSS %6.1f MB   PSS %6.1f MB\n' \
    "$name" "$run" "${settled:-timeout}" "$(mb "$anon")" "$(mb "$rss")" "$(mb "$pss")"
  ((run > 0)) && echo "${settled:-999999} $anon $rss $pss" >>"$work/$name"
  if ((run == 1)) && [[ -f $work/$name-$run.ppm ]]; then convert "$work/$name-$run.ppm" "$out/$name-settled.png"; fi
  return 0
}

mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
# column FILE N: the Nth field of every line.
column() { awk -v n="$2" '{print $n}' "$1"; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
spread() { sort -n | awk 'NR==1 {lo=$1} {hi=$1} END {print lo, hi}'; }

echo "warm-up start of each (not counted), then $runs of each in turn"
for run in $(seq 0 "$runs"); do
  # The boot splash (its background fills the screen outside the candle, where the shell has its
  # rail) is never the settled screen, even while it stands still.
  measure lumeno "$run" --not 100,500,f5f1ea "${LUMENO_PROGRAM:-$build/bin/lumeno}"
  measure bare "$run" "$build/bin/bare-window"
done

echo
printf '%-28s %12s %12s %12s   %s\n' "median of $runs (spread)" Lumeno bare difference "Lumeno spread / bare spread"
row() {  # row LABEL FIELD UNIT
  local l b
  l=$(column "$work/lumeno" "$2" | median)
  b=$(column "$work/bare" "$2" | median)
  if [[ $3 == ms ]]; then
    printf '%-28s %9.0f ms %9.0f ms %+9.0f ms   %s / %s ms\n' "$1" "$l" "$b" "$(awk -v l="$l" -v b="$b" 'BEGIN {print l - b}')" \
      "$(column "$work/lumeno" "$2" | spread | tr ' ' '-')" "$(column "$work/bare" "$2" | spread | tr ' ' '-')"
  else
    printf '%-28s %9.1f MB %9.1f MB %+9.1f MB   %s / %s MB\n' "$1" "$(mb "$l")" "$(mb "$b")" "$(mb "$(awk -v l="$l" -v b="$b" 'BEGIN {print l - b}')")" \
      "$(column "$work/lumeno" "$2" | spread | awk '{printf "%.1f-%.1f", $1 / 1024, $2 / 1024}')" \
      "$(column "$work/bare" "$2" | spread | awk '{printf "%.1f-%.1f", $1 / 1024, $2 / 1024}')"
  fi
}
row "time to a settled screen" 1 ms
row "Pss_Anon (own memory)" 2 kB
row "RSS" 3 kB
row "PSS" 4 kB
echo
echo "settled screens of run 1 and each start's memory per process: $out"
