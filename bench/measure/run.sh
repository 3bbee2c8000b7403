#!/usr/bin/env bash
# The measurement service under load: the server binary bound to an emulated device on a
# pseudo-terminal, wrk asking for update.xml of ten items (71 bytes of values) and checking
# every reply (check_replies.lua).
#   1. Load: 32 connections for 20 s against the device held to 38400 baud: no errors, every
#      reply well-formed and carrying the same ten values.
#   2. Benchmark at 38400 baud: latency with one connection, throughput with 32, and that
#      throughput as a fraction of the line's limit: the update.xml requests per second that the
#      line could carry at all, from the bytes of the frames of one request (request and reply
#      frames as sent, framing, CRC and stuffing included, read from the emulator's frame log
#      as an average over several requests) at 10 bits a byte.
#   3. Faults: the same load against a device that drops and corrupts replies and now and then
#      falls silent long enough for the host to give the link up: every reply is good or says
#      disconnected, and the server still serves afterwards.
#   4. Benchmark without a baud limit: requests per second and the server's CPU per request.
# Figures are medians of RUNS runs.
#   bench/measure/run.sh [BUILD_DIR] [RUNS] [SECONDS]
# BUILD_DIR defaults to build/bench (configured through bench/build-targets). Installs wrk first.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup libbenchmark-dev libexpat1-dev wrk python3
build=${1:-build/bench}
runs=${2:-3}
seconds=${3:-10}

bench/build-targets "$build" kvel3host kvel3-emulator bench_measure_faulty_device

work=$(mktemp -d /tmp/measure-bench-XXXXXX)
server_binary=$build/kvel3host/kvel3host
source bench/server.sh
device_fd=""
cleanup() {
  stop_server
  stop_device
  rm -rf "$work"
}
trap cleanup EXIT

device_file=tools/emulator/devices/system.dev
items="1&2&3&4&5&6&7&8&9&10"
baud=38400
bits_per_byte=10 # start, eight data bits, stop
failed=0

# start_device PROGRAM ARGS...: the device serves until its standard input closes.
start_device() {
  rm -f "$work/device.path"
  exec {device_fd}> >(exec "$@" >"$work/device.path")
  for _ in $(seq 100); do [ -s "$work/device.path" ] && break; sleep 0.05; done
  device_path=$(head -n 1 "$work/device.path")
}
stop_device() {
  if [ -n "$device_fd" ]; then
    exec {device_fd}>&-
    device_fd=""
    sleep 0.2
  fi
}

# start_device_server: a fresh server measuring the device last started; sets url.
start_device_server() {
  new_server_folder
  start_server / <<INI
logfile_path=$work/logfiles

[services/dev]
service=MeasureService
device=$device_path
INI
  url="http://127.0.0.1:$port/dev/update.xml?$items"
}
# The values of a connected device (the first request connects it; a device with faults may
# need a few attempts).
values_now() {
  local body=""
  for _ in $(seq 20); do
    body=$(curl -s "$url" | grep -o '<update>.*</update>' || true)
    [ -n "$body" ] && break
  done
  echo "$body"
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { python3 -c "print(round($1, 3))"; }
# line_bytes_per_request REQUESTS: the bytes on the line, both ways, of the frames that REQUESTS
# update.xml requests made one after the other cause, per request (the emulator's frame log has
# each frame as it is sent: DLE STX to DLE ETX, stuffing included).
line_bytes_per_request() {
  local before
  before=$(wc -l <"$work/frames.log")
  for _ in $(seq "$1"); do curl -s -o /dev/null "$url"; done
  tail -n +"$((before + 1))" "$work/frames.log" | awk -v n="$1" '{bytes += NF - 1} END {print bytes / n}'
}

# load CONNECTIONS SECONDS OUTPUT: wrk with the reply checks.
load() {
  UPDATE_PATH="/dev/update.xml?$items" EXPECTED_UPDATE="$expected" \
    wrk -t"$(( $1 < 4 ? $1 : 4 ))" -c"$1" -d"$2s" --timeout 30s -s bench/measure/check_replies.lua "http://127.0.0.1:$port" >"$3" 2>&1
  # Requests of connections that wrk has closed still wait for the device; let them drain so
  # that they do not count in the next run.
  sleep 2
}
# checked OUTPUT: fails unless every reply was good (or, with "faults", disconnected).
checked() {
  local out=$1 faults=${2:-}
  local bad disconnected
  bad=$(awk '/^checked:/ {print $7}' "$out")
  disconnected=$(awk '/^checked:/ {print $5}' "$out")
  if grep -qE "Socket errors|Non-2xx" "$out" || [ "$bad" != 0 ] || { [ -z "$faults" ] && [ "$disconnected" != 0 ]; }; then
    echo "FAILED checks:"; cat "$out"; failed=1
  fi
}
rps_of() { awk '/Requests\/sec/ {print $2}' "$1"; }
requests_of() { awk '/requests in/ {print $1}' "$1"; }
p50_of() { awk '/^latency us:/ {print $4}' "$1"; }
p99_of() { awk '/^latency us:/ {print $8}' "$1"; }

echo "== 1. load: 32 connections, 20 s, $baud baud"
start_device "$build/tools/emulator/kvel3-emulator" --device "$device_file" --throttle "$baud" --log "$work/frames.log"
start_device_server
# What every reply must carry, also in the runs with faults (the same device file).
expected=$(values_now)
[ -n "$expected" ] || { echo "no values from the device"; cat "$work/server.err"; exit 1; }
load 32 20 "$work/load.txt"
grep -E "requests in|Requests/sec|^checked|^latency" "$work/load.txt"
checked "$work/load.txt"

echo "== 2. benchmark at $baud baud ($runs runs)"
per_request=$(line_bytes_per_request 20)
limit=$(ratio "$baud / $bits_per_byte / $per_request")
echo "line limit: $per_request bytes on the line per request, $limit requests/s at $baud baud"
lat=(); thr=()
for i in $(seq "$runs"); do
  load 1 "$seconds" "$work/one.txt"; checked "$work/one.txt"
  load 32 "$seconds" "$work/many.txt"; checked "$work/many.txt"
  lat+=("$(p50_of "$work/one.txt")"); thr+=("$(rps_of "$work/many.txt")")
  echo "run $i: 1 connection p50 ${lat[-1]} us (p99 $(p99_of "$work/one.txt") us, $(rps_of "$work/one.txt") req/s);" \
       "32 connections ${thr[-1]} req/s (p50 $(p50_of "$work/many.txt") us)"
done
m_lat=$(printf '%s\n' "${lat[@]}" | median)
m_thr=$(printf '%s\n' "${thr[@]}" | median)
echo "median: latency ${m_lat} us; throughput ${m_thr} req/s; fraction of the line's limit of $limit req/s:" \
     "$(ratio "$m_thr / $limit")"
stop_server
stop_device

echo "== 3. faults: drops, corruptions and silences at $baud baud, 32 connections, 20 s"
start_device "$build/bench/measure/bench_measure_faulty_device" --device "$device_file" --throttle "$baud" \
  --drop-every 300 --corrupt-every 700 --silence-every 4000 --silence-count 10
start_device_server
[ "$(values_now)" = "$expected" ] || { echo "no values from the faulty device"; exit 1; }
load 32 20 "$work/faults.txt"
grep -E "requests in|Requests/sec|^checked|^latency" "$work/faults.txt"
checked "$work/faults.txt" faults
echo "link gave up $(grep -c 'to many errors' "$work/server.out" || true) times;" \
     "reconnected $(grep -c 'Device was connected' "$work/server.out" || true) times"
after=$(values_now)
echo "after the faults the values are $([ "$after" = "$expected" ] && echo "served" || echo "MISSING")"
[ "$after" = "$expected" ] || failed=1
stop_server
stop_device

echo "== 4. benchmark without a baud limit ($runs runs)"
start_device "$build/tools/emulator/kvel3-emulator" --device "$device_file"
start_device_server
values_now >/dev/null
rates=(); costs=()
for i in $(seq "$runs"); do
  before=$(cpu_ticks "$server_pid")
  load 32 "$seconds" "$work/free.txt"; checked "$work/free.txt"
  used=$(( $(cpu_ticks "$server_pid") - before ))
  requests=$(requests_of "$work/free.txt")
  rates+=("$(rps_of "$work/free.txt")")
  costs+=("$(python3 -c "print(round($used * 1e6 / $(getconf CLK_TCK) / $requests, 1))")")
  echo "run $i: ${rates[-1]} req/s, server CPU ${costs[-1]} us per request"
done
echo "median: $(printf '%s\n' "${rates[@]}" | median) req/s, server CPU $(printf '%s\n' "${costs[@]}" | median) us per request"

[ "$failed" = 0 ] && echo "all checks passed" || { echo "some checks FAILED"; exit 1; }
