#!/usr/bin/env python3
"""Download of a one-day and a four-day recording as zdat documents over HTTP, against cat.

Recordings at 1 s with 10 items (48 log files of 30 minutes a day, about 6 MB a day) are
written into the log folder of a fresh kvel3host console server. Each run starts the server,
downloads logfiles/<name>.zdat once over a loopback connection and reads the server's peak
resident set (VmHWM) before stopping it; then cat of the folder's files runs into /dev/null
with its peak taken from wait4. Figures are medians of the runs; ratios are server / cat.
The download is streamed and one reader serves all the folder's files, so the server's growth over
idle should stay the same for both lengths.

    bench/measure/zdat_download_bench.py [BUILD_DIR] [runs=7]

Runs from a fresh clone: without BUILD_DIR it builds the server in build/bench (configured when
new, RelWithDebInfo, so -O2); a BUILD_DIR given names a build folder that already holds
kvel3host/kvel3host built -O2, and nothing is built. cat runs under GNU time (/usr/bin/time,
Debian package "time", installed first), which also counts in the cat figure.
"""
import http.client
import os
import random
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ITEMS = 10
FILES_PER_DAY = 48
ROWS_PER_FILE = 1800
RECORDINGS = [(1, "20240305T103012"), (4, "20240306T000000")]  # days, folder name


def write_recording(folder, files):
    os.makedirs(folder)
    with open(os.path.join(folder, "measurement.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<measurement time="2024-03-05T09:30:12Z" '
                'localtime="2024-03-05T10:30:12" interval="1000" samples="86400"/>\n')
    channels = ["CH%d" % i for i in range(ITEMS)]
    with open(os.path.join(folder, "structure.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<structure>\n  <folder name="$DEVICE">\n')
        for i, name in enumerate(channels):
            f.write('    <data name="%s" type="97" bank="1" size="1" id="%d" linkid="0x%08x">%d.25</data>\n'
                    % (name, i + 1, 0x10000 + 8 * i, i))
        f.write("  </folder>\n</structure>\n")
    header = '<?xml version="1.0"?><samples>\n' + "".join(
        '<value path=":$DEVICE:%s"/>\n' % name for name in channels)
    rng = random.Random(7)
    for n in range(files):
        lines = [header]
        for r in range(ROWS_PER_FILE):
            t = (n * ROWS_PER_FILE + r) * 1_000_000 + 250 + r % 700
            values = " ".join(("%.3g" % (rng.randrange(1000) / 10)) if v % 2 == 0 else str(rng.randrange(1000))
                              for v in range(ITEMS))
            lines.append('<row dtime="%07d.%06d">%s</row>\n' % (t // 1_000_000, t % 1_000_000, values))
        lines.append("</samples>")
        with open(os.path.join(folder, "%d.log" % n), "w") as f:
            f.write("".join(lines))
    with open(os.path.join(folder, "summary.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<summary interval="1000" samples="86400" serial="123456"/>\n')


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def start_server(binary, root, port):
    config = os.path.join(root, "appdata", "ombrel", "kvel3")
    os.makedirs(os.path.join(config, "www"), exist_ok=True)
    with open(os.path.join(config, "server.ini"), "w") as f:
        f.write("[basic]\nport=%d\nlogfile_path=%s\n[services/dev]\nservice=MeasureService\n"
                "device=%s\ndirectory=www\n" % (port, os.path.join(root, "logfiles"), os.path.join(root, "none")))
    env = {"PATH": os.environ.get("PATH", ""), "KVEL3_COMMON_APPDATA": os.path.join(root, "appdata"),
           "KVEL3_REGISTRY_ROOT": os.path.join(root, "registry"), "KVEL3_SYSFS_ROOT": os.path.join(root, "sys"),
           "KVEL3_EVENTLOG_FILE": os.path.join(root, "events.log")}
    server = subprocess.Popen([binary, "-c"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return server
        except OSError:
            if server.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the server did not come up")
            time.sleep(0.01)


def download(port, name):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    begin = time.perf_counter()
    connection.request("GET", "/dev/logfiles/%s.zdat" % name)
    response = connection.getresponse()
    body = response.read()
    seconds = time.perf_counter() - begin
    connection.close()
    if response.status != 200 or not body.endswith(b"</zdat>"):
        raise RuntimeError("bad download: %d" % response.status)
    return seconds, len(body)


def run_cat(files):
    # GNU time reports cat's own peak; a child spawned from here would first count this
    # process's memory.
    begin = time.perf_counter()
    with open(os.devnull, "wb") as sink:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "cat"] + files, stdout=sink,
                                stderr=subprocess.PIPE, check=True)
    seconds = time.perf_counter() - begin
    return seconds, int(result.stderr.split()[-1])


def measure(binary, root, days, name, runs):
    files_count = FILES_PER_DAY * days
    folder = os.path.join(root, "logfiles", name)
    write_recording(folder, files_count)
    files = [os.path.join(folder, n) for n in
             ["measurement.xml", "structure.xml"] + ["%d.log" % i for i in range(files_count)] + ["summary.xml"]]
    size = sum(os.path.getsize(f) for f in files)
    rows = []
    for i in range(runs):
        port = free_port()
        server = start_server(binary, root, port)
        try:
            idle = peak_kb(server.pid)
            seconds, length = download(port, name)
            peak = peak_kb(server.pid)
        finally:
            server.send_signal(signal.SIGINT)
            server.wait(timeout=30)
        cat_seconds, cat_peak = run_cat(files)
        rows.append((seconds, cat_seconds, peak, idle, cat_peak))
        print("%d day(s), run %d: download %.1f ms (%d bytes), server peak %d kB (idle %d kB), cat %.1f ms, "
              "peak %d kB" % (days, i + 1, seconds * 1e3, length, peak, idle, cat_seconds * 1e3, cat_peak))
    med = lambda k: statistics.median(r[k] for r in rows)
    print("%d day(s): recording %.2f MB in %d files; medians over %d runs:" % (days, size / 1e6, len(files), runs))
    print("  time: download %.1f ms, cat %.1f ms, ratio %.2f (per-run ratios: median %.2f)"
          % (med(0) * 1e3, med(1) * 1e3, med(0) / med(1), statistics.median(r[0] / r[1] for r in rows)))
    print("  peak memory: server %d kB (growth over idle %d kB), cat %d kB, ratio %.1f"
          % (med(2), statistics.median(r[2] - r[3] for r in rows), med(4), med(2) / med(4)))


def main():
    repository = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    subprocess.run([os.path.join(repository, "scripts/setup"), "time"], check=True)
    if len(sys.argv) > 1:
        build = sys.argv[1]
    else:
        build = os.path.join(repository, "build/bench")
        if not os.path.exists(os.path.join(build, "build.ninja")):
            subprocess.run(["cmake", "-S", repository, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                           check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "kvel3host"], check=True, stdout=subprocess.DEVNULL)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    binary = os.path.abspath(os.path.join(build, "kvel3host", "kvel3host"))
    root = tempfile.mkdtemp(prefix="kvel3-zdat-bench-")
    try:
        for days, name in RECORDINGS:
            measure(binary, root, days, name, runs)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
