#!/usr/bin/env bash
# Static files: the server binary's FileService against nginx with Debian's defaults for
# static files (sendfile and tcp_nopush on), both with 8 workers on loopback, wrk with 64
# connections. The two servers run on one half of the CPUs this script may use and wrk on the
# other, so that the load generator takes no time from the server it measures (SERVER_CPUS and
# LOAD_CPUS, taskset lists, choose others). For each file size (1 kB, 16 kB, 1 MB) and each of
# RUNS runs the two make a pair, measured one after the other on the same file, ours first in
# odd runs and nginx first in even ones: requests per second and the server's CPU per request
# (user + system time from /proc/PID/stat over the run; for nginx its master and workers).
# Each pair gives its ratios ours / nginx; the summary is their median, lowest and highest,
# beside the medians of each server's own figures. Every reply is first checked to carry the
# file's bytes. Then a 20 s soak of the 1 kB file checks for errors and for leaked descriptors
# and threads.
#   bench/web/run.sh [BUILD_DIR] [RUNS] [SECONDS]
# BUILD_DIR defaults to build/bench (configured through bench/build-targets). SERVER=path runs
# another server binary (an older build, for comparison) and builds nothing. Installs wrk and
# nginx-light first. Where systemd runs, Debian's nginx package also starts nginx's own server
# on port 80; `systemctl disable --now nginx` stops it.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup wrk nginx-light python3 curl
build=${1:-build/bench}
runs=${2:-5}
seconds=${3:-10}
connections=64
workers=8

# The CPUs this script may use, split in two halves: the servers', then wrk's.
read -r server_half load_half < <(python3 -c '
import os
cpus = sorted(os.sched_getaffinity(0))
half = len(cpus) // 2
print(",".join(map(str, cpus[:half])) or "-", ",".join(map(str, cpus[half:])))')
server_cpus=${SERVER_CPUS:-$server_half}
load_cpus=${LOAD_CPUS:-$load_half}
[ "$server_cpus" != - ] || { echo "one CPU only: the servers and wrk cannot run apart (SERVER_CPUS, LOAD_CPUS)"; exit 1; }
# One wrk thread a CPU of its own, four at the most.
load_threads=$(taskset -c "$load_cpus" nproc)
[ "$load_threads" -le 4 ] || load_threads=4
load() { taskset -c "$load_cpus" wrk -t"$load_threads" -c"$connections" --timeout 30s "$@"; }

server_binary=${SERVER:-$build/kvel3host/kvel3host}
[ -n "${SERVER:-}" ] || bench/build-targets "$build" kvel3host
work=$(mktemp -d /tmp/web-bench-XXXXXX)
chmod 755 "$work"
source bench/server.sh
nginx_pid=""
cleanup() {
  stop_server
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

www=$server_www
new_server_folder
chmod -R 755 "$work/appdata"
sizes=(1k 16k 1m)
head -c 1000 /dev/urandom >"$www/1k.bin"
head -c 16000 /dev/urandom >"$www/16k.bin"
head -c 1000000 /dev/urandom >"$www/1m.bin"
chmod 644 "$www"/*.bin

start_server /files/1k.bin <<INI

[services/files]
service=FileService
directory=www
INI
# Every thread of it, and those it starts later from them.
taskset -a -p -c "$server_cpus" "$server_pid" >/dev/null

nginx_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes $workers;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  sendfile on;
  tcp_nopush on;
  access_log off;
  types { application/octet-stream bin; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $www;
  }
}
CONF
taskset -c "$server_cpus" nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!

ours=http://127.0.0.1:$port/files
theirs=http://127.0.0.1:$nginx_port
for _ in $(seq 100); do
  curl -s -o /dev/null "$ours/1k.bin" && curl -s -o /dev/null "$theirs/1k.bin" && break
  sleep 0.05
done
for size in "${sizes[@]}"; do
  for url in "$ours" "$theirs"; do
    curl -s "$url/$size.bin" | cmp -s - "$www/$size.bin" || { echo "wrong bytes from $url/$size.bin"; exit 1; }
  done
done

nginx_pids() { echo "$nginx_pid" $(pgrep -P "$nginx_pid"); }
# summary VALUE...: "median (lowest to highest)".
summary() {
  python3 -c 'import statistics, sys; v = [float(x) for x in sys.argv[1:]]
print("%g (%g to %g)" % (round(statistics.median(v), 2), min(v), max(v)))' "$@"
}
median() { python3 -c 'import statistics, sys; print(round(statistics.median(float(x) for x in sys.argv[1:]), 2))' "$@"; }
ratio() { python3 -c "print(round($1 / $2, 2))"; }

# measure URL PID...: prints "requests/s CPU-us-per-request" of the processes PID.
measure() {
  local url=$1 before used requests rate
  shift
  before=$(cpu_ticks "$@")
  load -d"${seconds}s" "$url" >"$work/wrk.txt" 2>&1
  used=$(( $(cpu_ticks "$@") - before ))
  if grep -qE "Socket errors|Non-2xx" "$work/wrk.txt"; then echo "wrk reported errors:" >&2; cat "$work/wrk.txt" >&2; exit 1; fi
  requests=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
  rate=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")
  echo "$rate $(python3 -c "print(round($used * 1e6 / $(getconf CLK_TCK) / $requests, 2))")"
}

echo "== static files: $runs pairs of $seconds s runs per file, $connections connections;" \
     "servers on CPUs $server_cpus, wrk ($load_threads threads) on CPUs $load_cpus"
for size in "${sizes[@]}"; do
  our_rates=(); our_costs=(); their_rates=(); their_costs=(); rate_ratios=(); cost_ratios=()
  for i in $(seq "$runs"); do
    if (( i % 2 )); then
      ours_result=$(measure "$ours/$size.bin" "$server_pid")
      theirs_result=$(measure "$theirs/$size.bin" $(nginx_pids))
      first=ours
    else
      theirs_result=$(measure "$theirs/$size.bin" $(nginx_pids))
      ours_result=$(measure "$ours/$size.bin" "$server_pid")
      first=nginx
    fi
    read -r our_rate our_cost <<<"$ours_result"
    read -r their_rate their_cost <<<"$theirs_result"
    our_rates+=("$our_rate"); our_costs+=("$our_cost"); their_rates+=("$their_rate"); their_costs+=("$their_cost")
    rate_ratios+=("$(ratio "$our_rate" "$their_rate")"); cost_ratios+=("$(ratio "$our_cost" "$their_cost")")
    echo "$size pair $i ($first first): ours $our_rate req/s $our_cost us CPU/request;" \
         "nginx $their_rate req/s $their_cost us CPU/request;" \
         "ours / nginx: requests/s ${rate_ratios[-1]}, CPU/request ${cost_ratios[-1]}"
  done
  echo "$size medians: ours $(median "${our_rates[@]}") req/s $(median "${our_costs[@]}") us CPU/request;" \
       "nginx $(median "${their_rates[@]}") req/s $(median "${their_costs[@]}") us CPU/request"
  echo "$size ours / nginx over the pairs, median (lowest to highest): requests/s $(summary "${rate_ratios[@]}")," \
       "CPU/request $(summary "${cost_ratios[@]}")"
done

count() { ls "/proc/$server_pid/fd" | wc -l; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$server_pid/status"; }
fds_before=$(count); threads_before=$(threads)
load -d20s "$ours/1k.bin" >"$work/soak.txt"
sleep 0.5
fds_after=$(count); threads_after=$(threads)
grep -E "requests in|Requests/sec|Socket errors|Non-2xx" "$work/soak.txt"
errors=$(grep -cE "Socket errors|Non-2xx" "$work/soak.txt" || true)
echo "soak: errors lines $errors, fds $fds_before -> $fds_after, threads $threads_before -> $threads_after"
[ "$errors" = 0 ] && [ "$fds_before" = "$fds_after" ] && [ "$threads_before" = "$threads_after" ]
