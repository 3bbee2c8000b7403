#!/usr/bin/env python3
"""One 8 MiB body to the configuration service: how long it holds the configuration lock
against other requests, and how much trace it writes.

Each run starts a fresh kvel3host console server with a configuration service and two
measurement entries (their devices are never opened). One client asks for the configuration
document over and over, each request taking the configuration lock, while another posts one
body of 8 MiB. Figures per body shape, medians of the runs:
  wait   the longest time a document request took while the post was under way (against
         "idle", the longest one took before the post): the time the lock was held against it
  post   the post's own time, until its reply
  trace  the bytes the server wrote to standard error for the post and the restart after it
Body shapes: "parts" is 4 Mi parts "a" (no name=value pair), "devices" is 512 Ki parts
"device1=ttyUSB1" (each a change of the port that the configuration allows).

    bench/measure/config_body_bench.py [BUILD_DIR] [runs=5]

Runs from a fresh clone: without BUILD_DIR it builds the server in build/bench (configured when
new, RelWithDebInfo, so -O2); a BUILD_DIR given names a build folder that already holds
kvel3host/kvel3host, and nothing is built. PEER=path names another server binary (an older
build): its runs then alternate with those of this one, and the ratios this / peer are given.
"""
import http.client
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BODY_BYTES = 8 << 20
SHAPES = {
    "parts": b"a&" * (BODY_BYTES // 2),
    "devices": b"device1=ttyUSB1&" * (BODY_BYTES // 16),
}
MARKER_PASS_STARTED = b"************************ #4 *********************** "


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(binary, root, port):
    config = os.path.join(root, "appdata", "ombrel", "kvel3")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "server.ini"), "w") as f:
        f.write("[basic]\nport=%d\nlogfile_path=%s\n[services/config]\nservice=ConfigService\n" % (
            port, os.path.join(root, "logfiles")))
        for name in ("device1", "device2"):
            f.write("[services/%s]\nservice=MeasureService\ndevice=ttyS3\nallow_device_change=true\n"
                    "accept_devices=ttyUSB[0-9]\n" % name)
    env = {"PATH": os.environ.get("PATH", ""), "KVEL3_COMMON_APPDATA": os.path.join(root, "appdata"),
           "KVEL3_REGISTRY_ROOT": os.path.join(root, "registry"), "KVEL3_SYSFS_ROOT": os.path.join(root, "sys"),
           "KVEL3_EVENTLOG_FILE": os.path.join(root, "events.log")}
    err = os.path.join(root, "server.err")
    with open(err, "wb") as sink:
        server = subprocess.Popen([binary, "-c"], env=env, stdout=subprocess.DEVNULL, stderr=sink)
    deadline = time.monotonic() + 30
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return server, err
        except OSError:
            if server.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the server did not come up")
            time.sleep(0.01)


def ask_document(port):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=900)
    begin = time.perf_counter()
    connection.request("GET", "/config")
    response = connection.getresponse()
    response.read()
    connection.close()
    if response.status != 200:
        raise RuntimeError("document request answered %d" % response.status)
    return begin, time.perf_counter()


def one_run(binary, root, body):
    port = free_port()
    server, err = start_server(binary, root, port)
    try:
        idle = max(end - begin for begin, end in (ask_document(port) for _ in range(20)))
        requests = []
        posting = threading.Event()
        done = threading.Event()

        def prober():
            # The restart after the post may cut off the last request.
            try:
                while not done.is_set():
                    begin, end = ask_document(port)
                    if posting.is_set():
                        requests.append((begin, end))
            except (OSError, http.client.HTTPException):
                pass

        thread = threading.Thread(target=prober)
        thread.start()
        traced = os.path.getsize(err)
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=900)
        posting.set()
        begin = time.perf_counter()
        connection.request("POST", "/config", body, {"Content-Type": "application/x-www-form-urlencoded"})
        response = connection.getresponse()
        response.read()
        post = time.perf_counter() - begin
        # The request waiting when the reply came ends with it: the lock is free before the reply.
        done.set()
        thread.join()
        connection.close()
        if response.status != 200:
            raise RuntimeError("post answered %d" % response.status)
        wait = max((end - start for start, end in requests if start < begin + post), default=0.0)
        deadline = time.monotonic() + 60
        while open(err, "rb").read().count(MARKER_PASS_STARTED) < 2 and time.monotonic() < deadline:
            time.sleep(0.01)
        trace = os.path.getsize(err) - traced
    finally:
        server.send_signal(signal.SIGINT)
        server.wait(timeout=60)
        shutil.rmtree(os.path.join(root, "appdata"), ignore_errors=True)
    return wait, idle, post, trace


def main():
    repository = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if len(sys.argv) > 1:
        build = sys.argv[1]
    else:
        build = os.path.join(repository, "build/bench")
        subprocess.run([os.path.join(repository, "bench/build-targets"), build, "kvel3host"], check=True)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    binaries = {"this": os.path.abspath(os.path.join(build, "kvel3host", "kvel3host"))}
    if os.environ.get("PEER"):
        binaries["peer"] = os.path.abspath(os.environ["PEER"])
    root = tempfile.mkdtemp(prefix="kvel3-config-bench-")
    try:
        for shape, body in SHAPES.items():
            rows = {name: [] for name in binaries}
            for i in range(runs):
                for name, binary in binaries.items():
                    row = one_run(binary, root, body)
                    rows[name].append(row)
                    print("%s, %s, run %d: wait %.1f ms (idle %.1f ms), post %.1f ms, trace %d bytes"
                          % (shape, name, i + 1, row[0] * 1e3, row[1] * 1e3, row[2] * 1e3, row[3]))
            medians = {name: [statistics.median(r[k] for r in rows[name]) for k in range(4)] for name in binaries}
            for name, m in medians.items():
                print("%s, %s: medians over %d runs: wait %.1f ms (idle %.1f ms), post %.1f ms, trace %d bytes"
                      % (shape, name, runs, m[0] * 1e3, m[1] * 1e3, m[2] * 1e3, m[3]))
            if "peer" in medians:
                this, peer = medians["this"], medians["peer"]
                print("%s: this / peer: wait %.4f, post %.4f, trace %.6f"
                      % (shape, this[0] / peer[0], this[2] / peer[2], this[3] / peer[3]))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
