# shellcheck shell=bash
# The server binary on a scratch folder, for the shell benchmarks: sourced, not run. Set these
# before sourcing:
#   work            the script's scratch folder; the server's files go below it
#   server_binary   the server to run
# and, where wanted, before start_server:
#   server_descriptors   the server's limit of open descriptors (ulimit -n); unset, the shell's
#
# free_port            prints a TCP port on 127.0.0.1 that is free now.
# new_server_folder    makes the server's configuration folder afresh, empty but for an empty
#                      "www" folder ($server_www), and the registry folder ($work/registry). A
#                      script that serves files puts them into $server_www before start_server.
# start_server PATH    takes a free port into $port, writes server.ini: [basic] with port=$port
#                      and then the lines read from standard input (more of [basic], the
#                      services), starts $server_binary -c with its common application data,
#                      registry and event log in $work (its output in $work/server.out and
#                      $work/server.err) into $server_pid, and waits, 5 s at the most, until
#                      http://127.0.0.1:$port$PATH answers (PATH begins with /).
# stop_server          interrupts the server, as Ctrl-C does, waits for it to end and clears
#                      $server_pid; nothing when none runs. Scripts call it in their cleanup.
# cpu_ticks PID...     prints the user and system clock ticks the processes have used so far.

server_config=$work/appdata/ombrel/kvel3
server_www=$server_config/www
server_pid=""

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

new_server_folder() {
  rm -rf "$work/appdata"
  mkdir -p "$server_www" "$work/registry"
}

start_server() {
  local path=$1
  port=$(free_port)
  {
    printf '[basic]\nport=%s\n' "$port"
    cat
  } >"$server_config/server.ini"
  (
    [ -z "${server_descriptors:-}" ] || ulimit -n "$server_descriptors"
    KVEL3_COMMON_APPDATA=$work/appdata KVEL3_REGISTRY_ROOT=$work/registry KVEL3_EVENTLOG_FILE=$work/events.log \
      exec "$server_binary" -c >"$work/server.out" 2>"$work/server.err"
  ) &
  server_pid=$!
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port$path" && break; sleep 0.05; done
}

stop_server() {
  if [ -n "$server_pid" ]; then
    kill -INT "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}

cpu_ticks() {
  local total=0 pid
  for pid in "$@"; do total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat"))); done
  echo "$total"
}
