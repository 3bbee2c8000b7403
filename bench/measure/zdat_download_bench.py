#!/usr/bin/env python3
"""Download of a one-day and a four-day recording as zdat documents over HTTP, against cat.

Recordings at 1 s with 10 items (48 log files of 30 minutes a day, about 6 MB a day) are
written into the log folder of a fresh kvel3host console server, started once for each length.
The download is `curl -s -o /dev/null` of logfiles/<name>.zdat over a loopback connection; the
peer is `cat` of the folder's files with its output on /dev/null. Both are whole processes,
started the same way from here and timed from start to reap, so that start-up counts on both
sides. They run in pairs, in turn, the order changing from pair to pair; the figure is the
median of the per-pair ratios of download time to cat time (below 1/0.3 = 3.3 means at least
0.3 of cat's speed), with the median times beside it.

Memory: the server's own growth, its peak resident set (VmHWM) after all the downloads of a
length less its peak before the first; the download is streamed and one reader serves all
the folder's files, so the growth should be the same small figure for both lengths.

    bench/measure/zdat_download_bench.py [BUILD_DIR] [pairs=15]

Runs from a fresh clone: without BUILD_DIR it builds kvel3host through bench/build-targets in
build/bench (configured there when new); a BUILD_DIR given names a build folder that already
holds kvel3host/kvel3host, and nothing is built. Installs curl first (scripts/setup).
"""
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


def timed(command):
    """Wall seconds of one whole process, its output on /dev/null, from start to reap."""
    with open(os.devnull, "wb") as sink:
        begin = time.perf_counter()
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=sink, check=True)
        return time.perf_counter() - begin


def check_download(url):
    """The document arrives whole: status 200 and the root's end tag last."""
    result = subprocess.run(["curl", "-s", "-w", "\n%{http_code}", url], stdout=subprocess.PIPE, check=True)
    body, _, status = result.stdout.rpartition(b"\n")
    if status != b"200" or not body.endswith(b"</zdat>"):
        raise RuntimeError("bad download: %s" % status.decode())
    return len(body)


def measure(binary, root, days, name, pairs):
    files_count = FILES_PER_DAY * days
    folder = os.path.join(root, "logfiles", name)
    write_recording(folder, files_count)
    files = [os.path.join(folder, n) for n in
             ["measurement.xml", "structure.xml"] + ["%d.log" % i for i in range(files_count)] + ["summary.xml"]]
    size = sum(os.path.getsize(f) for f in files)
    port = free_port()
    url = "http://127.0.0.1:%d/dev/logfiles/%s.zdat" % (port, name)
    download = ["curl", "-s", "-f", "-o", os.devnull, url]
    cat = ["cat"] + files
    server = start_server(binary, root, port)
    try:
        idle = peak_kb(server.pid)
        length = check_download(url)
        timed(cat)  # both warmed up: files in the page cache, the server's first request done
        rows = []
        for i in range(pairs):
            if i % 2 == 0:
                seconds = timed(download)
                cat_seconds = timed(cat)
            else:
                cat_seconds = timed(cat)
                seconds = timed(download)
            rows.append((seconds, cat_seconds))
        growth = peak_kb(server.pid) - idle
    finally:
        server.send_signal(signal.SIGINT)
        server.wait(timeout=30)
    ratios = [d / c for d, c in rows]
    print("%d day(s): recording %.2f MB in %d files, document %d bytes; %d pairs:"
          % (days, size / 1e6, len(files), length, pairs))
    print("  time: download %.1f ms, cat %.1f ms (medians); download / cat: median %.2f (min %.2f, max %.2f), "
          "so %.2f of cat's speed" % (statistics.median(r[0] for r in rows) * 1e3,
                                      statistics.median(r[1] for r in rows) * 1e3, statistics.median(ratios),
                                      min(ratios), max(ratios), 1 / statistics.median(ratios)))
    print("  server memory: growth of its peak over all downloads %d kB (peak before %d kB)" % (growth, idle))


def main():
    repository = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    subprocess.run([os.path.join(repository, "scripts/setup"), "curl"], check=True)
    if len(sys.argv) > 1:
        build = sys.argv[1]
    else:
        build = os.path.join(repository, "build/bench")
        subprocess.run([os.path.join(repository, "bench/build-targets"), build, "kvel3host"], check=True)
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    binary = os.path.abspath(os.path.join(build, "kvel3host", "kvel3host"))
    root = tempfile.mkdtemp(prefix="kvel3-zdat-bench-")
    try:
        for days, name in RECORDINGS:
            measure(binary, root, days, name, pairs)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
