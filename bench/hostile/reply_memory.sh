#!/usr/bin/env bash
# The server's memory under slow readers of large tool replies: N clients (default 100) each
# ask polySVG.xml for a picture of some 17 MB with a request of a few kilobytes and read only
# the head of the reply (bench_hostile_client slow-pictures). Prints the server's resident
# memory before the load, while the clients wait, and after they have closed; the largest of
# RUNS runs (each on a fresh server) for each.
#   bench/hostile/reply_memory.sh [BUILD_DIR] [CLIENTS] [RUNS]
# SERVER=path runs another server binary (an older build, for comparison).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup python3 curl
build=${1:-build/bench}
clients=${2:-100}
runs=${3:-3}

bench/build-targets "$build" kvel3host bench_hostile_client
server_binary=${SERVER:-$build/kvel3host/kvel3host}
hostile=$build/bench/hostile/bench_hostile_client

work=$(mktemp -d /tmp/reply-memory-XXXXXX)
source bench/server.sh
hostile_fd=""
stop_hostile() {
  if [ -n "$hostile_fd" ]; then
    eval "exec $hostile_fd>&-"
    hostile_fd=""
  fi
}
cleanup() {
  stop_hostile
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$server_pid/status"; }
# The server's open connections to its port (its listening socket aside).
connections() { ss -Htn state established "( sport = :$port )" | wc -l; }

# start_tool_server: a fresh server with the tool service alone.
start_tool_server() {
  new_server_folder
  start_server "/tools/polySVG.xml?1,1&0,0,1,1" <<INI

[services/tools]
service=ToolService
INI
}

max() { sort -g | tail -n 1; }
idle=(); loaded=(); after=()
for run in $(seq "$runs"); do
  start_tool_server
  idle+=("$(rss_kb)")
  : >"$work/hostile.out"
  exec {hostile_fd}> >(exec "$hostile" "$port" slow-pictures "$clients" /tools >"$work/hostile.out" 2>"$work/hostile.err")
  for _ in $(seq 1200); do grep -q '^heads' "$work/hostile.out" && break; sleep 0.1; done
  grep -q '^heads' "$work/hostile.out" || { echo "the clients did not all get their heads"; cat "$work/hostile.err"; exit 1; }
  sleep 2 # what the server still draws for the kernel's buffers
  loaded+=("$(rss_kb)")
  stop_hostile
  for _ in $(seq 200); do [ "$(connections)" -eq 0 ] && break; sleep 0.1; done
  sleep 2
  after+=("$(rss_kb)")
  echo "run $run: rss idle ${idle[-1]} kB, $clients slow readers ${loaded[-1]} kB, after they closed ${after[-1]} kB"
  stop_server
done
echo "largest: rss idle $(printf '%s\n' "${idle[@]}" | max) kB," \
     "$clients slow readers $(printf '%s\n' "${loaded[@]}" | max) kB," \
     "after they closed $(printf '%s\n' "${after[@]}" | max) kB; server $server_binary"
