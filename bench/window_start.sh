#!/usr/bin/env bash
# Benchmark of the desktop program under Xvfb (run by hand: bash bench/window_start.sh [RUNS]):
# the time from its start to the page's first paint (the boot splash's background in the light
# theme appearing on screen), and the resident memory of the program and every process it
# started (the web and network processes) once the page has settled on a vault of 10,000 ideas.
# Prints each run and the medians.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

bash scripts/build-page >/dev/null
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMENO_BUILD_TESTS=OFF -DLUMENO_BUILD_BENCH=ON -DLUMENO_WERROR=ON >/dev/null
cmake --build "$build" --target lumeno lumeno-cmdhost window-paint-watch >/dev/null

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
if [[ -f bench/make_vault.js ]]; then
  LUMENO_CMDHOST="$PWD/$build/bin/lumeno-cmdhost" node bench/make_vault.js "$vault" 10000 >/dev/null
else
  for i in $(seq 1 10000); do
    printf '{"id":%d,"cmd":"idea_add","args":{"title":"Idea %d","body":"Body of idea %d, a line of text."}}\n' "$i" "$i" "$i"
  done | "$build/bin/lumeno-cmdhost" --vault "$vault" | grep -c '"ok":true' | sed 's/^/ideas added: /'
fi

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# The resident memory (kB) of a process and all its descendants: their RSS summed (shared
# libraries counted in each), or their PSS summed (shared pages split between them).
tree_rss_kb() {
  local total=0 pid
  for pid in $(descendants "$1"); do
    total=$((total + $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
tree_pss_kb() {
  local total=0 pid
  for pid in $(descendants "$1"); do
    total=$((total + $(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
descendants() {
  echo "$1"
  local child
  for child in $(pgrep -P "$1"); do descendants "$child"; done
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

paints=()
memories=()
shares=()
for run in $(seq 1 "$runs"); do
  watch="$work/watch-$run"
  "$build/bin/window-paint-watch" 100 100 f5f1ea 30000 "$build/bin/lumeno" >"$watch" 2>"$work/lumeno.log" &
  watch_pid=$!
  until grep -q '^pid' "$watch" 2>/dev/null; do sleep 0.05; done
  program_pid=$(awk '/^pid/ {print $2}' "$watch")
  paint=$(awk '/^first_paint_ms/ {print $2}' "$watch")
  # Settled: the memory no longer grows over two seconds (at most 30 s).
  previous=0
  for _ in $(seq 15); do
    sleep 2
    now=$(tree_rss_kb "$program_pid")
    ((now <= previous + 1024)) && break
    previous=$now
  done
  memory=$(tree_rss_kb "$program_pid")
  share=$(tree_pss_kb "$program_pid")
  echo "run $run: first paint ${paint:-none} ms, resident $((memory / 1024)) MB (PSS $((share / 1024)) MB)"
  paints+=("${paint:-999999}")
  memories+=("$memory")
  shares+=("$share")
  kill -TERM "$program_pid"
  wait "$watch_pid" || true
  program_pid=
done
echo "median first paint: $(printf '%s\n' "${paints[@]}" | median) ms"
echo "median resident memory: $(( $(printf '%s\n' "${memories[@]}" | median | cut -d. -f1) / 1024 )) MB RSS," \
  "$(( $(printf '%s\n' "${shares[@]}" | median | cut -d. -f1) / 1024 )) MB PSS"
