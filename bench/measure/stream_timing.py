#!/usr/bin/env python3
"""How closely the measurement service's zdat stream keeps its schedule, against the recorder.

A 100 ms stream of 200 rows of ten items of the emulated device (tools/emulator, sample
device system.dev, on a pseudo-terminal): the jitter of row k, how far its row time dtime
lies from the first row's plus k x 100 ms (without sign, in milliseconds), median and 99th
percentile; also the jitter of each row's arrival at the client, from the first row's arrival
plus k x 100 ms. Each series is measured from its own first row, so the constant offset at
which a series starts does not count. The peer, in the same run and against the same device,
is the recorder sampling the same items at 100 ms for 200 rows (logger.xml), whose rows are
read back from its zdat download. Ratios are stream / recorder.

The streams have no resource of their own: the server is the stream probe that the tests
build (tests/measure/kvel3host_stream_probe), the server binary with stream.zdat below the
measurement service.

    bench/measure/stream_timing.py [BUILD_DIR] [runs=1]

BUILD_DIR defaults to build/bench (configured and built through bench/build-targets; an
existing folder of any generator will do). Each run takes
about 45 s. Run it on an otherwise idle machine.
"""
import http.client
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INTERVAL_MS = 100
ROWS = 200
ITEMS = 10


def build(build_dir):
    # The probe is built with the tests; bench/build-targets configures them in.
    subprocess.run([os.path.join(ROOT, "bench/build-targets"), build_dir, "kvel3host_stream_probe", "kvel3-emulator"],
                   check=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, target):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    connection.request("GET", target)
    body = connection.getresponse().read().decode("latin-1")
    connection.close()
    return body


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def seconds_of(dtime):
    """HHMMSS(.ffffff) of the stream, or the recorder's seven-digit seconds."""
    if "." in dtime and len(dtime.split(".")[0]) == 7:
        return float(dtime)
    return int(dtime[0:2]) * 3600 + int(dtime[2:4]) * 60 + float(dtime[4:])


def jitter(times_ms):
    """How far each of a series of times lies from its own first one plus k x the interval,
    in milliseconds and without sign: a constant start offset does not count."""
    return [abs(t - times_ms[0] - k * INTERVAL_MS) for k, t in enumerate(times_ms)]


def row_jitter(dtimes):
    return jitter([seconds_of(d) * 1000.0 for d in dtimes])


def item_paths(structure):
    """The paths of the first ITEMS data items of a structure.xml reply."""
    root = ET.fromstring(structure).find("structure")
    paths = []

    def walk(folder, prefix):
        for child in folder:
            path = prefix + ":" + child.get("name")
            if child.tag == "data":
                paths.append(path)
            else:
                walk(child, path)
    walk(root, "")
    return paths[:ITEMS]


def stream(port, paths):
    """The row times of a zdat stream and the arrival times of its chunks."""
    target = "/dev/stream.zdat?samples=%d&interval=%d&%s" % (ROWS, INTERVAL_MS, "&".join(paths))
    sock = socket.create_connection(("127.0.0.1", port))
    sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % target).encode("latin-1"))
    data = b""
    while b"\r\n\r\n" not in data:
        data += sock.recv(65536)
    data = data[data.index(b"\r\n\r\n") + 4:]
    chunks, arrivals = [], []
    while True:
        while b"\r\n" not in data:
            data += sock.recv(65536)
        size_line, data = data.split(b"\r\n", 1)
        size = int(size_line, 16)
        while len(data) < size + 2:
            data += sock.recv(65536)
        arrivals.append(time.monotonic())
        chunk, data = data[:size], data[size + 2:]
        if size == 0:
            break
        chunks.append(chunk.decode("latin-1"))
    sock.close()
    dtimes = re.findall(r'<row dtime="([0-9.]+)"', "".join(chunks))
    return dtimes, arrivals[:len(chunks)]


def recording(port, ids, logfiles):
    """The row times of a recording of the same items at the same interval."""
    get(port, "/dev/logger.xml?action=start&interval=%d&samples=%d&%s"
        % (INTERVAL_MS, ROWS, "&".join(str(i) for i in ids)))
    time.sleep(ROWS * INTERVAL_MS / 1000.0 + 1.0)
    while 'active="true"' in get(port, "/dev/logger.xml"):
        time.sleep(0.2)
    name = sorted(os.listdir(logfiles))[-1]
    document = get(port, "/dev/logfiles/%s.zdat" % name)
    return re.findall(r'<row dtime="([0-9.]+)"', document)


def one_run(build_dir, work):
    emulator = subprocess.Popen([os.path.join(build_dir, "tools/emulator/kvel3-emulator"), "--device",
                                 os.path.join(ROOT, "tools/emulator/devices/system.dev")],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    tty = emulator.stdout.readline().strip()
    port = free_port()
    appdata = os.path.join(work, "appdata")
    logfiles = os.path.join(work, "logfiles")
    os.makedirs(os.path.join(appdata, "ombrel/kvel3"), exist_ok=True)
    with open(os.path.join(appdata, "ombrel/kvel3/server.ini"), "w") as ini:
        ini.write("[basic]\nport=%d\nlogfile_path=%s\n[services/dev]\nservice=MeasureService\ndevice=%s\n"
                  % (port, logfiles, tty))
    env = {"PATH": os.environ.get("PATH", ""), "KVEL3_COMMON_APPDATA": appdata,
           "KVEL3_REGISTRY_ROOT": os.path.join(work, "registry"),
           "KVEL3_EVENTLOG_FILE": os.path.join(work, "events.log")}
    with open(os.path.join(work, "server.out"), "w") as out, open(os.path.join(work, "server.err"), "w") as err:
        server = subprocess.Popen([os.path.join(build_dir, "tests/measure/kvel3host_stream_probe"), "-c"],
                                  env=env, stdout=out, stderr=err)
    try:
        for _ in range(200):
            try:
                structure = get(port, "/dev/structure.xml")
                break
            except OSError:
                time.sleep(0.05)
        paths = item_paths(structure)
        dtimes, arrivals = stream(port, paths)
        recorded = recording(port, list(range(1, ITEMS + 1)), logfiles)
    finally:
        server.send_signal(signal.SIGINT)
        server.wait(timeout=30)
        emulator.stdin.close()
        emulator.wait(timeout=10)
    return (row_jitter(dtimes), jitter([a * 1000.0 for a in arrivals]), row_jitter(recorded), len(dtimes),
            len(recorded))


def main():
    build_dir = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build/bench")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    build(build_dir)
    stream_offsets, arrival_offsets, recorder_offsets = [], [], []
    for run in range(runs):
        with tempfile.TemporaryDirectory(prefix="stream-timing-") as work:
            s, a, r, stream_rows, recorded_rows = one_run(build_dir, work)
        print("run %d: %d stream rows, %d recorded rows" % (run + 1, stream_rows, recorded_rows))
        stream_offsets += s
        arrival_offsets += a
        recorder_offsets += r

    def figures(label, values):
        print("%-34s median %7.3f ms  p99 %7.3f ms" % (label, statistics.median(values), percentile(values, 0.99)))

    figures("stream row time jitter", stream_offsets)
    figures("stream arrival jitter", arrival_offsets)
    figures("recorder row time jitter", recorder_offsets)

    def ratio(ours, peer):
        return "%.3f" % (ours / peer) if peer > 0 else "n/a (the recorder has none)"

    print("stream / recorder: median %s, p99 %s" % (ratio(statistics.median(stream_offsets),
                                                         statistics.median(recorder_offsets)),
                                                   ratio(percentile(stream_offsets, 0.99),
                                                         percentile(recorder_offsets, 0.99))))


if __name__ == "__main__":
    main()
