#!/usr/bin/env bash
# Static file of 4 KiB: requests per second of our server against nginx (8 workers each) on
# loopback, measured alternately in the same run, then a 20 s soak with 64 connections that
# checks for errors and for leaked descriptors and threads.
#   bench/web/run.sh [BUILD_DIR] [RUNS] [SECONDS]
# BUILD_DIR defaults to build/bench (configured here when new, RelWithDebInfo).
# Installs wrk and nginx-light first. Where systemd runs, Debian's nginx package also starts
# nginx's own server on port 80; `systemctl disable --now nginx` stops it.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup libbenchmark-dev libexpat1-dev wrk nginx-light python3
build=${1:-build/bench}
runs=${2:-5}
seconds=${3:-10}

bench/build-targets "$build" bench_web_server
work=$(mktemp -d /tmp/web-bench-XXXXXX)
chmod 755 "$work"
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  sleep 0.2
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/www" && chmod 755 "$work/www"
head -c 4096 /dev/urandom > "$work/www/4k.bin"
chmod 644 "$work/www/4k.bin"

"$build/bench/web/bench_web_server" "$work/www" > "$work/port" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/nginx.conf" <<CONF
worker_processes 8;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  types { application/octet-stream bin; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
sleep 0.5

rps() {  # url -> requests per second
  wrk -t4 -c64 -d"${seconds}s" "$1" | awk '/Requests\/sec/ {print $2}'
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

ours=(); theirs=()
for i in $(seq "$runs"); do
  ours+=("$(rps "http://127.0.0.1:$port/4k.bin")")
  theirs+=("$(rps "http://127.0.0.1:$nginx_port/4k.bin")")
  echo "run $i: ours ${ours[-1]} nginx ${theirs[-1]}"
done
m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_theirs=$(printf '%s\n' "${theirs[@]}" | median)
echo "median requests/s: ours $m_ours nginx $m_theirs ratio $(python3 -c "print(round($m_ours/$m_theirs, 3))")"

count() { ls "/proc/$server_pid/fd" | wc -l; }
threads() { awk '/^Threads:/ {print $2}' "/proc/$server_pid/status"; }
fds_before=$(count); threads_before=$(threads)
wrk -t4 -c64 -d20s "http://127.0.0.1:$port/4k.bin" > "$work/soak.txt"
sleep 0.5
fds_after=$(count); threads_after=$(threads)
cat "$work/soak.txt"
errors=$(grep -cE "Socket errors|Non-2xx" "$work/soak.txt" || true)
echo "soak: errors lines $errors, fds $fds_before -> $fds_after, threads $threads_before -> $threads_after"
[ "$errors" = 0 ] && [ "$fds_before" = "$fds_after" ] && [ "$threads_before" = "$threads_after" ]
