#!/usr/bin/python3
"""Weighted degree-5 polyfit over 100,000 points: movra::math::polyfit against numpy.polyfit.

1. The fit alone: generates the points into a temporary file of doubles, then alternates runs
   of the C++ driver (bench_math_polyfit) and of numpy (this script in worker mode, numpy's
   weights w = 1/sigma) on the same file. Reports median fit times, heap bytes allocated by one
   fit, peak RSS growth across the fits, the time ratio, and checks that the coefficients agree
   to 1e-9 relative.
2. The whole request: the same points posted as the text body of polyfit.xml to the server
   binary's tool service (one kept-alive connection, the request sent and the whole reply read),
   against numpy doing the same work on the same text in a worker process: splitting the body,
   converting the numbers, fitting and formatting the coefficients with %.17g. Median times of
   RUNS x (REPS - 1) requests each, the first of each run not counted; the ratio; the
   coefficients of both checked as above.

  bench/math/run_polyfit_bench.py [--build BUILD_DIR] [--exe DRIVER] [--server SERVER]
                                  [--points 100000] [--degree 5] [--runs 5] [--reps 11]

Runs from a fresh clone: it installs Debian's python3-numpy (so run it with /usr/bin/python3)
and builds the driver and the server in BUILD_DIR (default build/bench) through
bench/build-targets. --exe and --server name a driver and a server built elsewhere instead,
and nothing is built.
"""
import argparse
import http.client
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def peak_rss_kb():
    # VmHWM belongs to the running program; getrusage's ru_maxrss would carry the peak of
    # the Python process that forked it over the exec.
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def numpy_worker(path, degree, reps, measure_memory):
    import numpy as np

    data = np.fromfile(path, dtype=np.float64).reshape(-1, 3)
    x = np.ascontiguousarray(data[:, 0])
    y = np.ascontiguousarray(data[:, 1])
    sigma = np.ascontiguousarray(data[:, 2])
    rss_before = peak_rss_kb()
    coefficients = None
    for _ in range(reps):
        start = time.perf_counter_ns()
        coefficients = np.polyfit(x, y, degree, w=1.0 / sigma)
        print("time_ns", time.perf_counter_ns() - start)
    rss_after = peak_rss_kb()
    if measure_memory:
        import tracemalloc
        tracemalloc.start()
        tracemalloc.reset_peak()
        base = tracemalloc.get_traced_memory()[0]
        np.polyfit(x, y, degree, w=1.0 / sigma)
        print("alloc_peak_bytes", tracemalloc.get_traced_memory()[1] - base)
        tracemalloc.stop()
    print("maxrss_before_kb", rss_before)
    print("maxrss_after_kb", rss_after)
    # numpy gives the highest power first.
    print("coefficients", " ".join(repr(float(c)) for c in coefficients[::-1]))


def numpy_text_worker(path, reps):
    """What the server does with a polyfit.xml body, done by numpy: the text split into the
    degree and its points, the numbers converted, the fit, the coefficients formatted."""
    import numpy as np

    with open(path, "rb") as f:
        body = f.read().decode("latin-1")
    text = None
    for _ in range(reps):
        start = time.perf_counter_ns()
        parts = body.split("&")
        degree = int(parts[0])
        points = np.array([p.split(",") for p in parts[1:]], dtype=np.float64)
        coefficients = np.polyfit(points[:, 0], points[:, 1], degree, w=1.0 / points[:, 2])
        text = " ".join("%.17g" % c for c in coefficients[::-1])
        print("time_ns", time.perf_counter_ns() - start)
    print("coefficients", text)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_tool_server(server, work):
    """The server binary with a tool service at /tools on a free loopback port."""
    port = free_port()
    appdata = os.path.join(work, "appdata")
    os.makedirs(os.path.join(appdata, "ombrel/kvel3"))
    with open(os.path.join(appdata, "ombrel/kvel3/server.ini"), "w") as ini:
        ini.write("[basic]\nport=%d\n[services/tools]\nservice=ToolService\n" % port)
    env = dict(os.environ, KVEL3_COMMON_APPDATA=appdata, KVEL3_REGISTRY_ROOT=os.path.join(work, "registry"),
               KVEL3_EVENTLOG_FILE=os.path.join(work, "events.log"))
    # The tool service logs every request with its body: the log goes to a file, as it would
    # on a server.
    with open(os.path.join(work, "server.log"), "w") as log:
        process = subprocess.Popen([server, "-c"], env=env, stdout=log, stderr=log)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            return process, port
        except OSError:
            time.sleep(0.05)
    process.kill()
    raise RuntimeError("the server did not start")


def http_requests(port, body, reps):
    """Times polyfit.xml requests with `body` on one connection: the request sent, the whole
    reply read."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    result = {"time_ns": []}
    for _ in range(reps):
        start = time.perf_counter_ns()
        connection.request("POST", "/tools/polyfit.xml", body=body,
                           headers={"Content-Type": "application/x-www-form-urlencoded"})
        reply = connection.getresponse()
        document = reply.read().decode("latin-1")
        result["time_ns"].append(time.perf_counter_ns() - start)
        if reply.status != 200 or "<polyfit" not in document:
            raise RuntimeError("polyfit.xml failed: %d %s" % (reply.status, document[:200]))
    connection.close()
    text = document[document.index(">", document.index("<polyfit")) + 1:document.index("</polyfit>")]
    result["coefficients"] = [float(c) for c in text.split()]
    return result


def parse(output):
    result = {"time_ns": []}
    for line in output.splitlines():
        key, _, value = line.partition(" ")
        if key == "time_ns":
            result["time_ns"].append(int(value))
        elif key == "coefficients":
            result[key] = [float(v) for v in value.split()]

        else:
            result[key] = int(value)
    return result


def run(command, env=None):
    done = subprocess.run(command, env=env, check=True, capture_output=True, text=True)
    return parse(done.stdout)


def differs(ours, theirs):
    """The largest relative difference of two coefficient lists; infinite when their lengths differ."""
    if len(ours) != len(theirs):
        return float("inf")
    worst = 0.0
    for a, b in zip(ours, theirs):
        worst = max(worst, abs(a - b) / max(abs(a), abs(b)))
    return worst


def timed_median_ms(runs):
    # The first call of each run warms caches and the allocator; the rest are timed.
    return statistics.median(t for run_ in runs for t in run_["time_ns"][1:]) / 1e6


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(root, "build/bench"))
    parser.add_argument("--exe")
    parser.add_argument("--server")
    parser.add_argument("--points", type=int, default=100_000)
    parser.add_argument("--degree", type=int, default=5)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--reps", type=int, default=11)
    parser.add_argument("--numpy-worker", nargs=1, metavar="FILE", help=argparse.SUPPRESS)
    parser.add_argument("--numpy-text-worker", nargs=1, metavar="FILE", help=argparse.SUPPRESS)
    parser.add_argument("--memory", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.numpy_worker:
        numpy_worker(args.numpy_worker[0], args.degree, args.reps, args.memory)
        return 0
    if args.numpy_text_worker:
        numpy_text_worker(args.numpy_text_worker[0], args.reps)
        return 0
    subprocess.run([os.path.join(root, "scripts/setup"), "python3-numpy"], check=True)
    targets = ([] if args.exe else ["bench_math_polyfit"]) + ([] if args.server else ["kvel3host"])
    if targets:
        subprocess.run([os.path.join(root, "bench/build-targets"), os.path.abspath(args.build)] + targets, check=True)
    args.exe = args.exe or os.path.join(args.build, "bench/math/bench_math_polyfit")
    args.server = args.server or os.path.join(args.build, "kvel3host/kvel3host")

    import numpy as np

    # x in [-1, 1] keeps the degree-5 normal equations well conditioned; y is a known
    # polynomial plus noise of the size of each point's sigma.
    rng = np.random.default_rng(20261214)
    n = args.points
    x = rng.uniform(-1.0, 1.0, n)
    sigma = rng.uniform(0.05, 0.5, n)
    truth = [1.5, -2.0, 0.75, 3.0, -1.25, 0.5, 2.0, -0.8, 1.1, -0.6, 0.9][: args.degree + 1]
    y = np.polynomial.polynomial.polyval(x, truth) + rng.normal(0.0, 1.0, n) * sigma
    # The text form carries every double exactly, so both sides fit the same numbers.
    body = (str(args.degree) + "&" + "&".join("%r,%r,%r" % (float(a), float(b), float(c))
                                             for a, b, c in zip(x, y, sigma))).encode("latin-1")

    numpy_env = {k: v for k, v in os.environ.items()
                 if k not in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")}
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "points.bin")
        np.column_stack([x, y, sigma]).astype(np.float64).tofile(path)
        text_path = os.path.join(tmp, "points.txt")
        with open(text_path, "wb") as f:
            f.write(body)
        cpp_runs, numpy_runs = [], []
        for r in range(args.runs):
            cpp_runs.append(run([args.exe, path, str(args.degree), str(args.reps)]))
            numpy_runs.append(run([sys.executable, os.path.abspath(__file__), "--numpy-worker", path,
                                   "--degree", str(args.degree), "--reps", str(args.reps)]
                                  + (["--memory"] if r == 0 else []), env=numpy_env))
        server, port = start_tool_server(args.server, tmp)
        try:
            http_runs, numpy_text_runs = [], []
            for r in range(args.runs):
                http_runs.append(http_requests(port, body, args.reps))
                numpy_text_runs.append(run([sys.executable, os.path.abspath(__file__), "--numpy-text-worker",
                                            text_path, "--reps", str(args.reps)], env=numpy_env))
        finally:
            server.send_signal(signal.SIGINT)
            server.wait(timeout=60)

    def summary(runs):
        return {
            "median_ms": timed_median_ms(runs),
            "alloc_peak_bytes": runs[0].get("alloc_peak_bytes"),
            "rss_growth_kb": statistics.median(r["maxrss_after_kb"] - r["maxrss_before_kb"] for r in runs),
            "maxrss_kb": statistics.median(r["maxrss_after_kb"] for r in runs),
            "coefficients": runs[0]["coefficients"],
        }

    cpp, ref = summary(cpp_runs), summary(numpy_runs)
    print(f"points {n}, degree {args.degree}, {args.runs} runs x {args.reps - 1} timed fits each")
    print("1. the fit alone, on the points as doubles")
    for name, s in (("movra polyfit", cpp), ("numpy.polyfit", ref)):
        print(f"{name:14s} median {s['median_ms']:8.3f} ms   fit heap peak {s['alloc_peak_bytes']:>10} B"
              f"   peak RSS growth {s['rss_growth_kb']:>7} kB   process peak RSS {s['maxrss_kb']} kB")
    print(f"time ratio movra/numpy: {cpp['median_ms'] / ref['median_ms']:.3f}")
    print(f"heap ratio movra/numpy: {cpp['alloc_peak_bytes'] / ref['alloc_peak_bytes']:.5f}")

    http_ms, text_ms = timed_median_ms(http_runs), timed_median_ms(numpy_text_runs)
    print(f"2. the whole polyfit.xml request, {len(body)} bytes of text")
    print(f"server request median {http_ms:8.3f} ms (the fit is {cpp['median_ms'] / http_ms:.2f} of it)")
    print(f"numpy on the text  median {text_ms:8.3f} ms")
    print(f"time ratio request/numpy: {http_ms / text_ms:.3f}")

    failed = 0
    for name, ours, theirs in (("fit", cpp["coefficients"], ref["coefficients"]),
                               ("request", http_runs[0]["coefficients"], numpy_text_runs[0]["coefficients"])):
        worst = differs(ours, theirs)
        print(f"coefficients {name} movra:", " ".join(f"{c:.12g}" for c in ours))
        print(f"coefficients {name} numpy:", " ".join(f"{c:.12g}" for c in theirs))
        print(f"largest relative difference ({name}): {worst:.3g}")
        if worst > 1e-9:
            print(f"FAIL: coefficients ({name}) differ by more than 1e-9 relative")
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())
