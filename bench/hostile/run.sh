#!/usr/bin/env bash
# update.xml latency of the measurement service while a hostile client loads the server, against
# the same latency on the idle server. The server binary serves two emulated devices on
# pseudo-terminals, /dev (measured) and /slow (every reply 90 ms late), with its descriptors
# limited to 1024; wrk asks /dev for items 1 to 10 over 4 connections and checks every reply
# (bench/measure/check_replies.lua). Loads (bench_hostile_client):
#   logger-paths      recording starts on /dev naming 20,000 unknown paths and ids, each stopped
#   unknown-ids       update.xml on /dev with 700,000 unknown ids, one request after the other
#   stalled-uploads   200 uploads announcing 8 MiB that stall one byte short
#   descriptors       1,500 idle connections from another address (127.0.0.2)
#   slow-queue        40 update.xml requests always waiting on /slow
# For each: p50 and p99 in microseconds (medians of RUNS runs), their ratios to the idle
# server's, wrk's errors, and the server's resident memory at the end of the load.
#   bench/hostile/run.sh [BUILD_DIR] [RUNS] [SECONDS]
# SERVER=path runs another server binary (an older build, for comparison). Installs wrk first.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup libbenchmark-dev libexpat1-dev wrk python3
build=${1:-build/bench}
runs=${2:-3}
seconds=${3:-10}

bench/build-targets "$build" kvel3host kvel3-emulator bench_hostile_client
server_binary=${SERVER:-$build/kvel3host/kvel3host}
emulator=$build/tools/emulator/kvel3-emulator
hostile=$build/bench/hostile/bench_hostile_client

work=$(mktemp -d /tmp/hostile-bench-XXXXXX)
source bench/server.sh
hostile_fd=""
device_fds=()
cleanup() {
  stop_hostile
  stop_server
  for fd in "${device_fds[@]}"; do eval "exec $fd>&-"; done
  rm -rf "$work"
}
trap cleanup EXIT

device_file=tools/emulator/devices/system.dev
items="1&2&3&4&5&6&7&8&9&10"

# start_device NAME ARGS...: a device serving until its standard input closes; its terminal
# path in $work/NAME.path.
start_device() {
  local name=$1 fd; shift
  exec {fd}> >(exec "$emulator" --device "$device_file" "$@" >"$work/$name.path")
  device_fds+=("$fd")
  for _ in $(seq 100); do [ -s "$work/$name.path" ] && break; sleep 0.05; done
}

start_device dev
start_device slow --late 90
new_server_folder
echo "page" >"$server_www/page.html"
server_descriptors=1024
start_server /www/page.html <<INI
logfile_path=$work/logfiles

[services/dev]
service=MeasureService
device=$(head -n 1 "$work/dev.path")

[services/slow]
service=MeasureService
device=$(head -n 1 "$work/slow.path")

[services/www]
service=FileService
directory=www
INI
expected=""
for _ in $(seq 20); do
  expected=$(curl -s "http://127.0.0.1:$port/dev/update.xml?$items" | grep -o '<update>.*</update>' || true)
  [ -n "$expected" ] && break
done
[ -n "$expected" ] || { echo "no values from the device"; tail "$work/server.err"; exit 1; }
curl -s -o /dev/null "http://127.0.0.1:$port/slow/update.xml?1"

start_hostile() {
  exec {hostile_fd}> >(exec "$hostile" "$port" "$@" >/dev/null 2>"$work/hostile.err")
  sleep 2  # the load builds up
}
stop_hostile() {
  if [ -n "$hostile_fd" ]; then
    eval "exec $hostile_fd>&-"
    hostile_fd=""
    sleep 3  # what the load left queued drains
  fi
}

# measure OUTPUT
measure() {
  UPDATE_PATH="/dev/update.xml?$items" EXPECTED_UPDATE="$expected" \
    wrk -t2 -c4 -d"${seconds}s" --timeout 30s -s bench/measure/check_replies.lua "http://127.0.0.1:$port" >"$1" 2>&1 || true
}
# p50_of and p99_of print nothing when no request was answered in the run.
p50_of() { awk '/^latency us:/ && $4 > 0 {print $4}' "$1"; }
p99_of() { awk '/^latency us:/ && $8 > 0 {print $8}' "$1"; }
errors_of() {
  local bad
  bad=$(awk '/^checked:/ {print $5 + $7}' "$1")
  echo "$(grep -hoE "Socket errors.*|Non-2xx.*" "$1" | tr '\n' ' ')${bad:-no replies} bad"
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { python3 -c "print(round($1 / max($2, 1), 2))"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$server_pid/status" 2>/dev/null || echo "gone"; }

# run_case NAME [LOAD ARGS...]: prints a row; sets p50 and p99.
run_case() {
  local name=$1; shift
  local a=() b=() errors=""
  for i in $(seq "$runs"); do
    [ $# -gt 0 ] && start_hostile "$@"
    measure "$work/run.txt"
    a+=("$(p50_of "$work/run.txt")"); b+=("$(p99_of "$work/run.txt")")
    errors="$(errors_of "$work/run.txt")"
    rss=$(rss_kb)
    [ $# -gt 0 ] && stop_hostile
  done
  p50=$(printf '%s\n' "${a[@]}" | grep . | median || true); p99=$(printf '%s\n' "${b[@]}" | grep . | median || true)
  if [ -z "$p50" ]; then
    printf '%-16s no update.xml answered in %s s  rss %7s kB  %s\n' "$name" "$seconds" "$rss" "$errors"
    return
  fi
  if [ -z "${idle50:-}" ]; then idle50=$p50; idle99=$p99; fi
  printf '%-16s p50 %9s us  p99 %9s us  ratio p50 %6s  p99 %6s  rss %7s kB  %s\n' "$name" "$p50" "$p99" \
    "$(ratio "$p50" "$idle50")" "$(ratio "$p99" "$idle99")" "$rss" "$errors"
}

echo "== update.xml on /dev: $runs runs of $seconds s each, medians; server $server_binary"
run_case idle
run_case logger-paths logger-paths 20000
run_case unknown-ids unknown-ids 700000
run_case stalled-uploads stalled-uploads 200
run_case descriptors descriptors 1500
run_case slow-queue slow-queue 40 /slow
echo "accept failures reported: $(grep -c 'Accept failed' "$work/server.err" || true) lines"
