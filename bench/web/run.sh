#!/usr/bin/env bash
# Static files: the server binary's FileService against nginx with Debian's defaults for
# static files (sendfile and tcp_nopush on), both with 8 workers on loopback, wrk with 64
# connections. For each file size (1 kB, 16 kB, 1 MB) and each of RUNS runs the two are
# measured one after the other on the same file: requests per second and the server's CPU per
# request (user + system time from /proc/PID/stat over the run; for nginx its master and
# workers). Medians, and the ratios ours / nginx. Every reply is first checked to carry the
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
nginx -c "$work/nginx.conf" -p "$work" &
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
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { python3 -c "print(round($1 / $2, 2))"; }

# measure URL PID...: prints "requests/s CPU-us-per-request" of the processes PID.
measure() {
  local url=$1 before used requests rate
  shift
  before=$(cpu_ticks "$@")
  wrk -t4 -c"$connections" -d"${seconds}s" --timeout 30s "$url" >"$work/wrk.txt" 2>&1
  used=$(( $(cpu_ticks "$@") - before ))
  if grep -qE "Socket errors|Non-2xx" "$work/wrk.txt"; then echo "wrk reported errors:" >&2; cat "$work/wrk.txt" >&2; exit 1; fi
  requests=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
  rate=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")
  echo "$rate $(python3 -c "print(round($used * 1e6 / $(getconf CLK_TCK) / $requests, 2))")"
}

echo "== static files: $runs runs of $seconds s per file and server, $connections connections, medians"
for size in "${sizes[@]}"; do
  our_rates=(); our_costs=(); their_rates=(); their_costs=()
  for i in $(seq "$runs"); do
    read -r rate cost < <(measure "$ours/$size.bin" "$server_pid")
    our_rates+=("$rate"); our_costs+=("$cost")
    read -r rate cost < <(measure "$theirs/$size.bin" $(nginx_pids))
    their_rates+=("$rate"); their_costs+=("$cost")
    echo "$size run $i: ours ${our_rates[-1]} req/s ${our_costs[-1]} us CPU/request;" \
         "nginx ${their_rates[-1]} req/s ${their_costs[-1]} us CPU/request"
  done
  our_rate=$(printf '%s\n' "${our_rates[@]}" | median); our_cost=$(printf '%s\n' "${our_costs[@]}" | median)
  their_rate=$(printf '%s\n' "${their_rates[@]}" | median); their_cost=$(printf '%s\n' "${their_costs[@]}" | median)
  echo "$size median: ours $our_rate req/s $our_cost us CPU/request; nginx $their_rate req/s $their_cost us CPU/request;" \
       "ours / nginx: requests/s $(ratio "$our_rate" "$their_rate"), CPU/request $(ratio "$our_cost" "$their_cost")"
done

count() { ls "/proc/$server_pid/fd" | wc -l; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$server_pid/status"; }
fds_before=$(count); threads_before=$(threads)
wrk -t4 -c"$connections" -d20s --timeout 30s "$ours/1k.bin" >"$work/soak.txt"
sleep 0.5
fds_after=$(count); threads_after=$(threads)
grep -E "requests in|Requests/sec|Socket errors|Non-2xx" "$work/soak.txt"
errors=$(grep -cE "Socket errors|Non-2xx" "$work/soak.txt" || true)
echo "soak: errors lines $errors, fds $fds_before -> $fds_after, threads $threads_before -> $threads_after"
[ "$errors" = 0 ] && [ "$fds_before" = "$fds_after" ] && [ "$threads_before" = "$threads_after" ]
