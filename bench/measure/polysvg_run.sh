#!/usr/bin/env bash
# The tool service's picture under load: polySVG.xml of 800 x 600 pixels holding 10,000
# points and the degree-5 polynomial fitted to them (first asked of polyfit.xml), posted by wrk
# over 8 connections to the server binary. The peer, in the same server and run, is a static
# file of exactly the same bytes served by FileService: what the server costs for a reply of
# that size when it computes nothing. Requests per second and the server's CPU per request,
# medians of RUNS runs; ratios are picture / static file.
#   bench/measure/polysvg_run.sh [BUILD_DIR] [RUNS] [SECONDS]
# BUILD_DIR defaults to build/bench (configured here, RelWithDebInfo). Installs wrk first.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev wrk python3 curl
build=${1:-build/bench}
runs=${2:-3}
seconds=${3:-10}

bench/build-targets "$build" kvel3host

work=$(mktemp -d /tmp/polysvg-bench-XXXXXX)
server_binary=$build/kvel3host/kvel3host
source bench/server.sh
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

# 10,000 points around a degree-5 polynomial on 0..10, with a fixed seed.
python3 - "$work" <<'PY'
import random, sys
random.seed(5)
points = []
for i in range(10000):
    x = i / 1000.0
    y = 0.02 * x**5 - 0.4 * x**4 + 2.5 * x**3 - 5 * x**2 + 3 * x + 1 + random.gauss(0, 2)
    points.append((round(x, 4), round(y, 4)))
open(sys.argv[1] + "/fit.body", "w").write("5&" + "&".join("%s,%s" % p for p in points))
open(sys.argv[1] + "/points", "w").write("&".join("point=%s,%s" % p for p in points))
PY

new_server_folder
start_server / <<INI

[services/files]
service=FileService
directory=www

[services/tools]
service=ToolService
INI

coefficients=$(curl -s --data-binary @"$work/fit.body" "http://127.0.0.1:$port/tools/polyfit.xml" |
  sed -e 's/.*<polyfit order="5">//' -e 's/<\/polyfit>.*//' | tr ' ' ',')
printf '800,600&0,-10,10,20&hline=0&vline=5&%s&polynomial=%s' "$(cat "$work/points")" "$coefficients" >"$work/svg.body"
curl -s --data-binary @"$work/svg.body" "http://127.0.0.1:$port/tools/polySVG.xml" >"$server_www/picture.xml"
grep -q '<polyline points="0,' "$server_www/picture.xml" || { echo "no picture"; cat "$work/server.err"; exit 1; }
echo "coefficients $coefficients; request body $(wc -c <"$work/svg.body") bytes, picture $(wc -c <"$server_www/picture.xml") bytes"

cat >"$work/post.lua" <<LUA
wrk.method = "POST"
local f = io.open("$work/svg.body", "rb")
wrk.body = f:read("*a")
f:close()
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# measure URL [SCRIPT]: prints "requests/s cpu-us-per-request"
measure() {
  local before used requests rate
  before=$(cpu_ticks "$server_pid")
  wrk -t4 -c8 -d"${seconds}s" ${2:+-s "$2"} "$1" >"$work/wrk.txt" 2>&1
  used=$(( $(cpu_ticks "$server_pid") - before ))
  if grep -qE "Socket errors|Non-2xx" "$work/wrk.txt"; then echo "wrk reported errors:" >&2; cat "$work/wrk.txt" >&2; exit 1; fi
  requests=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
  rate=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.txt")
  echo "$rate $(python3 -c "print(round($used * 1e6 / $(getconf CLK_TCK) / $requests, 1))")"
}

svg_rates=(); svg_costs=(); file_rates=(); file_costs=()
for i in $(seq "$runs"); do
  read -r rate cost < <(measure "http://127.0.0.1:$port/tools/polySVG.xml" "$work/post.lua")
  svg_rates+=("$rate"); svg_costs+=("$cost")
  read -r rate cost < <(measure "http://127.0.0.1:$port/files/picture.xml")
  file_rates+=("$rate"); file_costs+=("$cost")
  echo "run $i: polySVG ${svg_rates[-1]} req/s, ${svg_costs[-1]} us CPU/request;" \
       "static file ${file_rates[-1]} req/s, ${file_costs[-1]} us CPU/request"
done
svg_rate=$(printf '%s\n' "${svg_rates[@]}" | median); svg_cost=$(printf '%s\n' "${svg_costs[@]}" | median)
file_rate=$(printf '%s\n' "${file_rates[@]}" | median); file_cost=$(printf '%s\n' "${file_costs[@]}" | median)
echo "median: polySVG $svg_rate req/s, $svg_cost us CPU/request; static file $file_rate req/s, $file_cost us CPU/request"
echo "ratio picture / static file: requests/s $(python3 -c "print(round($svg_rate / $file_rate, 3))")," \
     "CPU/request $(python3 -c "print(round($svg_cost / $file_cost, 2))")"
